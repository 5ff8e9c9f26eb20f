#pragma once
// The standard boxes of both main dialogs: their titles, the translation of their texts, the
// refusal of device work, and the confirmation question.
//
// GUI thread only.

#include <QString>

class QWidget;

// Titles of the standard boxes; they pass through boxText like the texts.
namespace BoxTitle
{
inline constexpr char kWarn[] = "warn";
inline constexpr char kQuestion[] = "question";
inline constexpr char kInformation[] = "information";
inline constexpr char kErro[] = "erro"; // the network tool's critical box
} // namespace BoxTitle

// `text` through the translation function, in the context of both main dialogs (Tunedesk).
QString boxText(const char* text);

// Device work (an apply, a capture's start or stop) may start only on a usable device (`usable`:
// selected and, where the work writes what the form shows, read) while the worker is idle.
// Otherwise warns, "Device not selected,or open fail" or `busyText`, and returns true.
bool refusesDeviceWork(QWidget* parent, bool usable, const char* busyText);

// Asks `question` with Yes and No, No the default; true for any answer but No.
bool confirmed(QWidget* parent, const char* question);
