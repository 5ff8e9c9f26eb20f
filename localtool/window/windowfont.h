#pragma once
// The font family of the application, the title and the font slider ("Microsoft Yahei"; where
// it is missing, fontconfig substitutes a CJK sans font).
inline constexpr char kWindowFontFamily[] = "Microsoft Yahei";
