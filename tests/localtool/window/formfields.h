#pragma once
// Every value that a form shows in its named fields, one line per widget ("lin_Pmt = 500"),
// sorted, so that a test can compare a form before and after a piece of work and see any
// field that changed in the failure message.

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QStringList>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

inline QStringList formFields(const QWidget* form)
{
    QStringList lines;
    auto named = [](const QObject* o) {
        return !o->objectName().isEmpty() && !o->objectName().startsWith("qt_");
    };
    for (const QLineEdit* e : form->findChildren<QLineEdit*>())
        if (named(e))
            lines << e->objectName() + " = " + e->text();
    for (const QLabel* l : form->findChildren<QLabel*>())
        if (named(l))
            lines << l->objectName() + " = " + l->text();
    for (const QAbstractButton* b : form->findChildren<QAbstractButton*>())
        if (named(b) && b->isCheckable())
            lines << b->objectName() + (b->isChecked() ? " checked" : " unchecked");
    for (const QComboBox* c : form->findChildren<QComboBox*>()) {
        if (!named(c))
            continue;
        QStringList items;
        for (int i = 0; i < c->count(); ++i)
            items << c->itemText(i);
        lines << c->objectName() + " = [" + items.join(", ") + "] at " +
                     QString::number(c->currentIndex());
    }
    for (const QStackedWidget* s : form->findChildren<QStackedWidget*>())
        if (named(s))
            lines << s->objectName() + " page " + QString::number(s->currentIndex());
    for (QTreeWidget* t : form->findChildren<QTreeWidget*>()) {
        if (!named(t))
            continue;
        int i = 0;
        for (QTreeWidgetItemIterator it(t); *it; ++it, ++i)
            lines << t->objectName() + " item " + QString::number(i) + " = " + (*it)->text(0);
    }
    lines.sort();
    return lines;
}
