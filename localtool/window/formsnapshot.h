#pragma once
// What a form shows, taken before a read-back and put back when the read-back failed, so that
// the form keeps what the device sent last or what the user typed: a read that failed never
// reaches the form, nor, through a later Apply, the device.
//
// It holds the texts of line edits and labels, the checked state of checkable buttons, the
// items and current index of combo boxes, the page of stacked widgets and the texts of tree
// items. Restoring changes only what differs and emits no signals: the slots that a read-back
// triggers (the audio input refilling the rate list, say) have their effects restored too.
//
// GUI thread only. The widgets must live from take to restore; a tree whose items changed in
// between keeps its new texts.

#include <QList>
#include <QPointer>
#include <QStringList>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTreeWidget;
class QWidget;

class FormSnapshot
{
public:
    // Records every such widget among the descendants of `form`.
    void take(QWidget* form);
    void restore() const;

private:
    template <class W, class V> struct Saved {
        QPointer<W> widget;
        V value;
    };
    struct Items {
        QStringList texts;
        int current = -1;
    };

    QList<Saved<QLineEdit, QString>> lineEdits;
    QList<Saved<QLabel, QString>> labels;
    QList<Saved<QAbstractButton, bool>> buttons;
    QList<Saved<QComboBox, Items>> combos;
    QList<Saved<QStackedWidget, int>> stacks;
    QList<Saved<QTreeWidget, QStringList>> trees;
};
