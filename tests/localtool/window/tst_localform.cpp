// The local tool's form, built by its setupUi on a probe dialog, against the widget tree that
// the dialog's logic relies on: names, classes, places, texts, items and initial state.

#include "tests/support/formcheck.h"
#include "ui_tunedesk.h"

#include <QDialog>
#include <QtTest>

// Counts the calls of every slot that the form connects by name.
class FormProbe : public SlotProbe
{
    Q_OBJECT

private slots:
    // Each slot only bumps the counter named after itself in the calls map it inherits. The names
    // follow the on_<object>_<signal> pattern that Qt's connectSlotsByName matches against child
    // object names. Renaming a widget in the form, or changing a signal's signature, leaves the
    // matching slot unconnected rather than failing to build.
    void on_btn_Start_clicked() { ++calls["on_btn_Start_clicked"]; }
    void on_btn_Cancel_clicked() { ++calls["on_btn_Cancel_clicked"]; }
    void on_btn_Run_clicked() { ++calls["on_btn_Run_clicked"]; }
    void on_btn_Res_clicked() { ++calls["on_btn_Res_clicked"]; }
    void on_btn_Browse_clicked() { ++calls["on_btn_Browse_clicked"]; }
    // The int parameter is part of the match: valueChanged(int) pairs only with a slot that also
    // takes an int. Dropping it would leave the slot unconnected.
    void on_sli_H_valueChanged(int) { ++calls["on_sli_H_valueChanged"]; }
    void on_btnMenu_Min_clicked() { ++calls["on_btnMenu_Min_clicked"]; }
    void on_btnMenu_Max_clicked() { ++calls["on_btnMenu_Max_clicked"]; }
    void on_btnMenu_Close_clicked() { ++calls["on_btnMenu_Close_clicked"]; }
    // As with the slider, this takes the int that currentChanged carries, so the signatures line
    // up for name-based connection.
    void on_tabWidget_currentChanged(int) { ++calls["on_tabWidget_currentChanged"]; }
    // This pairs with the int overload of currentIndexChanged, the one the form's combo box emits
    // when the selection index moves.
    void on_com_Aout_currentIndexChanged(int) { ++calls["on_com_Aout_currentIndexChanged"]; }
};

// Most tests here are data-driven: each *_data function fills a QTest table, and Qt Test then runs
// the test of the same name once per row against the shared dialog. The remaining tests take no
// table and run once.
class TestLocalForm : public QObject
{
    Q_OBJECT

private slots:
    // The read-only checks share one form; the tests that click build their own.
    void initTestCase();
    void cleanupTestCase();

    // The tables start from row lists shared with other forms (title bar, encoder page, presets)
    // and then add this form's own rows. A widget moved out of a shared section has to move
    // between those lists too.
    void classes_data();
    void classes() { checkClass(dialog); }
    void properties_data();
    void properties() { checkProperty(dialog); }
    void sizePolicies_data();
    void sizePolicies() { checkPolicy(dialog); }
    void gridCells_data();
    void gridCells() { checkGridCell(dialog); }
    void boxItems_data();
    void boxItems() { checkLayoutItems(dialog); }
    void stretches_data();
    void stretches() { checkStretch(dialog); }
    void comboItems_data();
    void comboItems() { checkComboItems(dialog); }
    void pages_data();
    void pages() { checkPages(dialog); }
    // This takes no table. The shared title-bar layouts are checked in one pass over the same
    // dialog.
    void titleBar() { checkTitleBarLayouts(dialog, 0); }

    // These take no table. The ones that click or change widgets build a form of their own, so the
    // shared dialog keeps its just-set-up state for the read-only checks.
    void dialogSize();
    void noRadioCheckedAfterSetup();
    void radioGroupsAreExclusive();
    void setupCallsNoSlotButConnectsThemAll();
    void retranslateEmptiesStreamTarget();
    void dialogKeepsItsObjectName();

private:
    using Built = BuiltForm<FormProbe, Ui::Tunedesk>;
    // Owned by the test object. It is created in initTestCase and deleted in cleanupTestCase, so
    // it spans every test function in between.
    Built* shared = nullptr;
    // Points into shared, so it is valid only between initTestCase and cleanupTestCase. The
    // read-only checks take it as the root of the widget tree.
    FormProbe* dialog = nullptr;
    // Also points into shared. It is the route to typed members such as gridLayout_14, which
    // lookups by name would return untyped.
    Ui::Tunedesk* ui = nullptr;
};

void TestLocalForm::initTestCase()
{
    // This is heap-allocated because it must outlive each single test function. A local here would
    // be destroyed before the first check ran.
    shared = new Built;
    dialog = &shared->dialog;
    ui = &shared->ui;
}

void TestLocalForm::cleanupTestCase()
{
    // This frees both the dialog and the ui that the raw pointers above refer to, so no test may
    // run after it.
    delete shared;
}

void TestLocalForm::classes_data()
{
    // Rows pair an object name with the class name the widget must report. The first entry maps
    // the form's own name, Tunedesk, to FormProbe. setupUi was run on a probe, and it only names a
    // top-level that has no name yet, as dialogKeepsItsObjectName shows.
    addClassColumns();
    addClassRows(titleBarClasses());
    addClassRows(encoderPageClasses());
    addClassRows({{"Tunedesk", "FormProbe"},
                  {"gridLayout_7", "QGridLayout"},
                  {"grpBox", "QGroupBox"},
                  {"horizontalLayout", "QHBoxLayout"},
                  {"rad_Encode", "QRadioButton"},
                  {"rad_Recorder", "QRadioButton"},
                  {"rad_Streaming", "QRadioButton"},
                  {"verticalLayout_2", "QVBoxLayout"},
                  {"lin_Sn", "QLineEdit"},
                  {"page", "QWidget"},
                  {"verticalLayout_11", "QVBoxLayout"},
                  {"widget_2", "QWidget"},
                  {"lab_AFreq", "QLabel"},
                  {"lab_AFrom", "QLabel"},
                  {"page_2", "QWidget"},
                  {"gridLayout_8", "QGridLayout"},
                  {"groupBox_2", "QGroupBox"},
                  {"gridLayout_12", "QGridLayout"},
                  {"groupBox_4", "QGroupBox"},
                  {"gridLayout_14", "QGridLayout"},
                  {"btn_Start", "QPushButton"},
                  {"btn_Cancel", "QPushButton"},
                  {"stackedWidget_RS", "QStackedWidget"},
                  {"RecordingPage", "QWidget"},
                  {"gridLayout_18", "QGridLayout"},
                  {"horizontalLayout_4", "QHBoxLayout"},
                  {"btn_Browse", "QPushButton"},
                  {"lin_FilePath", "QLineEdit"},
                  {"groupBox_3", "QGroupBox"},
                  {"gridLayout_9", "QGridLayout"},
                  {"tabWidget", "QTabWidget"},
                  {"No_limt", "QWidget"},
                  {"gridLayout_15", "QGridLayout"},
                  {"label_26", "QLabel"},
                  {"lin_SizeCount", "QLineEdit"},
                  {"label_27", "QLabel"},
                  {"lin_TimeCount", "QLineEdit"},
                  {"Size_Limit", "QWidget"},
                  {"gridLayout_10", "QGridLayout"},
                  {"label_17", "QLabel"},
                  {"lin_FileSize", "QLineEdit"},
                  {"label", "QLabel"},
                  {"Time_Limit", "QWidget"},
                  {"gridLayout_17", "QGridLayout"},
                  {"lin_Timesize", "QLineEdit"},
                  {"label_20", "QLabel"},
                  {"label_21", "QLabel"},
                  {"gbox_record", "QGroupBox"},
                  {"gridLayout_11", "QGridLayout"},
                  {"label_4", "QLabel"},
                  {"bar_Record", "QProgressBar"},
                  {"lab_FileName", "QLabel"},
                  {"lin_SizeAndTime", "QLineEdit"},
                  {"lab_FileUnit", "QLabel"},
                  {"StreamingPage", "QWidget"},
                  {"gridLayout_13", "QGridLayout"},
                  {"groupBox", "QGroupBox"},
                  {"gridLayout_16", "QGridLayout"},
                  {"label_25", "QLabel"},
                  {"com_Net", "QComboBox"},
                  {"label_18", "QLabel"},
                  {"lin_TarIp", "QLineEdit"},
                  {"label_23", "QLabel"},
                  {"lin_TarPort", "QLineEdit"},
                  {"showStreaming", "QLabel"}});
}

void TestLocalForm::properties_data()
{
    // Each row gives an object, a property name and the expected value. QString() stands for an
    // empty text, so any default text later typed into the form breaks the row. Texts must match
    // character for character, including the trailing space in label_21's "S ".
    addPropertyColumns();
    addPropertyRows(titleBarProperties());
    addPropertyRows(encoderPageProperties());
    addPropertyRows({
        {"verticalLayout", "spacing", 0},
        {"grpBox", "title", QString()},
        {"rad_Encode", "text", QString("Encoding")},
        {"rad_Recorder", "text", QString("Recording")},
        {"rad_Streaming", "text", QString("Streaming")},
        {"lin_Sn", "text", QString()},
        {"lin_Sn", "readOnly", true},
        {"lab_AFrom", "text", QString("Audio Input:")},
        {"lab_AFreq", "text", QString("Audio Freq:")},
        {"groupBox_2", "title", QString()},
        {"groupBox_4", "title", QString("Control:")},
        {"btn_Start", "text", QString("Start")},
        {"btn_Start", "styleSheet", QString(kGreenButton)},
        {"btn_Cancel", "text", QString("Stop")},
        {"btn_Cancel", "styleSheet", QString(kGreenButton)},
        {"btn_Browse", "text", QString("Save Path")},
        {"lin_FilePath", "text", QString("Q-capture.ts")},
        {"groupBox_3", "title", QString("Limit Option:")},
        {"label_26", "text", QString("Size Count:")},
        {"lin_SizeCount", "text", QString()},
        {"lin_SizeCount", "readOnly", true},
        {"label_27", "text", QString("Time Count:")},
        {"lin_TimeCount", "text", QString()},
        {"lin_TimeCount", "readOnly", true},
        {"label_17", "text", QString("Total Size:")},
        {"lin_FileSize", "text", QString("50")},
        {"label", "text", QString("MB")},
        {"label_20", "text", QString("Total Time:")},
        {"lin_Timesize", "text", QString("10")},
        {"label_21", "text", QString("S ")},
        {"gbox_record", "title", QString("Record Progress:")},
        {"label_4", "text", QString("Process Bar:")},
        {"bar_Record", "value", 0},
        {"lab_FileName", "text", QString("Record File Size:")},
        {"lin_SizeAndTime", "text", QString()},
        {"lin_SizeAndTime", "readOnly", true},
        {"lab_FileUnit", "text", QString("KB")},
        {"groupBox", "title", QString()},
        {"label_25", "text", QString("Networking Protocol:")},
        {"label_18", "text", QString("Unicast/Multicast IP:")},
        {"lin_TarIp", "text", QString()},
        {"label_23", "text", QString("Port:")},
        {"lin_TarPort", "text", QString()},
        {"showStreaming", "text", QString()},
    });
}

// Rows give the horizontal policy first and the vertical one second, the same order QSizePolicy's
// constructor takes. For example, com_Net, showStreaming and lin_FilePath stretch sideways but
// keep a fixed height.
void TestLocalForm::sizePolicies_data()
{
    addPolicyColumns();
    addPolicyRows(titleBarPolicies());
    addPolicyRows(encoderPagePolicies());
    addPolicyRows({{"lin_Sn", QSizePolicy::Expanding, QSizePolicy::Expanding},
                   {"widget_2", QSizePolicy::Expanding, QSizePolicy::Expanding},
                   {"groupBox_3", QSizePolicy::Expanding, QSizePolicy::Expanding},
                   {"lab_AFreq", QSizePolicy::Expanding, QSizePolicy::Expanding},
                   {"lab_AFrom", QSizePolicy::Expanding, QSizePolicy::Expanding},
                   {"com_Net", QSizePolicy::Expanding, QSizePolicy::Fixed},
                   {"showStreaming", QSizePolicy::Expanding, QSizePolicy::Fixed},
                   {"lin_FilePath", QSizePolicy::Expanding, QSizePolicy::Fixed},
                   {"label_4", QSizePolicy::Preferred, QSizePolicy::Preferred}});
}

void TestLocalForm::gridCells_data()
{
    // Rows name a child, the grid that holds it and four numbers in QGridLayout's addWidget order:
    // row, column, row span and column span.
    addGridColumns();
    addGridRows(titleBarCells());
    addGridRows(presetCells());
    // Take widget in gridLayout_7: row 1, column 0, spanning 1 row and 2 columns, it sits under
    // sli_H (0,0) and grpBox (0,1) across both columns. In gridLayout and gridLayout_3 only even
    // rows hold widgets, so adding a row to the form shifts every later expectation in that grid.
    addGridRows({
        {"sli_H", "gridLayout_7", 0, 0, 1, 1},
        {"grpBox", "gridLayout_7", 0, 1, 1, 1},
        {"widget", "gridLayout_7", 1, 0, 1, 2},
        {"verticalLayout_2", "gridLayout_6", 0, 0, 1, 1},
        {"sta_DevWdeget", "gridLayout_6", 0, 1, 1, 1},
        {"che_Mute", "gridLayout_4", 1, 0, 1, 1},
        {"gro_Mode", "gridLayout_4", 2, 0, 1, 1},
        {"sta_Mode", "gridLayout_4", 3, 0, 1, 1},
        {"label_9", "gridLayout", 0, 0, 1, 1},
        {"com_Hprofile", "gridLayout", 0, 2, 1, 3},
        {"label_10", "gridLayout", 2, 0, 1, 1},
        {"com_Hlevel", "gridLayout", 2, 2, 1, 3},
        {"label_11", "gridLayout", 4, 0, 1, 1},
        {"lin_Wid", "gridLayout", 4, 2, 1, 1},
        {"lab_enico", "gridLayout", 4, 3, 1, 1},
        {"lin_Hig", "gridLayout", 4, 4, 1, 1},
        {"label_12", "gridLayout", 6, 0, 1, 1},
        {"lin_AvBitRte", "gridLayout", 6, 2, 1, 3},
        {"label_16", "gridLayout", 6, 5, 1, 1},
        {"label_13", "gridLayout", 8, 0, 1, 1},
        {"lin_Enco", "gridLayout", 8, 2, 1, 3},
        {"label_15", "gridLayout", 8, 5, 1, 1},
        {"label_2", "gridLayout_3", 0, 0, 1, 1},
        {"lin_InFmt", "gridLayout_3", 0, 1, 1, 4},
        {"label_3", "gridLayout_3", 2, 0, 1, 1},
        {"lin_PgmNa", "gridLayout_3", 2, 1, 1, 1},
        {"lab_PgmNo", "gridLayout_3", 2, 3, 1, 1},
        {"lin_PgmNo", "gridLayout_3", 2, 4, 1, 1},
        {"label_5", "gridLayout_3", 4, 0, 1, 1},
        {"lin_Vpid", "gridLayout_3", 4, 1, 1, 1},
        {"label_6", "gridLayout_3", 4, 3, 1, 1},
        {"lin_Apid", "gridLayout_3", 4, 4, 1, 1},
        {"label_7", "gridLayout_3", 6, 0, 1, 1},
        {"lin_Pcr", "gridLayout_3", 6, 1, 1, 1},
        {"label_8", "gridLayout_3", 6, 3, 1, 1},
        {"lin_Pmt", "gridLayout_3", 6, 4, 1, 1},
        {"lab_AFrom", "gridLayout_3", 8, 0, 1, 1},
        {"com_Aout", "gridLayout_3", 8, 1, 1, 1},
        {"lab_AFreq", "gridLayout_3", 8, 3, 1, 1},
        {"com_AFre", "gridLayout_3", 8, 4, 1, 1},
        {"btn_Res", "gridLayout_3", 11, 0, 1, 1},
        {"btn_Run", "gridLayout_3", 11, 4, 1, 1},
        {"groupBox_2", "gridLayout_8", 0, 0, 1, 1},
        {"stackedWidget_RS", "gridLayout_12", 1, 0, 1, 1},
        {"groupBox_4", "gridLayout_12", 5, 0, 1, 1},
        {"btn_Start", "gridLayout_14", 0, 0, 1, 1},
        {"btn_Cancel", "gridLayout_14", 0, 4, 1, 1},
        {"horizontalLayout_4", "gridLayout_18", 0, 0, 1, 1},
        {"groupBox_3", "gridLayout_18", 1, 0, 1, 1},
        {"gbox_record", "gridLayout_18", 2, 0, 1, 1},
        {"tabWidget", "gridLayout_9", 0, 0, 2, 2},
        {"label_26", "gridLayout_15", 0, 0, 1, 1},
        {"lin_SizeCount", "gridLayout_15", 0, 1, 1, 1},
        {"label_27", "gridLayout_15", 1, 0, 1, 1},
        {"lin_TimeCount", "gridLayout_15", 1, 1, 1, 1},
        {"label_17", "gridLayout_10", 0, 0, 1, 1},
        {"lin_FileSize", "gridLayout_10", 0, 1, 1, 1},
        {"label", "gridLayout_10", 0, 2, 1, 1},
        {"label_20", "gridLayout_17", 0, 0, 1, 1},
        {"lin_Timesize", "gridLayout_17", 0, 1, 1, 1},
        {"label_21", "gridLayout_17", 0, 2, 1, 1},
        {"label_4", "gridLayout_11", 0, 0, 1, 1},
        {"bar_Record", "gridLayout_11", 0, 1, 1, 2},
        {"lab_FileName", "gridLayout_11", 1, 0, 1, 1},
        {"lin_SizeAndTime", "gridLayout_11", 1, 1, 1, 1},
        {"lab_FileUnit", "gridLayout_11", 1, 2, 1, 1},
        {"groupBox", "gridLayout_13", 1, 1, 1, 1},
        {"label_25", "gridLayout_16", 0, 0, 1, 1},
        {"com_Net", "gridLayout_16", 0, 1, 1, 1},
        {"label_18", "gridLayout_16", 1, 0, 1, 1},
        {"lin_TarIp", "gridLayout_16", 1, 1, 1, 1},
        {"label_23", "gridLayout_16", 2, 0, 1, 1},
        {"lin_TarPort", "gridLayout_16", 2, 1, 1, 1},
        {"showStreaming", "gridLayout_16", 3, 0, 1, 2},
    });
}

void TestLocalForm::boxItems_data()
{
    // Each row lists, in order, the names of the items a box layout holds. kModeGroupItems is a
    // list shared with other form tests.
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("horizontalLayout")
        << "horizontalLayout" << QStringList{"rad_Encode", "rad_Recorder", "rad_Streaming"};
    QTest::newRow("verticalLayout_2") << "verticalLayout_2" << QStringList{"tree_Dev", "lin_Sn"};
    QTest::newRow("verticalLayout_11")
        << "verticalLayout_11" << QStringList{"gro_OutFmt", "widget_2"};
    QTest::newRow("horizontalLayout_15") << "horizontalLayout_15" << kModeGroupItems;
    QTest::newRow("verticalLayout_13") << "verticalLayout_13" << QStringList{"lab_Aut"};
    QTest::newRow("horizontalLayout_4")
        << "horizontalLayout_4" << QStringList{"btn_Browse", "lin_FilePath"};
}

void TestLocalForm::stretches_data()
{
    // kind selects which stretch list is read: the box layout's item stretches, or a grid's row or
    // column stretches. The list gives one value per index, in order.
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<int>>("stretch");
    // This reads together with the boxItems table. verticalLayout_2's {12, 1} gives tree_Dev
    // twelve parts of the height to lin_Sn's one. horizontalLayout_4's {1, 4} gives lin_FilePath
    // four times btn_Browse's width.
    QTest::newRow("horizontalLayout") << "horizontalLayout"
                                      << "box" << QList<int>{1, 1, 1};
    QTest::newRow("verticalLayout_2") << "verticalLayout_2"
                                      << "box" << QList<int>{12, 1};
    QTest::newRow("verticalLayout_11") << "verticalLayout_11"
                                       << "box" << QList<int>{5, 4};
    QTest::newRow("horizontalLayout_4") << "horizontalLayout_4"
                                        << "box" << QList<int>{1, 4};
    QTest::newRow("gridLayout_7") << "gridLayout_7"
                                  << "column" << QList<int>{3, 11};
    QTest::newRow("gridLayout_6") << "gridLayout_6"
                                  << "column" << QList<int>{1, 4};
    QTest::newRow("gridLayout_4") << "gridLayout_4"
                                  << "row" << QList<int>{1, 1, 1, 6};
    QTest::newRow("gridLayout_3") << "gridLayout_3"
                                  << "column" << QList<int>{1, 1, 1, 1, 1};
    QTest::newRow("gridLayout_14") << "gridLayout_14"
                                   << "column" << QList<int>{1, 1, 1, 1, 1};
    // Row 0 holds horizontalLayout_4, which gets no stretch. Rows 1 and 2 hold groupBox_3 and
    // gbox_record, so extra height is shared 3 to 2 between them, going by the gridCells table.
    QTest::newRow("gridLayout_18") << "gridLayout_18"
                                   << "row" << QList<int>{0, 3, 2};
    QTest::newRow("gridLayout_9") << "gridLayout_9"
                                  << "column" << QList<int>{1, 4};
    QTest::newRow("gridLayout_15") << "gridLayout_15"
                                   << "column" << QList<int>{1, 4};
    QTest::newRow("gridLayout_10") << "gridLayout_10"
                                   << "column" << QList<int>{1, 3, 1};
    QTest::newRow("gridLayout_17") << "gridLayout_17"
                                   << "column" << QList<int>{1, 3, 1};
    QTest::newRow("gridLayout_11") << "gridLayout_11"
                                   << "column" << QList<int>{1, 3, 1};
}

void TestLocalForm::comboItems_data()
{
    // Items must appear in this order and with exactly this text, as the form writes it. The
    // dialog's logic can rely on item positions, so reordering them changes what an index means.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("com_Hprofile") << "com_Hprofile" << QStringList{"Hight Profile", "Main Profile"};
    QTest::newRow("com_Hlevel") << "com_Hlevel" << kLevelItems;
    QTest::newRow("com_Aout") << "com_Aout" << QStringList{"Hdmi", "Audio Line(L/R)"};
    QTest::newRow("com_AFre") << "com_AFre" << kFrequencyItems;
    QTest::newRow("com_Net") << "com_Net" << QStringList{"UDP", "RTP"};
}

void TestLocalForm::pages_data()
{
    // Each row lists a stacked or tab widget's pages in order and the index the form leaves
    // current.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<int>("current");
    QTest::newRow("stackedWidget") << "stackedWidget" << QStringList{"page1"} << 0;
    QTest::newRow("sta_DevWdeget") << "sta_DevWdeget" << QStringList{"page", "page_2"} << 1;
    // The form leaves sta_Mode on page 2 and sta_DevWdeget on page 1. The dialog's own set-up then
    // moves both to page 0, as the local dialog test's fresh-dialog check shows, so these values
    // describe the form only.
    QTest::newRow("sta_Mode") << "sta_Mode" << QStringList{"pag_Ato", "pag_Man", "pag_Adv"} << 2;
    QTest::newRow("stackedWidget_RS")
        << "stackedWidget_RS" << QStringList{"RecordingPage", "StreamingPage"} << 1;
    // Each tabWidget entry holds a page object name, a bar and then the tab label. The trailing
    // spaces in the labels are part of the expected text.
    QTest::newRow("tabWidget") << "tabWidget"
                               << QStringList{"No_limt|No Limit             ",
                                              "Size_Limit|Use File Size Limit   ",
                                              "Time_Limit|Use Time Limit        "}
                               << 0;
}

void TestLocalForm::dialogSize()
{
    // The size checked is the one the form sets, not a size after the window is shown.
    QCOMPARE(dialog->size(), QSize(1050, 733));
    // This checks items in the order they were added, spacers included: Start and Cancel stand
    // between three spacers. With five items, this matches the five equal column stretches listed
    // for gridLayout_14.
    QCOMPARE(layoutItems(ui->gridLayout_14),
             QStringList({kHSpacer, "btn_Start", kHSpacer, "btn_Cancel", kHSpacer}));
}

void TestLocalForm::noRadioCheckedAfterSetup()
{
    // findChildren searches recursively by default, so this covers every radio button anywhere in
    // the tree, the preset and mode radios included.
    for (QRadioButton* radio : dialog->findChildren<QRadioButton*>())
        QVERIFY2(!radio->isChecked(), qPrintable(radio->objectName()));
}

void TestLocalForm::radioGroupsAreExclusive()
{
    // A fresh form is used because the checks click radios. Clicking the shared dialog would leave
    // checked buttons behind for noRadioCheckedAfterSetup and the property rows.
    Built fresh;
    // Each inner list is one group whose members should exclude each other. kPresetRadios is a
    // group shared with other form tests.
    checkRadioGroups(&fresh.dialog, {{"rad_Encode", "rad_Recorder", "rad_Streaming"},
                                     {"rad_Aut", "rad_Man", "rad_Adv"},
                                     kPresetRadios});
}

void TestLocalForm::setupCallsNoSlotButConnectsThemAll()
{
    Built fresh;
    // This list must match FormProbe's slots one for one. The lambda provokes each signal once
    // after set-up, while set-up itself should leave every counter at zero.
    checkSlotsByName(
        &fresh.dialog,
        {"on_btn_Start_clicked", "on_btn_Cancel_clicked", "on_btn_Run_clicked",
         "on_btn_Res_clicked", "on_btn_Browse_clicked", "on_sli_H_valueChanged",
         "on_btnMenu_Min_clicked", "on_btnMenu_Max_clicked", "on_btnMenu_Close_clicked",
         "on_tabWidget_currentChanged", "on_com_Aout_currentIndexChanged"},
        [&fresh] {
            // click() emits clicked even when the window is not shown, so no event loop or visible
            // window is needed.
            for (QPushButton* button : {fresh.ui.btn_Start, fresh.ui.btn_Cancel, fresh.ui.btn_Run,
                                        fresh.ui.btn_Res, fresh.ui.btn_Browse, fresh.ui.btnMenu_Min,
                                        fresh.ui.btnMenu_Max, fresh.ui.btnMenu_Close})
                button->click();
            // QSlider emits valueChanged only when the value actually changes, so 10 must differ
            // from the slider's initial value and lie within its range, or the slot is never
            // called.
            fresh.ui.sli_H->setValue(10);
            // Tab 0 is current after set-up, as the pages table shows, so moving to 1 is a change
            // and currentChanged fires.
            fresh.ui.tabWidget->setCurrentIndex(1);
            // com_Aout has two items, so index 1 selects "Audio Line(L/R)". It starts on another
            // index, which makes this a change that emits the signal.
            fresh.ui.com_Aout->setCurrentIndex(1);
        });
}

void TestLocalForm::retranslateEmptiesStreamTarget()
{
    Built fresh;
    // Texts typed into the target fields, and into lin_Sn, must not survive retranslateUi. Any
    // runtime value kept there is lost whenever the form is retranslated.
    fresh.ui.lin_TarIp->setText("127.0.0.1");
    fresh.ui.lin_TarPort->setText("1234");
    fresh.ui.lin_Sn->setText("mac");
    fresh.ui.retranslateUi(&fresh.dialog);
    QCOMPARE(fresh.ui.lin_TarIp->text(), QString());
    QCOMPARE(fresh.ui.lin_TarPort->text(), QString());
    QCOMPARE(fresh.ui.lin_Sn->text(), QString());
}

void TestLocalForm::dialogKeepsItsObjectName()
{
    // These are stack objects, separate from the shared form, so the name given here cannot leak
    // into the other tests.
    FormProbe named;
    named.setObjectName("mainWindow");
    Ui::Tunedesk form;
    form.setupUi(&named);
    // setupUi leaves a name that was already set alone, which is why the shared probe reports
    // "Tunedesk" only because it started unnamed.
    QCOMPARE(named.objectName(), QString("mainWindow"));
    // Children are still named as in the form, so name-based slot connection and findChild lookups
    // keep working under a renamed top-level.
    QCOMPARE(form.btnMenu_Close->objectName(), QString("btnMenu_Close"));
}

// QTEST_MAIN supplies main and the application object. The moc include below is needed because
// both Q_OBJECT classes are defined in this .cpp.
QTEST_MAIN(TestLocalForm)
#include "tst_localform.moc"
