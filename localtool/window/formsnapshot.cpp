#include "localtool/window/formsnapshot.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace
{

QStringList itemTexts(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Column 0 of every item, in the order of the tree's iterator.
QStringList itemTexts(QTreeWidget* tree)
{
    QStringList texts;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        texts << (*it)->text(0);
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

void FormSnapshot::take(QWidget* form)
{
    *this = FormSnapshot();
    for (QLineEdit* edit : form->findChildren<QLineEdit*>())
        lineEdits.append({edit, edit->text()});
    for (QLabel* label : form->findChildren<QLabel*>())
        labels.append({label, label->text()});
    for (QAbstractButton* button : form->findChildren<QAbstractButton*>())
        if (button->isCheckable())
            buttons.append({button, button->isChecked()});
    for (QComboBox* combo : form->findChildren<QComboBox*>())
        combos.append({combo, {itemTexts(combo), combo->currentIndex()}});
    for (QStackedWidget* stack : form->findChildren<QStackedWidget*>())
        stacks.append({stack, stack->currentIndex()});
    for (QTreeWidget* tree : form->findChildren<QTreeWidget*>())
        trees.append({tree, itemTexts(tree)});
}

void FormSnapshot::restore() const
{
    for (const auto& s : lineEdits)
        if (s.widget && s.widget->text() != s.value) {
            const QSignalBlocker quiet(s.widget);
            s.widget->setText(s.value);
        }
    for (const auto& s : labels)
        if (s.widget && s.widget->text() != s.value)
            s.widget->setText(s.value);
    for (const auto& s : buttons)
        if (s.widget && s.widget->isChecked() != s.value) {
            const QSignalBlocker quiet(s.widget);
            setChecked(s.widget, s.value);
        }
    for (const auto& s : combos) {
        if (!s.widget)
            continue;
        const QSignalBlocker quiet(s.widget);
        if (itemTexts(s.widget) != s.value.texts) {
            s.widget->clear();
            s.widget->addItems(s.value.texts);
        }
        s.widget->setCurrentIndex(s.value.current);
    }
    for (const auto& s : stacks)
        if (s.widget && s.widget->currentIndex() != s.value) {
            const QSignalBlocker quiet(s.widget);
            s.widget->setCurrentIndex(s.value);
        }
    for (const auto& s : trees) {
        if (!s.widget || itemTexts(s.widget).size() != s.value.size())
            continue;
        int i = 0;
        for (QTreeWidgetItemIterator it(s.widget); *it; ++it, ++i)
            if ((*it)->text(0) != s.value[i])
                (*it)->setText(0, s.value[i]);
    }
}
