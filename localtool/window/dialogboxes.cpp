/*
 * Implements the shared boxes. Every text and title is translated in the Tunedesk context, and
 * confirmed counts any result but No as consent.
 */
#include "localtool/window/dialogboxes.h"

#include "localtool/engine/workercommand.h"
#include "localtool/window/encoderpage.h"

#include <QCoreApplication>
#include <QMessageBox>

QString boxText(const char* text)
{
    return QCoreApplication::translate("Tunedesk", text);
}

bool refusesDeviceWork(QWidget* parent, bool usable, const char* busyText)
{
    const char* text = nullptr;
    // The not-open check comes first, so an unusable device gets that warning even while a command
    // is pending.
    if (!usable)
        text = EncoderPageText::kNotOpen;
    else if (workerCommand.load(std::memory_order_acquire) != CmdIdle)
        text = busyText;
    if (!text)
        return false;
    QMessageBox::warning(parent, boxText(BoxTitle::kWarn), boxText(text), QMessageBox::Ok,
                         QMessageBox::Ok);
    return true;
}

bool confirmed(QWidget* parent, const char* question)
{
    return QMessageBox::question(parent, boxText(BoxTitle::kQuestion), boxText(question),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) != QMessageBox::No;
}
