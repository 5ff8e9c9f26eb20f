#pragma once
// Texts of the network dialog's own boxes and tree, trailing blanks included. The texts of the
// boxes pass through tr() in the context Tunedesk; their titles are those of both tools
// (dialogboxes.h).

namespace NetDialogText
{
// 29 trailing blanks.
inline constexpr char kRefreshQuestion[] = "Refresh Devices?                             ";
// 10 trailing blanks.
inline constexpr char kConnectFail[] = "Device connect fail          ";
// A reset pulse with a lost reply, after the encoder stored new IP settings.
inline constexpr char kResetNoAnswer[] =
    "Device did not respond to its network reset; it may not have taken its new address. "
    "Refresh Devices finds it.";

// The model text whose encoders the dialog connects as model 2870.
inline constexpr char kModel2870[] = "VEK2870";

inline constexpr char kIconModel[] = ":/qss/psblack/uilogo/net.png";
inline constexpr char kIconClosed[] = ":/qss/psblack/chun.png";
inline constexpr char kIconConnected[] = ":/qss/psblack/ch.png";
} // namespace NetDialogText
