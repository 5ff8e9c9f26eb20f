// The texts of the network dialog's own boxes, each against its exact value: the other tests
// take them from the constants, so a changed text fails here alone.

#include "nettool/window/netdialogtext.h"

#include <QtTest>

class TestNetBoxTexts : public QObject
{
    Q_OBJECT

private slots:
    void exactText_data();
    void exactText();
};

void TestNetBoxTexts::exactText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    namespace N = NetDialogText;
    QTest::newRow("refresh") << N::kRefreshQuestion << "Refresh Devices?" + QString(29, ' ');
    QTest::newRow("connect fail") << N::kConnectFail << "Device connect fail" + QString(10, ' ');
    QTest::newRow("reset without answer")
        << N::kResetNoAnswer
        << "Device did not respond to its network reset; it may not have taken its new address. "
           "Refresh Devices finds it.";
}

void TestNetBoxTexts::exactText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

QTEST_APPLESS_MAIN(TestNetBoxTexts)
#include "tst_netboxtexts.moc"
