// The compiled-in resources that both programs share, and the application set-up that reads
// them: the style sheet's format and rules, the images at their sizes, the icon with its ten
// sizes, the icon font, and the palette, sheet, font, style and icon that prepareApplication
// gives the application.

#include "localtool/window/applicationsetup.h"
#include "localtool/window/shellresources.h"

#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStyle>
#include <QTextCodec>
#include <QtTest>

namespace
{
// Returns the whole content of a file or resource path, or an empty array when it cannot be
// opened. Callers therefore test isEmpty or image validity rather than an error code, so a
// resource that fails to open makes those checks fail.
QByteArray readResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QFile::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Resource path of the skin style sheet. Every sheet test reads it through readResource, and
// prepareSetsSkinFontStyleAndIcon compares it with the application's sheet text.
const char kSheet[] = ":/qss/psblack.css";

// A bare widget that counts the mouse presses delivered to it. prepareInstallsDragFilter uses it
// to tell whether an application-wide event filter took a press before the widget saw it.
class PressCounter : public QWidget
{
public:
    // Starts at zero for each instance and rises by one for each press that reaches
    // mousePressEvent.
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};
} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any test slot, so the compiled-in resources named by the paths below are
    // registered before the first of them is opened.
    void initTestCase() { initShellResources(); }

    void styleSheetIsSevenBitCrLfText();
    void styleSheetRules_data();
    void styleSheetRules();
    void styleSheetImagesExist();
    void images_data();
    void images();
    void iconHoldsTenSizes();
    void iconFontIsFontAwesome();

    void prepareSetsSkinFontStyleAndIcon_data();
    void prepareSetsSkinFontStyleAndIcon();
    void prepareInstallsDragFilter();
};

// Checks the raw bytes of the sheet: a fixed first line, the palette colour at a fixed offset,
// only bytes from 1 to 0x7F, every line break a CR LF pair, a trailing CR LF, and then the counts
// of rules and colour comments.
void TestResources::styleSheetIsSevenBitCrLfText()
{
    const QByteArray sheet = readResource(kSheet);
    QVERIFY(!sheet.isEmpty());
    QVERIFY(sheet.startsWith("QPalette{background:#444444;}*{outline:0px;color:#DCDCDC;}\r\n"));
    // Offset 20 is just past "QPalette{" (9 characters) and "background:" (11 characters), so
    // these seven bytes are the colour of the first rule.
    QCOMPARE(sheet.mid(20, 7), QByteArray("#444444"));
    for (int i = 0; i < sheet.size(); ++i) {
        const auto c = static_cast<unsigned char>(sheet[i]);
        // A zero byte or any byte at or above 0x80 fails, and the message names its index.
        QVERIFY2(c >= 1 && c < 0x80, qPrintable(QString("byte %1").arg(i)));
        // An LF at index 0 or after anything but CR fails; with the CR check below, CR and LF may
        // only appear as a pair.
        if (c == '\n')
            QVERIFY2(i > 0 && sheet[i - 1] == '\r', qPrintable(QString("LF at %1").arg(i)));
        // A CR at the very end, or one followed by anything but LF, fails.
        if (c == '\r')
            QVERIFY2(i + 1 < sheet.size() && sheet[i + 1] == '\n', qPrintable(QString(i)));
    }
    QVERIFY(sheet.endsWith("\r\n"));

    // 118 rules, then the eight colours of the skin in closing comments.
    QString text = QString::fromLatin1(sheet);
    text.remove(QRegularExpression("/\\*[^*]*\\*/"));
    // 118 opening and 118 closing braces, one pair per rule.
    QCOMPARE(text.count('{'), 118);
    QCOMPARE(text.count('}'), 118);
    // The colours are searched in the raw bytes, because the comments were removed only from the
    // text copy.
    for (const char* colour :
         {"TextColor:#DCDCDC", "PanelColor:#444444", "BorderColor:#242424",
          "NormalColorStart:#484848", "NormalColorEnd:#383838", "DarkColorStart:#646464",
          "DarkColorEnd:#525252", "HighColor:#00BB9E"})
        QVERIFY2(sheet.contains(QByteArray("/*") + colour + "*/"), colour);
}

// Each row gives a selector and the declarations its rule must hold, written without spaces as the
// sheet stores them. The two gradients use the NormalColorStart/End pair (#484848 to #383838) and
// the DarkColorStart/End pair (#646464 to #525252) named in the sheet's colour comments.
void TestResources::styleSheetRules_data()
{
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QStringList>("declarations");
    const QString normal = "qlineargradient(spread:pad,x1:0,y1:0,x2:0,y2:1,stop:0 #484848,"
                           "stop:1 #383838)";
    const QString dark = "qlineargradient(spread:pad,x1:0,y1:0,x2:0,y2:1,stop:0 #646464,"
                         "stop:1 #525252)";
    QTest::newRow("form true") << "QWidget[form=\"true\"]"
                               << QStringList{"border:1px solid #242424", "border-radius:0px"};
    QTest::newRow("form title") << "QWidget[form=\"title\"]"
                                << QStringList{"border-style:none", "border-radius:0px",
                                               "padding:5px", "color:#DCDCDC",
                                               "background:" + normal};
    QTest::newRow("title labels") << "QWidget[form=\"title\"] QLabel"
                                  << QStringList{"background:none", "border-style:none"};
    QTest::newRow("top nav") << "QWidget[nav=\"top\"] QAbstractButton"
                             << QStringList{"background:" + normal};
    QTest::newRow("top nav checked")
        << "QWidget[nav=\"top\"] QAbstractButton:checked"
        << QStringList{"border-width:0px 0px 2px 0px", "padding:4px 4px 2px 4px",
                       "border-color:#00BB9E", "background:" + dark};
    QTest::newRow("menu buttons") << "QPushButton#btnMenu_Close"
                                  << QStringList{"border-radius:3px", "padding:3px", "margin:0px",
                                                 "background:none", "border-style:none"};
    QTest::newRow("min hover") << "QPushButton#btnMenu_Min:hover"
                               << QStringList{"color:#FFFFFF", "margin:1px 1px 2px 1px",
                                              "background-color:rgba(51,127,209,230)"};
    QTest::newRow("max hover") << "QPushButton#btnMenu_Max:hover"
                               << QStringList{"background-color:rgba(51,127,209,230)"};
    QTest::newRow("close hover") << "QPushButton#btnMenu_Close:hover"
                                 << QStringList{"color:#FFFFFF", "margin:1px 1px 2px 1px",
                                                "background-color:rgba(238,0,0,128)"};
    QTest::newRow("line edit") << "QLineEdit" << QStringList{"border:1px solid #242424",
                                                             "border-radius:3px",
                                                             "padding:2px",
                                                             "background:#444444",
                                                             "selection-background-color:#484848",
                                                             "selection-color:#DCDCDC"};
    QTest::newRow("group box") << ".QGroupBox"
                               << QStringList{"border:1px solid #242424", "border-radius:5px",
                                              "margin-top:3ex"};
    QTest::newRow("group title") << ".QGroupBox::title" << QStringList{"left:10px"};
    QTest::newRow("push button") << ".QPushButton"
                                 << QStringList{"border:1px solid #242424", "border-radius:5px",
                                                "padding:5px", "min-height:15px",
                                                "background:" + normal};
    QTest::newRow("push hover") << ".QPushButton:hover" << QStringList{"background:" + dark};
    QTest::newRow("radio indicator")
        << "QRadioButton::indicator" << QStringList{"width:15px", "height:15px"};
    QTest::newRow("check indicator")
        << "QCheckBox::indicator" << QStringList{"width:13px", "height:13px"};
    QTest::newRow("branch closed")
        << "QTreeView::branch:closed:has-children"
        << QStringList{"margin:4px", "border-image:url(:/qss/psblack/branch_open.png)"};
    QTest::newRow("branch open") << "QTreeView::branch:open:has-children"
                                 << QStringList{"margin:4px",
                                                "border-image:url(:/qss/psblack/branch_close.png)"};
    QTest::newRow("combo arrow") << "QComboBox::down-arrow"
                                 << QStringList{"image:url(:/qss/psblack/add_bottom.png)"};
    QTest::newRow("selected item")
        << "QTreeView::item:selected" << QStringList{"background:" + normal};
    QTest::newRow("hovered item") << "QTreeView::item:hover" << QStringList{"background:" + dark};
    QTest::newRow("header") << "QHeaderView::section" << QStringList{"background:" + dark};
    QTest::newRow("tab") << "QTabBar::tab" << QStringList{"background:" + dark};
    QTest::newRow("tab selected") << "QTabBar::tab:selected"
                                  << QStringList{"border-color:#00BB9E", "background:" + normal};
    QTest::newRow("progress") << "QProgressBar"
                              << QStringList{"min-height:10px", "border-radius:5px"};
    QTest::newRow("progress chunk")
        << "QProgressBar:chunk" << QStringList{"background-color:#242424"};
    QTest::newRow("slider groove") << "QSlider::groove:horizontal" << QStringList{"height:8px"};
    QTest::newRow("slider handle")
        << "QSlider::handle:horizontal" << QStringList{"width:13px", "border-radius:6px"};
    QTest::newRow("scroll bar") << "QScrollBar:vertical" << QStringList{"max-width:12px"};
    QTest::newRow("scroll handle")
        << "QScrollBar::handle:vertical" << QStringList{"background:#242424", "min-height:50px"};
    QTest::newRow("scroll handle hover")
        << "QScrollBar::handle:vertical:hover" << QStringList{"background:#00BB9E"};
    QTest::newRow("disabled") << "QWidget:disabled"
                              << QStringList{"background:#444444", "border-color:#484848",
                                             "color:#242424"};
    // These rows give no declarations, so they only need a rule whose selector starts with the
    // given text. For example, QWidget[form="bottom"] is also met by a selector
    // QWidget[form="bottom"] QLabel.
    for (const char* property :
         {"form=\"bottom\"", "nav=\"left\"", "video=\"true\"", "model=\"true\""})
        QTest::newRow(property) << QString("QWidget[%1]").arg(property) << QStringList();
}

// The rule whose selector list holds `selector` carries each of the declarations.
void TestResources::styleSheetRules()
{
    QFETCH(QString, selector);
    QFETCH(QStringList, declarations);
    const QString text = QString::fromLatin1(readResource(kSheet));
    // Group 1 is a selector list that runs up to a '{' without crossing a line break or another
    // brace, and group 2 is the body up to the next '}'.
    const QRegularExpression rule("([^{}\\r\\n]+)\\{([^}]*)\\}");
    bool found = false;
    // The loop stops at the first rule whose selector list matches, so later rules with the same
    // selector are not checked.
    for (auto it = rule.globalMatch(text); it.hasNext() && !found;) {
        const QRegularExpressionMatch m = it.next();
        const QStringList selectors = m.captured(1).split(',');
        bool matches = false;
        for (const QString& s : selectors)
            matches = matches || s.trimmed() == selector ||
                      (declarations.isEmpty() && s.trimmed().startsWith(selector));
        if (!matches)
            continue;
        found = true;
        // Declarations are compared as whole strings between semicolons, with no trimming. For
        // example, "border-radius:0px" would not match "border-radius: 0px".
        const QStringList body = m.captured(2).split(';', Qt::SkipEmptyParts);
        for (const QString& declaration : declarations)
            QVERIFY2(body.contains(declaration), qPrintable(declaration));
    }
    // Fails with the selector in the message when no rule matched it.
    QVERIFY2(found, qPrintable(selector));
}

// Every url(...) in the sheet must load as an image. At least 16 must be found, so a pattern that
// matched nothing could not pass.
void TestResources::styleSheetImagesExist()
{
    const QString text = QString::fromLatin1(readResource(kSheet));
    const QRegularExpression url("url\\(([^)]*)\\)");
    int count = 0;
    // The loop increment raises count once per match.
    for (auto it = url.globalMatch(text); it.hasNext(); ++count) {
        const QString path = it.next().captured(1);
        // Paths are used exactly as the sheet writes them, for example
        // :/qss/psblack/add_bottom.png, so each must be a loadable path as written.
        QVERIFY2(!QImage(path).isNull(), qPrintable(path));
    }
    QVERIFY(count >= 16);
}

// Exact pixel sizes; the sixteen skin images added in the loop are all 20 by 20.
void TestResources::images_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::newRow("logo") << ":/qss/psblack/uilogo/logo.png" << QSize(321, 80);
    QTest::newRow("pci") << ":/image/pci.png" << QSize(32, 32);
    QTest::newRow("chun") << ":/qss/psblack/chun.png" << QSize(52, 52);
    QTest::newRow("ch") << ":/qss/psblack/ch.png" << QSize(52, 52);
    for (const char* name :
         {"radiobutton_unchecked", "radiobutton_unchecked_disable", "radiobutton_checked",
          "radiobutton_checked_disable", "checkbox_unchecked", "checkbox_unchecked_disable",
          "checkbox_checked", "checkbox_checked_disable", "checkbox_parcial",
          "checkbox_parcial_disable", "add_top", "add_bottom", "branch_open", "branch_close",
          "calendar_prevmonth", "calendar_nextmonth"})
        QTest::newRow(name) << QString(":/qss/psblack/%1.png").arg(name) << QSize(20, 20);
}

void TestResources::images()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    // Comparing QSize checks width and height together.
    QCOMPARE(image.size(), size);
}

// The .ico file must hold ten frames, each square, 32 bits deep and with alpha, whose sides are
// exactly the ten listed values. Sorting in descending order makes the comparison independent of
// the order of the frames in the file.
void TestResources::iconHoldsTenSizes()
{
    QImageReader reader(":/image/vek.ico");
    QCOMPARE(reader.imageCount(), 10);
    QList<int> sides;
    for (int i = 0; i < reader.imageCount(); ++i) {
        // Selects frame i explicitly before each read instead of relying on read to advance.
        QVERIFY(reader.jumpToImage(i));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(image.width(), image.height());
        QVERIFY(image.hasAlphaChannel());
        QCOMPARE(image.depth(), 32);
        sides << image.width();
    }
    std::sort(sides.begin(), sides.end(), std::greater<int>());
    QCOMPARE(sides, (QList<int>{256, 128, 96, 80, 72, 64, 48, 32, 24, 16}));
}

// The font resource must have an exact byte size and register as exactly one family named
// FontAwesome.
void TestResources::iconFontIsFontAwesome()
{
    QCOMPARE(readResource(":/image/fontawesome-webfont.ttf").size(), 165548);
    const int id = QFontDatabase::addApplicationFont(":/image/fontawesome-webfont.ttf");
    QCOMPARE(QFontDatabase::applicationFontFamilies(id), QStringList{"FontAwesome"});
}

// Both programs call prepareApplication, each with its own icon name and point size. Both rows
// must yield the same palette, sheet, codec and icon.
void TestResources::prepareSetsSkinFontStyleAndIcon_data()
{
    QTest::addColumn<QString>("iconName");
    QTest::addColumn<int>("pointSize");
    QTest::newRow("local") << "VEKLocalConfigurationTool" << 10;
    QTest::newRow("network") << "VEKNetConfigurationTool" << 9;
}

void TestResources::prepareSetsSkinFontStyleAndIcon()
{
    QFETCH(QString, iconName);
    QFETCH(int, pointSize);
    // Clears the sheet first, so the comparison below shows that prepareApplication set it in this
    // row and not in an earlier one.
    qApp->setStyleSheet(QString());
    prepareApplication(*qApp, iconName, pointSize);

    // Both palette roles take the panel colour #444444, the same value as the sheet's first rule.
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor("#444444"));
    QCOMPARE(QApplication::palette().color(QPalette::Button), QColor("#444444"));
    QCOMPARE(qApp->styleSheet(), QString::fromLatin1(readResource(kSheet)));
    QCOMPARE(QApplication::font().family(), QString("Microsoft Yahei"));
    QCOMPARE(QApplication::font().pointSize(), pointSize);
    QCOMPARE(QApplication::font().weight(), int(QFont::Normal));
    QVERIFY(!QApplication::font().italic());
    // prepareApplication also makes UTF-8 the locale codec.
    QCOMPARE(QTextCodec::codecForLocale()->name(), QByteArray("UTF-8"));
    // No icon theme here, so the compiled-in icon shows.
    const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
    // Ten sizes from 16 to 256, the same count as the frames checked in iconHoldsTenSizes.
    QVERIFY(sizes.contains(QSize(16, 16)));
    QVERIFY(sizes.contains(QSize(256, 256)));
    QCOMPARE(sizes.size(), 10);
}

// The filter that prepareApplication installs takes left presses only on widgets whose canMove
// property is true. A widget without the property still receives its press.
void TestResources::prepareInstallsDragFilter()
{
    prepareApplication(*qApp, "VEKLocalConfigurationTool", 10);
    PressCounter window;
    window.setProperty("canMove", true);
    PressCounter other; // takes no part
    const QPointF point(5, 5);
    // Both widgets get the same press and release at (5, 5). sendEvent passes each event through
    // the application's event filters before delivering it.
    for (PressCounter* target : {&window, &other}) {
        QMouseEvent press(QEvent::MouseButtonPress, point, point, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, point, point, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }
    // The filter consumes the press on a draggable window before the widget sees it.
    QCOMPARE(window.presses, 0);
    QCOMPARE(other.presses, 1);
}

// Creates the application that the slots reach through qApp, then runs the private slots in order.
QTEST_MAIN(TestResources)
#include "tst_resources.moc"
