// The network tool's form, built by its setupUi on a probe dialog, against the widget tree
// that the dialog's logic relies on: the shared title bar and encoder page with their
// differences, the page selector, the device column and the network page.

#include "tests/support/formcheck.h"
#include "ui_tunedesk.h"

#include <QtTest>

// Counts the calls of every slot that the form connects by name.
class FormProbe : public SlotProbe
{
    Q_OBJECT

private slots:
    // Each slot adds one to its own entry in calls, keyed by its own name. Since setupUi runs on a
    // FormProbe, these are the slots that uic's name-based connection can find:
    // on_<object>_<signal>.
    void on_btn_Run_clicked() { ++calls["on_btn_Run_clicked"]; }
    void on_btn_Set_clicked() { ++calls["on_btn_Set_clicked"]; }
    void on_btn_Res_clicked() { ++calls["on_btn_Res_clicked"]; }
    void on_btn_Refresh_clicked() { ++calls["on_btn_Refresh_clicked"]; }
    // The int parameter is part of the match: connection by name joins a slot only to a signal of
    // the same signature, here valueChanged(int).
    void on_sli_H_valueChanged(int) { ++calls["on_sli_H_valueChanged"]; }
    void on_btnMenu_Min_clicked() { ++calls["on_btnMenu_Min_clicked"]; }
    void on_btnMenu_Max_clicked() { ++calls["on_btnMenu_Max_clicked"]; }
    void on_btnMenu_Close_clicked() { ++calls["on_btnMenu_Close_clicked"]; }
    // The index parameter matches currentChanged(int); without it the tab widget's signal would
    // find no slot.
    void on_tabNetwork_currentChanged(int) { ++calls["on_tabNetwork_currentChanged"]; }
    void on_com_Aout_currentIndexChanged(int) { ++calls["on_com_Aout_currentIndexChanged"]; }
};

// The data-driven slots each check one table of expected widgets against the shared form. The
// slots that click or need a clean form build their own Built, so the shared one never sees a
// click.
class TestNetForm : public QObject
{
    Q_OBJECT

private slots:
    // The read-only checks share one form; the tests that click build their own.
    void initTestCase();
    // Frees the shared form after the last test.
    void cleanupTestCase();

    void classes_data();
    // Runs once per row of classes_data, always on the shared dialog; the row decides which widget
    // is checked.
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
    // Has no data function, so it runs once; the count 7 is handed to the shared title bar check
    // as it stands.
    void titleBar() { checkTitleBarLayouts(dialog, 7); }

    void dialogSizeAndLocalOnlyWidgets();
    void noRadioCheckedAfterSetup();
    void radioGroupsAreExclusive();
    void setupCallsNoSlotButConnectsThemAll();

private:
    using Built = BuiltForm<FormProbe, Ui::Tunedesk>;
    // Owns the shared dialog and its Ui; dialog and ui point into it and are valid only between
    // initTestCase and cleanupTestCase.
    Built* shared = nullptr;
    FormProbe* dialog = nullptr;
    Ui::Tunedesk* ui = nullptr;
};

void TestNetForm::initTestCase()
{
    // Building the Built runs the form's setup once; every read-only test after this looks at the
    // same widgets.
    shared = new Built;
    dialog = &shared->dialog;
    ui = &shared->ui;
}

void TestNetForm::cleanupTestCase()
{
    // Deleting shared frees dialog and ui with it. Those pointers are left dangling, and no test
    // runs after this.
    delete shared;
}

void TestNetForm::classes_data()
{
    // The title bar and encoder page rows come from shared lists, so they are checked the same way
    // in each form that uses them. Only this dialog's own widgets follow.
    addClassColumns();
    addClassRows(titleBarClasses());
    addClassRows(encoderPageClasses());
    // The top-level object's class is expected to be FormProbe and not a plain dialog, because
    // setupUi ran on the probe. lab_NetMac is checked as a QLineEdit whatever its prefix suggests.
    addClassRows({{"Tunedesk", "FormProbe"},
                  {"gridLayout_8", "QGridLayout"},
                  {"gbx_SelectPage", "QGroupBox"},
                  {"horizontalLayout", "QHBoxLayout"},
                  {"rad_Hdmi", "QRadioButton"},
                  {"rad_Net", "QRadioButton"},
                  {"gridLayout_10", "QGridLayout"},
                  {"lab_NetMac", "QLineEdit"},
                  {"btn_Refresh", "QPushButton"},
                  {"label_21", "QLabel"},
                  {"page_hdmi", "QWidget"},
                  {"verticalLayout_11", "QVBoxLayout"},
                  {"group", "QGroupBox"},
                  {"label_4", "QLabel"},
                  {"label", "QLabel"},
                  {"page_Net", "QWidget"},
                  {"gridLayout_14", "QGridLayout"},
                  {"btn_Set", "QPushButton"},
                  {"tabNetwork", "QTabWidget"},
                  {"TabStreaming", "QWidget"},
                  {"gridLayout_11", "QGridLayout"},
                  {"gStreaming", "QGroupBox"},
                  {"gridLayout_7", "QGridLayout"},
                  {"lin_TarIp", "QLineEdit"},
                  {"label_14", "QLabel"},
                  {"com_SelectRtpUdp", "QComboBox"},
                  {"label_19", "QLabel"},
                  {"label_18", "QLabel"},
                  {"com_OpenCloseTs", "QComboBox"},
                  {"label_17", "QLabel"},
                  {"lin_TarPort", "QLineEdit"},
                  {"TabIpSetting", "QWidget"},
                  {"gridLayout_13", "QGridLayout"},
                  {"gSetting", "QGroupBox"},
                  {"gridLayout_9", "QGridLayout"},
                  {"label_24", "QLabel"},
                  {"label_25", "QLabel"},
                  {"lin_Ip", "QLineEdit"},
                  {"lin_NetMac", "QLineEdit"}});
}

void TestNetForm::properties_data()
{
    addPropertyColumns();
    addPropertyRows(titleBarProperties());
    addPropertyRows(encoderPageProperties());
    // In label_24 the doubled ampersand is how a Qt label shows one literal "&" instead of taking
    // it as a shortcut marker.
    addPropertyRows({
        {"verticalLayout", "spacing", 7},
        {"gbx_SelectPage", "title", QString()},
        {"rad_Hdmi", "text", QString("HDMI")},
        {"rad_Net", "text", QString("Network")},
        {"btn_Refresh", "text", QString("Refresh Devices")},
        {"btn_Refresh", "styleSheet", QString(kGreenButton)},
        {"label_21", "text", QString("LOCAL MAC:")},
        {"lab_NetMac", "text", QString()},
        {"lab_NetMac", "readOnly", true},
        {"group", "title", QString()},
        {"label", "text", QString("Audio Input:")},
        {"label_4", "text", QString("Audio Freq:")},
        {"btn_Set", "text", QString("Apply")},
        {"btn_Set", "styleSheet", QString(kGreenButton)},
        {"gStreaming", "title", QString()},
        {"label_14", "text", QString("Networking Protocol:")},
        {"label_18", "text", QString("Open/Close TS:")},
        {"label_19", "text", QString("Unicast/Multicast IP:")},
        {"label_17", "text", QString("Port:")},
        {"lin_TarIp", "text", QString()},
        {"lin_TarPort", "text", QString()},
        {"gSetting", "title", QString()},
        {"label_24", "text", QString("Local IP&&Server Port:")},
        {"label_25", "text", QString("Local MAC:")},
        {"lin_Ip", "text", QString()},
        {"lin_NetMac", "text", QString()},
    });
}

void TestNetForm::sizePolicies_data()
{
    addPolicyColumns();
    addPolicyRows(titleBarPolicies());
    addPolicyRows(encoderPagePolicies());
    // Two groups follow. The first grows both ways. The second, buttons, combos and line edits,
    // grows only across and keeps a fixed height. label_21 alone keeps the Preferred default.
    QVector<PolicyRow> rows;
    for (const char* name : {"gbx_SelectPage", "group", "page_Net", "label", "label_4", "label_14",
                             "label_17", "label_18", "label_19", "label_24", "label_25"})
        rows.append({name, QSizePolicy::Expanding, QSizePolicy::Expanding});
    for (const char* name : {"btn_Refresh", "btn_Set", "com_SelectRtpUdp", "com_OpenCloseTs",
                             "lin_TarIp", "lin_TarPort", "lin_Ip", "lin_NetMac", "lab_NetMac"})
        rows.append({name, QSizePolicy::Expanding, QSizePolicy::Fixed});
    rows.append({"label_21", QSizePolicy::Preferred, QSizePolicy::Preferred});
    addPolicyRows(rows);
}

void TestNetForm::gridCells_data()
{
    addGridColumns();
    addGridRows(titleBarCells());
    addGridRows(presetCells());
    // Each row gives the widget, its grid, then the row, column, row span and column span.
    // btn_Refresh at 0,0 spans two columns, as tree_Dev does below it. lin_TarIp at row 2 spans
    // two rows, down beside label_19 at row 3.
    addGridRows({
        {"gbx_SelectPage", "gridLayout_8", 1, 0, 1, 1},
        {"widget", "gridLayout_8", 2, 0, 1, 1},
        {"gridLayout_6", "gridLayout_10", 0, 0, 1, 1},
        {"sta_DevWdeget", "gridLayout_10", 0, 1, 1, 1},
        {"btn_Refresh", "gridLayout_6", 0, 0, 1, 2},
        {"tree_Dev", "gridLayout_6", 1, 0, 1, 2},
        {"label_21", "gridLayout_6", 2, 0, 1, 1},
        {"lab_NetMac", "gridLayout_6", 2, 1, 1, 1},
        {"che_Mute", "gridLayout_4", 1, 0, 1, 1},
        {"gro_Mode", "gridLayout_4", 2, 0, 1, 1},
        {"sta_Mode", "gridLayout_4", 3, 0, 1, 1},
        {"label_9", "gridLayout", 0, 0, 1, 1},
        {"com_Hprofile", "gridLayout", 0, 2, 1, 3},
        {"label_10", "gridLayout", 1, 0, 1, 1},
        {"com_Hlevel", "gridLayout", 1, 2, 1, 3},
        {"label_11", "gridLayout", 2, 0, 1, 1},
        {"lin_Wid", "gridLayout", 2, 2, 1, 1},
        {"lab_enico", "gridLayout", 2, 3, 1, 1},
        {"lin_Hig", "gridLayout", 2, 4, 1, 1},
        {"label_12", "gridLayout", 3, 0, 1, 1},
        {"lin_AvBitRte", "gridLayout", 3, 2, 1, 3},
        {"label_16", "gridLayout", 3, 5, 1, 1},
        {"label_13", "gridLayout", 4, 0, 1, 1},
        {"lin_Enco", "gridLayout", 4, 2, 1, 3},
        {"label_15", "gridLayout", 4, 5, 1, 1},
        {"label_2", "gridLayout_3", 1, 0, 1, 1},
        {"lin_InFmt", "gridLayout_3", 1, 1, 1, 4},
        {"label_3", "gridLayout_3", 2, 0, 1, 1},
        {"lin_PgmNa", "gridLayout_3", 2, 1, 1, 1},
        {"lab_PgmNo", "gridLayout_3", 2, 3, 1, 1},
        {"lin_PgmNo", "gridLayout_3", 2, 4, 1, 1},
        {"label_5", "gridLayout_3", 3, 0, 1, 1},
        {"lin_Vpid", "gridLayout_3", 3, 1, 1, 1},
        {"label_6", "gridLayout_3", 3, 3, 1, 1},
        {"lin_Apid", "gridLayout_3", 3, 4, 1, 1},
        {"label_7", "gridLayout_3", 4, 0, 1, 1},
        {"lin_Pcr", "gridLayout_3", 4, 1, 1, 1},
        {"label_8", "gridLayout_3", 4, 3, 1, 1},
        {"lin_Pmt", "gridLayout_3", 4, 4, 1, 1},
        {"label", "gridLayout_3", 5, 0, 1, 1},
        {"com_Aout", "gridLayout_3", 5, 1, 1, 1},
        {"label_4", "gridLayout_3", 5, 3, 1, 1},
        {"com_AFre", "gridLayout_3", 5, 4, 1, 1},
        {"btn_Res", "gridLayout_3", 6, 0, 1, 1},
        {"btn_Run", "gridLayout_3", 6, 4, 1, 1},
        {"tabNetwork", "gridLayout_14", 0, 0, 1, 2},
        {"btn_Set", "gridLayout_14", 1, 1, 1, 1},
        {"gStreaming", "gridLayout_11", 0, 0, 1, 1},
        {"label_14", "gridLayout_7", 0, 0, 1, 1},
        {"com_SelectRtpUdp", "gridLayout_7", 0, 1, 1, 1},
        {"label_18", "gridLayout_7", 1, 0, 1, 1},
        {"com_OpenCloseTs", "gridLayout_7", 1, 1, 1, 1},
        {"lin_TarIp", "gridLayout_7", 2, 1, 2, 1},
        {"label_19", "gridLayout_7", 3, 0, 1, 1},
        {"label_17", "gridLayout_7", 4, 0, 1, 1},
        {"lin_TarPort", "gridLayout_7", 4, 1, 1, 1},
        {"gSetting", "gridLayout_13", 0, 0, 1, 1},
        {"label_24", "gridLayout_9", 1, 0, 1, 1},
        {"lin_Ip", "gridLayout_9", 1, 1, 1, 2},
        {"label_25", "gridLayout_9", 3, 0, 1, 1},
        {"lin_NetMac", "gridLayout_9", 3, 1, 1, 2},
    });
}

void TestNetForm::boxItems_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("items");
    // Items are listed in layout order. A spacer is written as its size hint and its two policies,
    // so a changed spacer size or policy fails the check.
    QTest::newRow("horizontalLayout")
        << "horizontalLayout"
        << QStringList{"sli_H", "rad_Hdmi", "spacer 241x20 Expanding/Minimum", "rad_Net", kHSpacer};
    QTest::newRow("verticalLayout_11") << "verticalLayout_11" << QStringList{"gro_OutFmt", "group"};
    QTest::newRow("horizontalLayout_15") << "horizontalLayout_15" << kModeGroupItems;
    QTest::newRow("verticalLayout_13") << "verticalLayout_13" << QStringList{"lab_Aut"};
}

void TestNetForm::stretches_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<int>>("stretch");
    // One stretch per item, in item order: the five values match the five items that boxItems_data
    // lists for horizontalLayout. The two spacers take 1 and the other three items take 9.
    QTest::newRow("horizontalLayout") << "horizontalLayout"
                                      << "box" << QList<int>{9, 9, 1, 9, 1};
    QTest::newRow("verticalLayout_11") << "verticalLayout_11"
                                       << "box" << QList<int>{5, 0};
    // A row kind reads each grid row's stretch. Row 2 of gridLayout_8, where gridCells_data places
    // widget, alone gets 1, so it takes the spare height.
    QTest::newRow("gridLayout_8") << "gridLayout_8"
                                  << "row" << QList<int>{0, 0, 1};
    QTest::newRow("gridLayout_10") << "gridLayout_10"
                                   << "column" << QList<int>{4, 9};
    // Row 1 holds tree_Dev, so the device list takes the spare height of the device column.
    QTest::newRow("gridLayout_6") << "gridLayout_6"
                                  << "row" << QList<int>{1, 0, 0};
    QTest::newRow("gridLayout_4") << "gridLayout_4"
                                  << "row" << QList<int>{0, 0, 0, 10};
    // All five columns of the encoder grid share the width equally.
    QTest::newRow("gridLayout_3") << "gridLayout_3"
                                  << "column" << QList<int>{1, 1, 1, 1, 1};
    QTest::newRow("gridLayout_14") << "gridLayout_14"
                                   << "column" << QList<int>{4, 1};
    QTest::newRow("gridLayout_7") << "gridLayout_7"
                                  << "column" << QList<int>{1, 2};
    QTest::newRow("gridLayout_9") << "gridLayout_9"
                                  << "column" << QList<int>{1, 1, 1};
}

void TestNetForm::comboItems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("items");
    // The item texts are compared exactly, so any change of wording or spelling in the form fails
    // here.
    QTest::newRow("com_Hprofile") << "com_Hprofile" << QStringList{"Hight Profile", "Main Profile"};
    QTest::newRow("com_Hlevel") << "com_Hlevel" << kLevelItems;
    QTest::newRow("com_Aout") << "com_Aout" << QStringList{"HdmiModule", "AudioModule"};
    QTest::newRow("com_AFre") << "com_AFre" << kFrequencyItems;
    QTest::newRow("com_SelectRtpUdp") << "com_SelectRtpUdp" << QStringList{"UDP", "RTP"};
    QTest::newRow("com_OpenCloseTs") << "com_OpenCloseTs" << QStringList{"Close TS", "Open TS"};
}

void TestNetForm::pages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<int>("current");
    // current is the page shown after setup. sta_Mode starts on its third page, pag_Adv, at index
    // 2, and not the first.
    QTest::newRow("stackedWidget") << "stackedWidget" << QStringList{"page1"} << 0;
    QTest::newRow("sta_DevWdeget") << "sta_DevWdeget" << QStringList{"page_hdmi", "page_Net"} << 0;
    QTest::newRow("sta_Mode") << "sta_Mode" << QStringList{"pag_Ato", "pag_Man", "pag_Adv"} << 2;
    // A tab entry is the page name and its tab label joined by "|". The trailing spaces are part
    // of the label and are compared too.
    QTest::newRow("tabNetwork") << "tabNetwork"
                                << QStringList{"TabStreaming|Streaming     ",
                                               "TabIpSetting|IP Setting    "}
                                << 0;
}

void TestNetForm::dialogSizeAndLocalOnlyWidgets()
{
    // gridLayout_14's items are in insertion order, which differs from grid position: the spacer
    // comes first although btn_Set sits at row 1.
    QCOMPARE(dialog->size(), QSize(1072, 710));
    QCOMPARE(layoutItems(ui->gridLayout_14),
             QStringList({"spacer 580x20 Expanding/Minimum", "btn_Set", "tabNetwork"}));
    QCOMPARE(layoutItems(ui->gridLayout_9),
             QStringList({"label_24", "label_25", "lin_Ip", "lin_NetMac", kVSpacer}));
    // Each name must be absent from the whole widget tree; findChild searches recursively, so a
    // widget at any depth fails the check.
    for (const char* name : {"lin_Sn", "widget_2", "lab_AFreq", "lab_AFrom", "grpBox", "page"})
        QVERIFY2(!dialog->findChild<QObject*>(name), name);
}

void TestNetForm::noRadioCheckedAfterSetup()
{
    // Every radio button in the tree must start unchecked. This holds only because no test clicks
    // on the shared form.
    for (QRadioButton* radio : dialog->findChildren<QRadioButton*>())
        QVERIFY2(!radio->isChecked(), qPrintable(radio->objectName()));
}

void TestNetForm::radioGroupsAreExclusive()
{
    // A fresh form, so the clicks made while checking exclusivity leave the shared form's radio
    // states untouched.
    Built fresh;
    // Three groups, each expected to allow one checked button at a time: the page selector, the
    // mode radios and the shared preset radios.
    checkRadioGroups(&fresh.dialog,
                     {{"rad_Hdmi", "rad_Net"}, {"rad_Aut", "rad_Man", "rad_Adv"}, kPresetRadios});
}

void TestNetForm::setupCallsNoSlotButConnectsThemAll()
{
    Built fresh;
    // The ten names are exactly FormProbe's ten slots. The lambda fires each connected signal
    // once, so each slot's count can be checked against one call.
    checkSlotsByName(&fresh.dialog,
                     {"on_btn_Run_clicked", "on_btn_Set_clicked", "on_btn_Res_clicked",
                      "on_btn_Refresh_clicked", "on_sli_H_valueChanged", "on_btnMenu_Min_clicked",
                      "on_btnMenu_Max_clicked", "on_btnMenu_Close_clicked",
                      "on_tabNetwork_currentChanged", "on_com_Aout_currentIndexChanged"},
                     [&fresh] {
                         // A click emits clicked, which reaches the matching on_<button>_clicked
                         // slot once per button.
                         for (QPushButton* button :
                              {fresh.ui.btn_Run, fresh.ui.btn_Set, fresh.ui.btn_Res,
                               fresh.ui.btn_Refresh, fresh.ui.btnMenu_Min, fresh.ui.btnMenu_Max,
                               fresh.ui.btnMenu_Close})
                             button->click();
                         // setValue emits valueChanged only when the value actually changes, so 10
                         // must differ from the slider's value after setup.
                         fresh.ui.sli_H->setValue(10);
                         // pages_data expects tab 0 after setup, so index 1 is a real change and
                         // emits currentChanged.
                         fresh.ui.tabNetwork->setCurrentIndex(1);
                         // Moving from index 0, the first item, to 1 changes the index and so
                         // emits currentIndexChanged.
                         fresh.ui.com_Aout->setCurrentIndex(1);
                     });
}

// The test uses widgets, so QTEST_MAIN creates a QApplication before it runs the slots in their
// declared order.
QTEST_MAIN(TestNetForm)
#include "tst_netform.moc"
