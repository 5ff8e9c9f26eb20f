/*
 * Builds QTest data tables from fixed rows of expected facts about a form (object classes,
 * property values, size policies and grid cells) and checks each row against a built form. A
 * test's _data() calls an add…Columns function and then add…Rows. The matching check… function
 * then reads the current row with QFETCH, so the column names and types set here must match the
 * names fetched there. Every lookup goes through formObject, so each named object has to be unique
 * in the form. checkSlotsByName works with SlotProbe::calls, which the derived probe dialogs fill.
 */
#pragma once
// Table checks of a main dialog's form, shared by the tests of both forms: the rows that the
// two forms have in common (title bar, encoder page) and the lookups the checks use.

#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QMetaEnum>
#include <QRadioButton>
#include <QSizePolicy>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <functional>

// One expected class. checkClass compares className to the name that the object's meta-object
// reports.
struct ClassRow {
    const char* name;
    const char* className;
};

// One expected property value, read back by name. An `expected` of an enumeration type is compared
// by its integer value, not as a QVariant.
struct PropertyRow {
    const char* name;
    const char* property;
    QVariant expected;
};

// Expected horizontal and vertical size policies. The add/check functions carry them as int.
struct PolicyRow {
    const char* name;
    QSizePolicy::Policy horizontal;
    QSizePolicy::Policy vertical;
};

// A widget's cell in a grid layout.
struct GridRow {
    const char* name;
    const char* layout;
    // Zero-based row and column, and the spans, as QGridLayout::getItemPosition reports them.
    int row;
    int column;
    int rowSpan;
    int columnSpan;
};

// The one object of the form with that name (widget, layout or page).
inline QObject* formObject(QWidget* form, const QString& name)
{
    // The form is tested first because findChildren searches only descendants. Without this, rows
    // naming the form itself (such as "Tunedesk") would find nothing.
    if (form->objectName() == name)
        return form;
    const QList<QObject*> found = form->findChildren<QObject*>(name);
    // No match and two or more matches both give null. A duplicated name therefore fails the check
    // instead of silently using one of the objects.
    return found.size() == 1 ? found.first() : nullptr;
}

inline QWidget* formWidget(QWidget* form, const QString& name)
{
    // qobject_cast yields null for a layout, so this finds only widgets and pages.
    return qobject_cast<QWidget*>(formObject(form, name));
}

// The child of `root` with that name and class; a missing one ends the test program.
template <class T> T* namedChild(const QObject* root, const char* name)
{
    // qFatal ends the whole test program, not only the current test function, because the caller
    // cannot go on without the object.
    T* found = root->findChild<T*>(name);
    if (!found)
        qFatal("no %s named %s", T::staticMetaObject.className(), name);
    return found;
}

// The rows of the title bar, alike in both forms.
inline QVector<ClassRow> titleBarClasses()
{
    // Every name here must occur exactly once in the form, or checkClass reports it as missing or
    // not unique.
    return {{"verticalLayout", "QVBoxLayout"},
            {"widgetTitle", "QWidget"},
            {"horizontalLayout_2", "QHBoxLayout"},
            {"labIco", "QLabel"},
            {"labTitle", "QLabel"},
            {"widgetTop", "QWidget"},
            {"horizontalLayout_3", "QHBoxLayout"},
            {"widgetMenu", "QWidget"},
            {"gridLayout_2", "QGridLayout"},
            {"btnMenu_Min", "QPushButton"},
            {"btnMenu_Close", "QPushButton"},
            {"btnMenu_Max", "QPushButton"},
            {"stackedWidget", "QStackedWidget"},
            {"page1", "QWidget"}};
}

inline QVector<PropertyRow> titleBarProperties()
{
    // The form itself is named "Tunedesk" and is found by formObject's first branch. An empty
    // QString() means the property must read as empty text.
    return {
        {"Tunedesk", "windowTitle", QString("Form")},
        {"Tunedesk", "sizeGripEnabled", true},
        {"labIco", "text", QString()},
        {"labTitle", "text", QString()},
        {"btnMenu_Min", "text", QString()},
        {"btnMenu_Max", "text", QString()},
        {"btnMenu_Close", "text", QString()},
        {"btnMenu_Min", "toolTip", QString::fromUtf8("最小化")},
        {"btnMenu_Max", "toolTip", QString()},
        {"btnMenu_Close", "toolTip", QString::fromUtf8("关闭")},
        {"btnMenu_Min", "minimumSize", QSize(30, 30)},
        {"btnMenu_Max", "minimumSize", QSize(30, 30)},
        {"btnMenu_Close", "minimumSize", QSize(30, 30)},
    };
}

inline QVector<PolicyRow> titleBarPolicies()
{
    // The form's own policy is listed with the title-bar widgets.
    return {{"Tunedesk", QSizePolicy::Expanding, QSizePolicy::Expanding},
            {"widgetTitle", QSizePolicy::Preferred, QSizePolicy::Fixed},
            {"btnMenu_Min", QSizePolicy::Minimum, QSizePolicy::Expanding},
            {"btnMenu_Max", QSizePolicy::Minimum, QSizePolicy::Expanding},
            {"btnMenu_Close", QSizePolicy::Minimum, QSizePolicy::Expanding}};
}

inline QVector<GridRow> titleBarCells()
{
    // The three buttons sit side by side in row 0, columns 1 to 3, each spanning one cell.
    return {{"btnMenu_Min", "gridLayout_2", 0, 1, 1, 1},
            {"btnMenu_Max", "gridLayout_2", 0, 2, 1, 1},
            {"btnMenu_Close", "gridLayout_2", 0, 3, 1, 1}};
}

// Classes of the encoder page's widgets that carry the same names in both forms.
inline QVector<ClassRow> encoderPageClasses()
{
    // Layouts appear alongside widgets because formObject finds any QObject, so checkClass also
    // checks layout classes.
    return {{"gro_OutFmt", "QGroupBox"},
            {"gridLayout_4", "QGridLayout"},
            {"gro_Mode", "QGroupBox"},
            {"horizontalLayout_15", "QHBoxLayout"},
            {"rad_Aut", "QRadioButton"},
            {"rad_Man", "QRadioButton"},
            {"rad_Adv", "QRadioButton"},
            {"che_Mute", "QCheckBox"},
            {"sta_Mode", "QStackedWidget"},
            {"pag_Ato", "QWidget"},
            {"verticalLayout_13", "QVBoxLayout"},
            {"lab_Aut", "QLabel"},
            {"pag_Man", "QWidget"},
            {"gridLayout_5", "QGridLayout"},
            {"rad_Su", "QRadioButton"},
            {"rad_Ult", "QRadioButton"},
            {"rad_Exc", "QRadioButton"},
            {"rad_Good", "QRadioButton"},
            {"rad_Fair", "QRadioButton"},
            {"rad_Poor", "QRadioButton"},
            {"rad_Mob", "QRadioButton"},
            {"pag_Adv", "QWidget"},
            {"gridLayout", "QGridLayout"},
            {"label_9", "QLabel"},
            {"com_Hprofile", "QComboBox"},
            {"label_10", "QLabel"},
            {"com_Hlevel", "QComboBox"},
            {"label_11", "QLabel"},
            {"lin_Wid", "QLineEdit"},
            {"lab_enico", "QLabel"},
            {"lin_Hig", "QLineEdit"},
            {"label_12", "QLabel"},
            {"lin_AvBitRte", "QLineEdit"},
            {"label_16", "QLabel"},
            {"label_13", "QLabel"},
            {"lin_Enco", "QLineEdit"},
            {"label_15", "QLabel"},
            {"gridLayout_3", "QGridLayout"},
            {"label_2", "QLabel"},
            {"lin_InFmt", "QLineEdit"},
            {"label_3", "QLabel"},
            {"lin_PgmNa", "QLineEdit"},
            {"lab_PgmNo", "QLabel"},
            {"lin_PgmNo", "QLineEdit"},
            {"label_5", "QLabel"},
            {"lin_Vpid", "QLineEdit"},
            {"label_6", "QLabel"},
            {"lin_Apid", "QLineEdit"},
            {"label_7", "QLabel"},
            {"lin_Pcr", "QLineEdit"},
            {"label_8", "QLabel"},
            {"lin_Pmt", "QLineEdit"},
            {"com_Aout", "QComboBox"},
            {"com_AFre", "QComboBox"},
            {"btn_Res", "QPushButton"},
            {"btn_Run", "QPushButton"},
            {"tree_Dev", "QTreeWidget"},
            {"sta_DevWdeget", "QStackedWidget"},
            {"sli_H", "QSlider"},
            {"widget", "QWidget"},
            {"gridLayout_6", "QGridLayout"}};
}

// One style sheet string shared by the two buttons of the encoder page.
inline constexpr char kGreenButton[] = "background-color: rgb(0, 40, 0);";

inline QVector<PropertyRow> encoderPageProperties()
{
    // Values that are enumerations (layoutDirection, orientation) are wrapped with
    // QVariant::fromValue so that they keep their enum type. checkProperty then compares them as
    // integers.
    return {
        {"gro_OutFmt", "title", QString("OutputFormat:")},
        {"gro_Mode", "title", QString()},
        {"rad_Aut", "text", QString("Auto")},
        {"rad_Man", "text", QString("Manual")},
        {"rad_Adv", "text", QString("Advanced")},
        {"che_Mute", "text", QString("Mute")},
        {"che_Mute", "checked", false},
        {"lab_Aut", "text",
         QString("Output resolution, code rate and frame rate will be identical to inputs.")},
        {"rad_Su", "text", QString("Super(1920*1080)")},
        {"rad_Ult", "text", QString("Ultra(1440*1080)")},
        {"rad_Exc", "text", QString("Excellent(1280*720)")},
        {"rad_Good", "text", QString("Good(1120*640)")},
        {"rad_Fair", "text", QString("Fair(960*540)")},
        {"rad_Poor", "text", QString("Poor(800*480)")},
        {"rad_Mob", "text", QString("Mobile(480*272)")},
        {"label_9", "text", QString("H.264 Profile")},
        {"label_10", "text", QString("H.264 Level:")},
        {"label_11", "text", QString("Resolution")},
        {"lin_Wid", "text", QString("1280")},
        {"lab_enico", "text", QString()},
        {"lab_enico", "layoutDirection", QVariant::fromValue(Qt::RightToLeft)},
        {"lin_Hig", "text", QString("720")},
        {"label_12", "text", QString("Average BitRate:")},
        {"lin_AvBitRte", "text", QString("5000")},
        {"label_16", "text", QString("(350-18000k)")},
        {"label_13", "text", QString("Encoding FrameRate: ")},
        {"lin_Enco", "text", QString("60")},
        {"label_15", "text", QString("(24-60)")},
        {"label_2", "text", QString("Input Format:")},
        {"lin_InFmt", "text", QString()},
        {"lin_InFmt", "readOnly", true},
        {"label_3", "text", QString("Programe Name: ")},
        {"lin_PgmNa", "text", QString()},
        {"lin_PgmNa", "maxLength", 32767},
        {"lab_PgmNo", "text", QString("Program No.:")},
        {"lin_PgmNo", "text", QString()},
        {"label_5", "text", QString("V_PID:")},
        {"lin_Vpid", "text", QString()},
        {"label_6", "text", QString("A_PID")},
        {"lin_Apid", "text", QString()},
        {"label_7", "text", QString("PCR:")},
        {"lin_Pcr", "text", QString()},
        {"label_8", "text", QString("PMT:")},
        {"lin_Pmt", "text", QString()},
        {"btn_Res", "text", QString("Load Defaults")},
        {"btn_Res", "styleSheet", QString(kGreenButton)},
        {"btn_Run", "text", QString("Apply")},
        {"btn_Run", "styleSheet", QString(kGreenButton)},
        {"tree_Dev", "columnCount", 1},
        {"tree_Dev", "headerHidden", false},
        {"tree_Dev", "iconSize", QSize(25, 25)},
        {"sli_H", "orientation", QVariant::fromValue(Qt::Horizontal)},
        {"sli_H", "minimum", 6},
        {"sli_H", "maximum", 72},
        {"sli_H", "value", 9},
        {"sli_H", "sliderPosition", 9},
    };
}

// Size policies of the encoder page's widgets named alike in both forms.
inline QVector<PolicyRow> encoderPagePolicies()
{
    // Two groups: the first expands in both directions, the second expands horizontally with a
    // fixed height.
    QVector<PolicyRow> rows;
    for (const char* name : {"widget",   "tree_Dev", "sta_DevWdeget", "gro_OutFmt", "gro_Mode",
                             "label_2",  "label_3",  "label_5",       "label_6",    "label_7",
                             "label_8",  "label_9",  "label_10",      "label_11",   "label_12",
                             "label_13", "label_15", "label_16",      "lab_PgmNo",  "lab_enico"})
        rows.append({name, QSizePolicy::Expanding, QSizePolicy::Expanding});
    // Combos, line edits, buttons and the slider keep a fixed height.
    for (const char* name :
         {"sli_H", "com_Hprofile", "com_Hlevel", "com_Aout", "com_AFre", "lin_Wid", "lin_Hig",
          "lin_AvBitRte", "lin_Enco", "lin_InFmt", "lin_PgmNa", "lin_PgmNo", "lin_Vpid", "lin_Apid",
          "lin_Pcr", "lin_Pmt", "btn_Run", "btn_Res"})
        rows.append({name, QSizePolicy::Expanding, QSizePolicy::Fixed});
    // For example, "sli_H" yields the row {Expanding, Fixed}.
    return rows;
}

// Expected item texts in order. checkComboItems compares a combo's texts to a list like this one.
inline const QStringList kLevelItems = {"level 3", "level 3.1", "level 3.2",
                                        "level 4", "level 4.1", "level 4.2"};
inline const QStringList kFrequencyItems = {"48k", "44.1k", "32k", "Auto"};

// Columns of the shared tables; each test's _data() adds its own rows after these.
inline void addClassColumns()
{
    // These column names must equal the QFETCH names in checkClass.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
}

inline void addClassRows(const QVector<ClassRow>& rows)
{
    // The row tag is the object name itself.
    for (const ClassRow& r : rows)
        QTest::newRow(r.name) << QString(r.name) << QString(r.className);
}

inline void addPropertyColumns()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");
}

inline void addPropertyRows(const QVector<PropertyRow>& rows)
{
    // The tag joins object and property, e.g. "btnMenu_Min.toolTip", so several properties of one
    // object still get distinct tags.
    for (const PropertyRow& r : rows)
        QTest::addRow("%s.%s", r.name, r.property)
            << QString(r.name) << QString(r.property) << r.expected;
}

inline void addPolicyColumns()
{
    QTest::addColumn<QString>("name");
    // Policies travel as int so the check can compare them with int(...) of the widget's policy.
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");
}

inline void addPolicyRows(const QVector<PolicyRow>& rows)
{
    // Each enum is cast to int to match the int columns.
    for (const PolicyRow& r : rows)
        QTest::newRow(r.name) << QString(r.name) << int(r.horizontal) << int(r.vertical);
}

inline void addGridColumns()
{
    // Column names match the QFETCH names in checkGridCell.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("rowSpan");
    QTest::addColumn<int>("columnSpan");
}

inline void addGridRows(const QVector<GridRow>& rows)
{
    // Spans follow row and column, in the order checkGridCell fetches them.
    for (const GridRow& r : rows)
        QTest::newRow(r.name) << QString(r.name) << QString(r.layout) << r.row << r.column
                              << r.rowSpan << r.columnSpan;
}

// The checks behind the tables, run by each form test's slots with its own built form.
inline void checkClass(QWidget* form)
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    // Fails with one message whether the name is absent or shared by two objects.
    QObject* object = formObject(form, name);
    QVERIFY2(object, qPrintable(name + " is missing or not unique"));
    QCOMPARE(QString(object->metaObject()->className()), className);
}

inline void checkProperty(QWidget* form)
{
    QFETCH(QString, name);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);
    QObject* object = formObject(form, name);
    QVERIFY2(object, qPrintable(name));
    // For an unknown property name, property() returns an invalid QVariant. The next check catches
    // that and reports the property name.
    QVariant actual = object->property(qPrintable(property));
    // The enum comparison below uses the expected value's type. For example, Qt::RightToLeft
    // compares to the int that layoutDirection's variant converts to.
    QVERIFY2(actual.isValid(), qPrintable(property));
    // Enumerations compare by value.
    if (QMetaType::typeFlags(expected.userType()) & QMetaType::IsEnumeration)
        QCOMPARE(actual.toInt(), expected.toInt());
    else
        QCOMPARE(actual, expected);
}

inline void checkPolicy(QWidget* form)
{
    QFETCH(QString, name);
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    // Null for layouts as well as for missing names, so policy rows may name only widgets.
    QWidget* widget = formWidget(form, name);
    QVERIFY2(widget, qPrintable(name));
    QCOMPARE(int(widget->sizePolicy().horizontalPolicy()), horizontal);
    QCOMPARE(int(widget->sizePolicy().verticalPolicy()), vertical);
}

inline void checkGridCell(QWidget* form)
{
    QFETCH(QString, name);
    QFETCH(QString, layout);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, rowSpan);
    QFETCH(int, columnSpan);
    // A name that is not a grid layout fails here with the layout's name.
    auto* grid = qobject_cast<QGridLayout*>(formObject(form, layout));
    QVERIFY2(grid, qPrintable(layout));
    QObject* object = formObject(form, name);
    QVERIFY2(object, qPrintable(name));
    int index = -1;
    // Scans the grid's items for the one holding the object, as a widget or as a nested layout.
    // The loop stops at the first match because index is then no longer negative.
    for (int i = 0; i < grid->count() && index < 0; ++i) {
        QLayoutItem* item = grid->itemAt(i);
        if (item->widget() == object || item->layout() == object)
            index = i;
    }
    // getItemPosition needs the item's index, so an object outside this grid fails here.
    QVERIFY2(index >= 0, qPrintable(name + " is not in " + layout));
    int r, c, rs, cs;
    // Reads the item's cell and spans into the four out-parameters.
    grid->getItemPosition(index, &r, &c, &rs, &cs);
    QCOMPARE(r, row);
    QCOMPARE(c, column);
    QCOMPARE(rs, rowSpan);
    QCOMPARE(cs, columnSpan);
}

// The items of a layout in order: widget or layout names, and spacers as
// "spacer WxH HorizontalPolicy/VerticalPolicy".
inline QStringList layoutItems(QLayout* layout)
{
    // Gives key names such as "Expanding" for policy values. A horizontal spacer of 40×20 with
    // Expanding/Minimum therefore prints exactly as kHSpacer.
    const QMetaEnum policy = QMetaEnum::fromType<QSizePolicy::Policy>();
    QStringList items;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        // Widgets are tested before layouts and spacers. Items of any other kind add nothing to
        // the list.
        if (item->widget()) {
            items << item->widget()->objectName();
        } else if (item->layout()) {
            // An unnamed nested layout adds an empty string.
            items << item->layout()->objectName();
        } else if (QSpacerItem* spacer = item->spacerItem()) {
            // The spacer's size hint is the size it was declared with.
            const QSize size = spacer->sizeHint();
            items << QString("spacer %1x%2 %3/%4")
                         .arg(size.width())
                         .arg(size.height())
                         .arg(policy.valueToKey(spacer->sizePolicy().horizontalPolicy()))
                         .arg(policy.valueToKey(spacer->sizePolicy().verticalPolicy()));
        }
    }
    return items;
}

// The spacer strings that layoutItems produces for the usual horizontal and vertical spacers.
inline const QString kHSpacer = "spacer 40x20 Expanding/Minimum";
inline const QString kVSpacer = "spacer 20x40 Minimum/Expanding";

inline void checkLayoutItems(QWidget* form)
{
    QFETCH(QString, layout);
    QFETCH(QStringList, items);
    // Null for widgets and for missing names, so this fails with the layout's name.
    auto* object = qobject_cast<QLayout*>(formObject(form, layout));
    QVERIFY2(object, qPrintable(layout));
    QCOMPARE(layoutItems(object), items);
}

// Stretch factors: kind "box" (a box layout's items), "row" or "column" (a grid's).
inline void checkStretch(QWidget* form)
{
    QFETCH(QString, layout);
    QFETCH(QString, kind);
    QFETCH(QList<int>, stretch);
    QObject* object = formObject(form, layout);
    QList<int> actual;
    // QBoxLayout covers both horizontal and vertical box layouts, and such a row must say kind
    // "box".
    if (auto* box = qobject_cast<QBoxLayout*>(object)) {
        QCOMPARE(kind, QString("box"));
        for (int i = 0; i < box->count(); ++i)
            actual << box->stretch(i);
    } else if (auto* grid = qobject_cast<QGridLayout*>(object)) {
        // Any kind other than "row" reads the grid's columns.
        const int n = kind == "row" ? grid->rowCount() : grid->columnCount();
        for (int i = 0; i < n; ++i)
            actual << (kind == "row" ? grid->rowStretch(i) : grid->columnStretch(i));
    } else {
        // Neither a box nor a grid layout, including a missing name.
        QFAIL(qPrintable(layout));
    }
    // The lists must match in length as well as in values, so the expected list needs one entry
    // per item, row or column.
    QCOMPARE(actual, stretch);
}

// The title bar's layouts: spacing and margins (left, top, right, bottom).
inline void checkTitleBarLayouts(QWidget* form, int mainSpacing)
{
    struct Row {
        const char* name;
        int spacing;
        QMargins margins;
    };
    // Only the main layout's spacing is passed in. The other spacings and all the margins are
    // fixed here.
    const Row rows[] = {{"verticalLayout", mainSpacing, QMargins(1, 1, 1, 1)},
                        {"horizontalLayout_2", 10, QMargins(10, 0, 0, 0)},
                        {"horizontalLayout_3", 0, QMargins(0, 0, 0, 0)},
                        {"gridLayout_2", 0, QMargins(0, 0, 0, 0)}};
    for (const Row& row : rows) {
        auto* layout = qobject_cast<QLayout*>(formObject(form, row.name));
        // A missing or non-layout name fails, with the name as the message.
        QVERIFY2(layout, row.name);
        QCOMPARE(layout->spacing(), row.spacing);
        QCOMPARE(layout->contentsMargins(), row.margins);
    }
    // The horizontal spacer sits between widgetTop and widgetMenu, pushing the menu buttons to the
    // right.
    const QStringList titleItems = {"labIco", "labTitle", "widgetTop", kHSpacer, "widgetMenu"};
    QCOMPARE(layoutItems(qobject_cast<QLayout*>(formObject(form, "horizontalLayout_2"))),
             titleItems);
    QCOMPARE(layoutItems(qobject_cast<QLayout*>(formObject(form, "verticalLayout"))),
             QStringList({"widgetTitle", "stackedWidget"}));
    // This layout holds no items at all.
    QCOMPARE(layoutItems(qobject_cast<QLayout*>(formObject(form, "horizontalLayout_3"))),
             QStringList());

    auto* labIco = qobject_cast<QLabel*>(formObject(form, "labIco"));
    auto* labTitle = qobject_cast<QLabel*>(formObject(form, "labTitle"));
    // Alignment flags must match exactly, combined flags included.
    QCOMPARE(labIco->alignment(), Qt::AlignCenter);
    QCOMPARE(labTitle->alignment(), Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    // The three title-bar buttons never take keyboard focus.
    for (const char* name : {"btnMenu_Min", "btnMenu_Max", "btnMenu_Close"})
        QCOMPARE(formWidget(form, name)->focusPolicy(), Qt::NoFocus);
    QCOMPARE(formWidget(form, "btnMenu_Min")->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(formWidget(form, "btnMenu_Close")->cursor().shape(), Qt::ArrowCursor);
}

inline void checkComboItems(QWidget* form)
{
    QFETCH(QString, name);
    QFETCH(QStringList, items);
    // Non-combo or missing names fail with the name.
    auto* combo = qobject_cast<QComboBox*>(formObject(form, name));
    QVERIFY2(combo, qPrintable(name));
    QStringList actual;
    for (int i = 0; i < combo->count(); ++i)
        actual << combo->itemText(i);
    QCOMPARE(actual, items);
    // Requires the first item to be current. An empty combo (current index -1) fails even when the
    // expected list is empty.
    QCOMPARE(combo->currentIndex(), 0);
}

// Pages of a stacked or tab widget in order, and the current index after setupUi.
inline void checkPages(QWidget* form)
{
    QFETCH(QString, name);
    QFETCH(QStringList, pages);
    QFETCH(int, current);
    QObject* object = formObject(form, name);
    QStringList actual;
    int index = -1;
    // A stacked widget is described by its pages' object names only.
    if (auto* stack = qobject_cast<QStackedWidget*>(object)) {
        for (int i = 0; i < stack->count(); ++i)
            actual << stack->widget(i)->objectName();
        index = stack->currentIndex();
    } else if (auto* tabs = qobject_cast<QTabWidget*>(object)) {
        // Tabs add their label, e.g. "page|Caption", so a renamed tab fails even if its page is
        // unchanged.
        for (int i = 0; i < tabs->count(); ++i)
            actual << tabs->widget(i)->objectName() + "|" + tabs->tabText(i);
        index = tabs->currentIndex();
    } else {
        // Neither a stacked nor a tab widget, including a missing name.
        QFAIL(qPrintable(name));
    }
    QCOMPARE(actual, pages);
    QCOMPARE(index, current);
}

// Each radio of a group, clicked in turn, is then the only checked one of the group, and the
// radios of the other groups keep their state.
inline void checkRadioGroups(QWidget* form, const QList<QStringList>& groups)
{
    // Every radio of every group is clicked once, in list order.
    for (const QStringList& group : groups) {
        for (const QString& clicked : group) {
            // The other groups' states are taken again before each click, so each click is judged
            // against the state just before it.
            QHash<QString, bool> others;
            for (const QStringList& other : groups)
                if (other != group)
                    for (const QString& name : other)
                        others[name] =
                            qobject_cast<QRadioButton*>(formObject(form, name))->isChecked();
            // Fails with the radio's name when it is missing or not unique.
            auto* radio = qobject_cast<QRadioButton*>(formObject(form, clicked));
            QVERIFY2(radio, qPrintable(clicked));
            // click() acts like a user click, so slots connected to the radio run too.
            radio->click();
            // Exactly the clicked radio of its group is checked afterwards.
            for (const QString& name : group)
                QCOMPARE(qobject_cast<QRadioButton*>(formObject(form, name))->isChecked(),
                         name == clicked);
            // Radios outside the group keep the state they had before the click.
            for (auto it = others.cbegin(); it != others.cend(); ++it)
                QCOMPARE(qobject_cast<QRadioButton*>(formObject(form, it.key()))->isChecked(),
                         it.value());
        }
    }
}

inline QVector<GridRow> presetCells()
{
    // The seven presets fill column 0 of gridLayout_5, rows 0 to 6, one cell each.
    return {{"rad_Su", "gridLayout_5", 0, 0, 1, 1},   {"rad_Ult", "gridLayout_5", 1, 0, 1, 1},
            {"rad_Exc", "gridLayout_5", 2, 0, 1, 1},  {"rad_Good", "gridLayout_5", 3, 0, 1, 1},
            {"rad_Fair", "gridLayout_5", 4, 0, 1, 1}, {"rad_Poor", "gridLayout_5", 5, 0, 1, 1},
            {"rad_Mob", "gridLayout_5", 6, 0, 1, 1}};
}

// The mode radios in layout order, with the two spacers between them that differ only in
// horizontal policy.
inline const QStringList kModeGroupItems = {"rad_Aut", "spacer 75x20 Expanding/Minimum", "rad_Man",
                                            "spacer 75x20 MinimumExpanding/Minimum", "rad_Adv"};
// The preset radios in their grid order.
inline const QStringList kPresetRadios = {"rad_Su",   "rad_Ult",  "rad_Exc", "rad_Good",
                                          "rad_Fair", "rad_Poor", "rad_Mob"};

// A dialog that counts the calls of the slots a form connects by name; each form test derives
// one with the slots of its form.
class SlotProbe : public QDialog
{
public:
    // Calls per slot name, filled by the derived probe's slots. value() reads 0 for a slot never
    // called.
    QHash<QString, int> calls;
};

// A probe dialog with its form built on it.
template <class Probe, class Form> struct BuiltForm {
    // The dialog is declared before the form, so it is built before the constructor body runs
    // setupUi on it.
    Probe dialog;
    Form ui;
    BuiltForm() { ui.setupUi(&dialog); }
};

// Building the form called none of the slots; then `trigger` fires every connected signal once
// and each of `slotNames` ran exactly once.
inline void checkSlotsByName(SlotProbe* probe, const QStringList& slotNames,
                             const std::function<void()>& trigger)
{
    // After setupUi alone the hash must be empty. The message lists any slots that ran anyway.
    QVERIFY2(probe->calls.isEmpty(), qPrintable(probe->calls.keys().join(' ')));
    trigger();
    // Each expected slot must have run exactly once; zero and two calls both fail.
    for (const QString& slot : slotNames)
        QVERIFY2(probe->calls.value(slot) == 1, qPrintable(slot));
    // The count catches slots outside slotNames, e.g. three names listed and four slots called.
    QCOMPARE(probe->calls.size(), slotNames.size());
}
