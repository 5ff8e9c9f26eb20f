#pragma once
// Texts of the local dialog's Start and Stop refusals, trailing blanks included. They pass
// through tr() in the context Tunedesk.

namespace CaptureText
{
inline constexpr char kNoTarget[] = "Please input the Target ip or port                 ";
inline constexpr char kNoPath[] = "Please input the file path                     ";
inline constexpr char kNoSize[] = "Please input the file total size                   ";
inline constexpr char kNoTime[] = "Please input the total time                      ";
inline constexpr char kNoSource[] = "No input source                                 ";
} // namespace CaptureText
