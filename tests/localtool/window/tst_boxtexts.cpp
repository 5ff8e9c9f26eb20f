// The titles and texts of the encoder page's boxes, which both dialogs show, and of the local
// dialog's capture refusals, each against its exact value: the other tests take them from the
// constants, so a changed text fails here alone.

#include "localtool/window/capturetext.h"
#include "localtool/window/dialogboxes.h"
#include "localtool/window/encoderpage.h"

#include <QtTest>

namespace
{
// Trailing padding for the expected texts: blanks(4) is four spaces, so a constant that must end
// in four spaces fails its row if one is trimmed or added.
QString blanks(int count)
{
    return QString(count, ' ');
}
} // namespace

// A data-driven test: exactText_data gives one named row per constant, holding the constant's
// value and the literal it must equal, and QtTest runs exactText once for each row.
class TestBoxTexts : public QObject
{
    Q_OBJECT

private slots:
    void exactText_data();
    void exactText();
};

void TestBoxTexts::exactText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    namespace E = EncoderPageText;
    // Several encoder-page texts end in spaces that blanks counts: kApply must be "Apply?"
    // followed by 38 spaces, 44 characters in all, and the two busy texts differ only in their
    // padding, four spaces against two.
    QTest::newRow("not open") << E::kNotOpen << "Device not selected,or open fail";
    QTest::newRow("busy at Apply") << E::kBusyApply << "Device is busy,please wait.." + blanks(4);
    QTest::newRow("busy at Load Defaults")
        << E::kBusyDefaults << "Device is busy,please wait.." + blanks(2);
    QTest::newRow("Apply") << E::kApply << "Apply?" + blanks(38);
    QTest::newRow("Load Defaults") << E::kLoadDefaults << "Load Defaults?" + blanks(30);
    QTest::newRow("configuring") << E::kConfiguring << "Device is configuring,please wait..";
    QTest::newRow("Success") << E::kSuccess << "Success" + blanks(36);
    QTest::newRow("no input source, in the field") << E::kNoInputSource << "No input source";
    QTest::newRow("apply, no answer")
        << E::kApplyNoAnswer << "Device did not respond; the settings may not have been applied.";
    QTest::newRow("apply, busy") << E::kApplyBusy
                                 << "Device is busy; the settings were not applied.";
    QTest::newRow("apply, busy partly")
        << E::kApplyBusyPartly << "Device is busy; the settings may have been partly applied.";
    QTest::newRow("read, no answer")
        << E::kReadNoAnswer << "Device did not respond; the settings could not be read.";
    QTest::newRow("read, busy") << E::kReadBusy
                                << "Device is busy; the settings could not be read.";
    QTest::newRow("release, no answer")
        << E::kReleaseNoAnswer << "Previous device did not respond; it did not take its release.";
    QTest::newRow("release, busy")
        << E::kReleaseBusy << "Previous device is busy; it did not take its release.";
    namespace T = BoxTitle;
    // The box titles, matched word for word: the other tests' BoxAnswerer expects a box by these
    // same title words ("warn", "question", "information").
    QTest::newRow("title warn") << T::kWarn << "warn";
    QTest::newRow("title question") << T::kQuestion << "question";
    QTest::newRow("title information") << T::kInformation << "information";
    QTest::newRow("title erro") << T::kErro << "erro";
    namespace C = CaptureText;
    // The capture refusals of the local dialog, padded too; kNoSource is "No input source" plus 33
    // spaces, unlike the encoder page's unpadded kNoInputSource above.
    QTest::newRow("no target") << C::kNoTarget << "Please input the Target ip or port" + blanks(17);
    QTest::newRow("no path") << C::kNoPath << "Please input the file path" + blanks(21);
    QTest::newRow("no size") << C::kNoSize << "Please input the file total size" + blanks(19);
    QTest::newRow("no time") << C::kNoTime << "Please input the total time" + blanks(22);
    QTest::newRow("no input source, at Start") << C::kNoSource << "No input source" + blanks(33);
}

void TestBoxTexts::exactText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // QCOMPARE on two QStrings prints both texts when they differ, so a changed word or padding
    // shows in the failure message of its row.
    QCOMPARE(text, expected);
}

// No QApplication is made: the rows compare only constants and literals, and no widget is built.
QTEST_APPLESS_MAIN(TestBoxTexts)
#include "tst_boxtexts.moc"
