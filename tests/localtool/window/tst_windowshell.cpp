// The window shell on the local tool's main dialog: the set-up after the form (properties,
// flags, logo, glyphs, title font, the dialog's style rules), dragging by the application
// filter, maximise and restore by button and title double-click, the font slider, and the
// two singletons.

#include "localtool/window/appinit.h"
#include "localtool/window/applicationsetup.h"
#include "localtool/window/iconhelper.h"
#include "localtool/window/shellresources.h"
#include "localtool/window/tunedesk.h"
#include "tests/support/formcheck.h"
#include "tests/support/testwait.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTreeWidget>
#include <QtTest>

namespace
{
// The dialog's own rules after the shell's set-up, joined without separator.
const char kDialogRules[] =
    "QComboBox::drop-down,QDateEdit::drop-down,QTimeEdit::drop-down,QDateTimeEdit::drop-down{"
    "width:20px;}"
    "QComboBox::down-arrow,QDateEdit[calendarPopup=\"true\"]::down-arrow,"
    "QTimeEdit[calendarPopup=\"true\"]::down-arrow,"
    "QDateTimeEdit[calendarPopup=\"true\"]::down-arrow{width:10px;height:10px;right:2px;}"
    "QRadioButton::indicator{width:15px;height:15px;}"
    "QCheckBox::indicator,QGroupBox::indicator,QTreeWidget::indicator,QListWidget::indicator{"
    "width:13px;height:13px;}"
    "QScrollBar:horizontal{min-height:12px;border-radius:6px;}"
    "QScrollBar::handle:horizontal{border-radius:6px;}"
    "QScrollBar:vertical{min-width:12px;border-radius:6px;}"
    "QScrollBar::handle:vertical{border-radius:6px;}"
    "QWidget#widget_top>QToolButton:pressed,QWidget#widget_top>QToolButton:hover,"
    "QWidget#widget_top>QToolButton:checked,QWidget#widget_top>QLabel:hover{"
    "border-width:0px 0px 3px 0px;}"
    "QWidget#widgetleft>QPushButton:checked,QWidget#widgetleft>QToolButton:checked,"
    "QWidget#widgetleft>QPushButton:pressed,QWidget#widgetleft>QToolButton:pressed{"
    "border-width:0px 0px 0px 3px;}";

// Builds the local position from screenPos minus the widget's current global origin, so callers
// give positions in screen coordinates as the drag filter sees them. For example, with the origin
// at (40, 30), a press at screen (300, 200) arrives at local (260, 170).
void sendMouse(QWidget* target, QEvent::Type type, QPointF screenPos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    const QPointF local = screenPos - QPointF(target->mapToGlobal(QPoint(0, 0)));
    QMouseEvent event(type, local, screenPos, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}
} // namespace

class TestWindowShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void setupMarksWindowForSkinAndDrag();
    void titleBarGlyphsLogoAndFont();
    void dialogStyleRules();

    void dragFollowsLeftButtonOnly_data();
    void dragFollowsLeftButtonOnly();
    void releaseEndsDrag();
    void noDragWhileMaximized();
    void titleDoubleClicksRestoreGeometry();
    void maximizeButtonAndTitleShareState();

    void sliderSetsFontTitleAndTreeIcons_data();
    void sliderSetsFontTitleAndTreeIcons();

    void singletons();
    void iconHelperSetsGlyphAndSize();

private:
    // Looks up a named child of the dialog and ends the whole run with qFatal if it is missing,
    // since every later step would use the pointer.
    template <class T> T* child(const char* name)
    {
        T* found = dialog->findChild<T*>(name);
        if (!found)
            qFatal("no %s", name);
        return found;
    }
    // The primary screen's available area, as far as the dialog's minimum size allows (the
    // offscreen screen is smaller than the form).
    QRect maximized() const
    {
        // The available area grows to at least the minimum size, keeping its top-left corner. For
        // example, an 800 by 600 area with a 1000 by 700 minimum gives 1000 by 700 at that corner.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        return QRect(area.topLeft(), area.size().expandedTo(dialog->minimumSize()));
    }

    // Created in init and deleted in cleanup for each test slot.
    Tunedesk* dialog = nullptr;
};

void TestWindowShell::initTestCase()
{
    initShellResources();
    prepareApplication(*qApp, "VEKLocalConfigurationTool", 10);
}

void TestWindowShell::init()
{
    dialog = new Tunedesk;
    // A known start position, so drag tests can compare pos() with start plus the expected shift.
    dialog->move(40, 30);
    dialog->show();
    // Waits until the window is exposed, so geometry and mapToGlobal are settled before events are
    // sent.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
}

void TestWindowShell::cleanup()
{
    // The maximised state is one per process: leave it restored for the next dialog.
    if (!dialog->property("canMove").toBool())
        child<QPushButton>("btnMenu_Max")->click();
    // Deleted after any restore above, so the next init builds a fresh dialog in the restored
    // state.
    delete dialog;
}

void TestWindowShell::setupMarksWindowForSkinAndDrag()
{
    // form true is the property the sheet's QWidget[form="true"] rule selects, and canMove lets
    // the application filter drag the dialog.
    QCOMPARE(dialog->property("form"), QVariant(true));
    QCOMPARE(dialog->property("canMove"), QVariant(true));
    QCOMPARE(child<QWidget>("widgetTitle")->property("form"), QVariant("title"));
    QCOMPARE(child<QWidget>("widgetTop")->property("nav"), QVariant("top"));
    const Qt::WindowFlags flags = dialog->windowFlags();
    // The flag bits under the mask must equal the fixed value exactly, so adding or dropping any
    // flag in that range fails.
    QCOMPARE(int(flags & 0xFFFF00), 0xE800);
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(dialog->isWindow());
}

void TestWindowShell::titleBarGlyphsLogoAndFont()
{
    // One entry per widget: its object name, the single character it must show, and the point size
    // of its glyph font.
    struct Glyph {
        const char* name;
        ushort codePoint;
        int pointSize;
    };
    for (const Glyph& g : {Glyph{"btnMenu_Min", 0xF068, 9}, Glyph{"btnMenu_Max", 0xF067, 9},
                           Glyph{"btnMenu_Close", 0xF00D, 9}, Glyph{"lab_enico", 0xF069, 30}}) {
        QWidget* widget = child<QWidget>(g.name);
        // Reads the text through the property, so labels and buttons are handled alike.
        const QString text = widget->property("text").toString();
        QCOMPARE(text, QString(QChar(g.codePoint)));
        QCOMPARE(widget->font().family(), QString("FontAwesome"));
        QCOMPARE(widget->font().pointSize(), g.pointSize);
    }
    auto* labIco = child<QLabel>("labIco");
    // The logo label's pixmap has the size that images expects of logo.png.
    QCOMPARE(labIco->pixmap(Qt::ReturnByValue).size(), QSize(321, 80));
    auto* labTitle = child<QLabel>("labTitle");
    QCOMPARE(labTitle->font().family(), QString("Microsoft Yahei"));
    QCOMPARE(labTitle->font().pointSize(), 20);
    // The window title must equal the title label's text.
    QCOMPARE(dialog->windowTitle(), labTitle->text());
}

void TestWindowShell::dialogStyleRules()
{
    // An exact comparison, so any change of order, spacing or separator in the dialog's rules
    // fails.
    QCOMPARE(dialog->styleSheet(), QString(kDialogRules));
}

void TestWindowShell::dragFollowsLeftButtonOnly_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QPointF>("press");
    QTest::addColumn<QPointF>("move");
    QTest::addColumn<QPoint>("shift");
    // Rows give the button, the press and move positions on screen, and the expected change of
    // pos(); only the left button moves the dialog. In the halves row, -10.5 and -20.5 round to
    // -11 and -21, and 39.5 and 29.5 round to 40 and 30, so the shift is (40 + 11, 30 + 21) = (51,
    // 51).
    QTest::newRow("left") << int(Qt::LeftButton) << QPointF(300, 200) << QPointF(350, 230)
                          << QPoint(50, 30);
    // Screen positions are rounded to whole pixels, halves away from zero.
    QTest::newRow("left, halves") << int(Qt::LeftButton) << QPointF(-10.5, -20.5)
                                  << QPointF(39.5, 29.5) << QPoint(51, 51);
    QTest::newRow("right") << int(Qt::RightButton) << QPointF(300, 200) << QPointF(350, 230)
                           << QPoint(0, 0);
    QTest::newRow("middle") << int(Qt::MiddleButton) << QPointF(300, 200) << QPointF(350, 230)
                            << QPoint(0, 0);
}

void TestWindowShell::dragFollowsLeftButtonOnly()
{
    QFETCH(int, button);
    QFETCH(QPointF, press);
    QFETCH(QPointF, move);
    QFETCH(QPoint, shift);
    const auto b = Qt::MouseButton(button);
    const QPoint start = dialog->pos();
    // The press carries the button both as the cause and in the held set; the move has no causing
    // button but keeps it held.
    sendMouse(dialog, QEvent::MouseButtonPress, press, b, b);
    sendMouse(dialog, QEvent::MouseMove, move, Qt::NoButton, b);
    // Polls for up to kTestWaitMs, because a move of the top-level window may take effect later.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->pos(), start + shift, kTestWaitMs);
    // Releases the button so no drag stays active into the next row.
    sendMouse(dialog, QEvent::MouseButtonRelease, move, b, Qt::NoButton);
}

// After a release, a move whose held set still reports the left button does not drag, so the drag
// is ended by the release event itself.
void TestWindowShell::releaseEndsDrag()
{
    const QPoint start = dialog->pos();
    sendMouse(dialog, QEvent::MouseButtonPress, {300, 200}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(dialog, QEvent::MouseButtonRelease, {300, 200}, Qt::LeftButton, Qt::NoButton);
    sendMouse(dialog, QEvent::MouseMove, {340, 260}, Qt::NoButton, Qt::LeftButton);
    QCOMPARE(dialog->pos(), start);

    // A move without a held button does not drag either.
    sendMouse(dialog, QEvent::MouseButtonPress, {300, 200}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(dialog, QEvent::MouseMove, {340, 260}, Qt::NoButton, Qt::NoButton);
    QCOMPARE(dialog->pos(), start);
    sendMouse(dialog, QEvent::MouseButtonRelease, {340, 260}, Qt::LeftButton, Qt::NoButton);
}

void TestWindowShell::noDragWhileMaximized()
{
    auto* max = child<QPushButton>("btnMenu_Max");
    QTest::mouseClick(max, Qt::LeftButton);
    // Maximising clears canMove, which is what stops the filter from dragging; cleanup reads the
    // same property to decide whether to restore.
    QCOMPARE(dialog->property("canMove"), QVariant(false));
    QTRY_COMPARE_WITH_TIMEOUT(dialog->geometry(), maximized(), kTestWaitMs);
    const QPoint maximizedPos = dialog->pos();
    sendMouse(dialog, QEvent::MouseButtonPress, {300, 200}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(dialog, QEvent::MouseMove, {350, 230}, Qt::NoButton, Qt::LeftButton);
    sendMouse(dialog, QEvent::MouseButtonRelease, {350, 230}, Qt::LeftButton, Qt::NoButton);
    // The press, move and release leave the maximised window where it is.
    QCOMPARE(dialog->pos(), maximizedPos);

    // A second click restores the window and sets canMove again, after which the same drag moves
    // the dialog by (50, 30).
    QTest::mouseClick(max, Qt::LeftButton);
    QCOMPARE(dialog->property("canMove"), QVariant(true));
    const QPoint restoredPos = dialog->pos();
    sendMouse(dialog, QEvent::MouseButtonPress, {300, 200}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(dialog, QEvent::MouseMove, {350, 230}, Qt::NoButton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->pos(), restoredPos + QPoint(50, 30), kTestWaitMs);
    sendMouse(dialog, QEvent::MouseButtonRelease, {350, 230}, Qt::LeftButton, Qt::NoButton);
}

// A double-click on the title at (400, 10) maximises the window, and a second one returns it to
// exactly the earlier geometry.
void TestWindowShell::titleDoubleClicksRestoreGeometry()
{
    auto* title = child<QWidget>("widgetTitle");
    const QRect before = dialog->geometry();
    QTest::mouseDClick(title, Qt::LeftButton, Qt::NoModifier, QPoint(400, 10));
    QTRY_COMPARE_WITH_TIMEOUT(dialog->geometry(), maximized(), kTestWaitMs);
    QCOMPARE(dialog->property("canMove"), QVariant(false));
    QTest::mouseDClick(title, Qt::LeftButton, Qt::NoModifier, QPoint(400, 10));
    QTRY_COMPARE_WITH_TIMEOUT(dialog->geometry(), before, kTestWaitMs);
    QCOMPARE(dialog->property("canMove"), QVariant(true));
}

// The button and the title double-click toggle one shared state: the button maximises and the
// double-click then restores.
void TestWindowShell::maximizeButtonAndTitleShareState()
{
    const QRect before = dialog->geometry();
    QTest::mouseClick(child<QPushButton>("btnMenu_Max"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->geometry(), maximized(), kTestWaitMs);
    // The double-click now restores, as the button would.
    QTest::mouseDClick(child<QWidget>("widgetTitle"), Qt::LeftButton, Qt::NoModifier,
                       QPoint(400, 10));
    QTRY_COMPARE_WITH_TIMEOUT(dialog->geometry(), before, kTestWaitMs);
    QCOMPARE(dialog->property("canMove"), QVariant(true));
}

void TestWindowShell::sliderSetsFontTitleAndTreeIcons_data()
{
    QTest::addColumn<int>("value");
    QTest::newRow("minimum") << 6;
    QTest::newRow("14") << 14;
    QTest::newRow("maximum") << 72;
}

void TestWindowShell::sliderSetsFontTitleAndTreeIcons()
{
    QFETCH(int, value);
    const QSize size = dialog->size();
    auto* slider = child<QSlider>("sli_H");
    // Changing the slider must print a debug message that is exactly the value in decimal; the
    // test fails if that message never comes.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QString::number(value)));
    slider->setValue(value);
    // Only the font rule is left of the dialog's own rules.
    QCOMPARE(dialog->styleSheet(), QString("font:%1pt;").arg(value));
    // The title's point size is not checked: the dialog's font rule takes precedence over the
    // label's own font, as style-sheet fonts do in Qt.
    QCOMPARE(child<QLabel>("labTitle")->font().family(), QString("Microsoft Yahei"));
    // The tree's icons are the value plus 10 on each side; for example, 14 gives 24 by 24.
    QCOMPARE(child<QTreeWidget>("tree_Dev")->iconSize(), QSize(value + 10, value + 10));
    // Changing the font does not resize the dialog.
    QCOMPARE(dialog->size(), size);
}

// Each Instance call returns the same object. AppInit has no parent, while IconHelper is parented
// to the application.
void TestWindowShell::singletons()
{
    AppInit* appInit = AppInit::Instance();
    QCOMPARE(AppInit::Instance(), appInit);
    QCOMPARE(appInit->parent(), nullptr);
    QCOMPARE(QString(appInit->metaObject()->className()), QString("AppInit"));
    IconHelper* icons = IconHelper::Instance();
    QCOMPARE(IconHelper::Instance(), icons);
    QCOMPARE(icons->parent(), qApp);
    QCOMPARE(QString(icons->metaObject()->className()), QString("IconHelper"));
}

void TestWindowShell::iconHelperSetsGlyphAndSize()
{
    QLabel label("text");
    QPushButton button("text");
    // setIcon replaces the widget's text with the glyph and sets the font's point size; the button
    // check also shows the font family becomes FontAwesome.
    IconHelper::Instance()->setIcon(&label, QChar(0xF069), 30);
    IconHelper::Instance()->setIcon(&button, QChar(0xF00D), 12);
    QCOMPARE(label.text(), QString(QChar(0xF069)));
    QCOMPARE(label.font().pointSize(), 30);
    QCOMPARE(button.text(), QString(QChar(0xF00D)));
    QCOMPARE(button.font().pointSize(), 12);
    QCOMPARE(button.font().family(), QString("FontAwesome"));
}

QTEST_MAIN(TestWindowShell)
#include "tst_windowshell.moc"
