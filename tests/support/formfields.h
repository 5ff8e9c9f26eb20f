#pragma once
// What a form shows, one line per widget ("lin_Pmt = 500"), so that a test can compare a form
// before and after a piece of work and see any field that changed in the failure message:
//   - localReadFields: the fields that the local dialog's reads fill, from a list written by
//     hand from the readers themselves (not from the page's own list of what it shows),
//     each with its enabled state;
//   - formFields: every named field of the kinds that the forms use, sorted.

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QStringList>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

// One line for `widget`: its value, and "(disabled)" when it is not enabled.
inline QString fieldLine(const QWidget* widget)
{
    QString line = widget->objectName();
    if (const auto* e = qobject_cast<const QLineEdit*>(widget))
        line += " = " + e->text();
    else if (const auto* l = qobject_cast<const QLabel*>(widget))
        line += " = " + l->text();
    else if (const auto* b = qobject_cast<const QAbstractButton*>(widget))
        line += b->isChecked() ? " checked" : " unchecked";
    else if (const auto* c = qobject_cast<const QComboBox*>(widget)) {
        QStringList items;
        for (int i = 0; i < c->count(); ++i)
            items << c->itemText(i);
        line += " = [" + items.join(", ") + "] at " + QString::number(c->currentIndex());
    } else if (const auto* s = qobject_cast<const QStackedWidget*>(widget))
        line += " page " + QString::number(s->currentIndex());
    if (!widget->isEnabled())
        line += " (disabled)";
    return line;
}

// What the local dialog's reads set, reader by reader: readInputFormat (lin_InFmt),
// readEncodeMode (the mode radios and their page, the preset radios, the advanced fields),
// readEncoderSettings (mute, name, number), readPids, readAudioParameter (the audio input and
// its rates), the dialog's readDeviceSettings (the MAC in lin_Sn) and, at the selection of a
// model, the audio fields' enabled state (the labels included).
inline const QStringList kLocalReadFields = {
    "lin_InFmt", "rad_Aut",   "rad_Man",   "rad_Adv",      "sta_Mode",     "rad_Su",
    "rad_Ult",   "rad_Exc",   "rad_Good",  "rad_Fair",     "rad_Poor",     "rad_Mob",
    "lin_Wid",   "lin_Hig",   "lin_Enco",  "lin_AvBitRte", "com_Hprofile", "com_Hlevel",
    "che_Mute",  "lin_PgmNa", "lin_PgmNo", "lin_Pmt",      "lin_Pcr",      "lin_Vpid",
    "lin_Apid",  "com_Aout",  "com_AFre",  "lab_AFrom",    "lab_AFreq",    "lin_Sn"};

// The lines of kLocalReadFields on `form`, in the list's order; a name that the form lacks
// gives "<name> missing".
inline QStringList localReadFields(const QWidget* form)
{
    QStringList lines;
    for (const QString& name : kLocalReadFields) {
        const auto* widget = form->findChild<const QWidget*>(name);
        lines << (widget ? fieldLine(widget) : name + " missing");
    }
    return lines;
}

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
