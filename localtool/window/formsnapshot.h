#pragma once
// What the fields of a page show, taken before a read of the device and put back when the read
// failed, so that the page keeps what the device sent last or what the user typed: a read that
// failed never reaches the page, nor, through a later Apply, the device.
//
// A field is a line edit or label (its text), a checkable button (checked or not), a combo box
// (its items and current index) or a stacked widget (its page); every field also keeps whether
// it was enabled. Restoring changes only what differs and emits no signals, so the slots that
// a read triggers (the audio input refilling the rate list, say) have their effects restored
// too.
//
// GUI thread only. A field deleted between take and restore is skipped.

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

class FormSnapshot
{
public:
    // Records `fields`; a widget of another kind keeps only its enabled state.
    void take(const QList<QWidget*>& fields);
    void restore() const;
    // Empties `fields`: texts cleared, buttons unchecked, no combo item current. Signals are
    // emitted, so a slot that follows a field (the rate list after the audio input) follows.
    static void empty(const QList<QWidget*>& fields);

private:
    struct Field {
        QPointer<QWidget> widget;
        bool enabled = true;
        QString text; // line edit, label
        bool checked = false;
        QStringList items; // combo box
        int index = -1;    // combo box, stacked widget
    };
    QList<Field> fields;
};
