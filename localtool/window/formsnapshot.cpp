/*
 * Records what a list of widgets shows, puts it back, or clears it. take keeps each widget's
 * enabled state plus the one property its kind carries: text for a line edit or label, checked for
 * a button, items and index for a combo, page for a stack. restore replays that record with each
 * widget's signals blocked and writes only what differs. empty clears the widgets with their
 * signals left on.
 */
#include "localtool/window/formsnapshot.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStackedWidget>

namespace
{

QStringList itemTexts(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

void setChecked(QAbstractButton* button, bool checked)
{
    // An exclusive radio refuses to be unchecked on its own.
    const bool exclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(checked);
    button->setAutoExclusive(exclusive);
}

} // namespace

void FormSnapshot::take(const QList<QWidget*>& widgets)
{
    // Each take replaces the earlier record instead of adding to it.
    fields.clear();
    for (QWidget* widget : widgets) {
        Field f;
        f.widget = widget;
        f.enabled = widget->isEnabled();
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            f.text = edit->text();
        else if (auto* label = qobject_cast<QLabel*>(widget))
            f.text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            f.checked = button->isChecked();
        else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            f.items = itemTexts(combo);
            // Taken after the items: -1 for an empty combo or one with nothing current.
            f.index = combo->currentIndex();
        } else if (auto* stack = qobject_cast<QStackedWidget*>(widget))
            f.index = stack->currentIndex();
        fields.append(f);
    }
}

void FormSnapshot::empty(const QList<QWidget*>& widgets)
{
    for (QWidget* widget : widgets) {
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            edit->clear();
        else if (auto* label = qobject_cast<QLabel*>(widget))
            label->clear();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            // Only a checked, checkable button is touched; push buttons and unchecked radios stay
            // as they are.
            if (button->isCheckable() && button->isChecked())
                setChecked(button, false);
        } else if (auto* combo = qobject_cast<QComboBox*>(widget))
            combo->setCurrentIndex(-1);
    }
}

void FormSnapshot::restore() const
{
    for (const Field& f : fields) {
        QWidget* widget = f.widget;
        // The QPointer turns null when the widget was deleted after take, and that field is
        // skipped.
        if (!widget)
            continue;
        // With this widget's signals blocked, a restored audio input does not refill the rate
        // list; that list comes back through its own field.
        const QSignalBlocker quiet(widget);
        if (widget->isEnabled() != f.enabled)
            widget->setEnabled(f.enabled);
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            if (edit->text() != f.text)
                edit->setText(f.text);
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->text() != f.text)
                label->setText(f.text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            if (button->isCheckable() && button->isChecked() != f.checked)
                setChecked(button, f.checked);
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // The items are rebuilt only when their texts differ, and clear() drops the current
            // index, so the index is set afterwards.
            if (itemTexts(combo) != f.items) {
                combo->clear();
                combo->addItems(f.items);
            }
            // For example, a snapshot of two rates at index 1, and a read that left three items at
            // index 2: the items differ and are re-added, then index 1 is set.
            if (combo->currentIndex() != f.index)
                combo->setCurrentIndex(f.index);
        } else if (auto* stack = qobject_cast<QStackedWidget*>(widget)) {
            if (stack->currentIndex() != f.index)
                stack->setCurrentIndex(f.index);
        }
    }
}
