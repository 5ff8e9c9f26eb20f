// Discovery: the worker's multicast query and the replies of simulated encoders. Multicast
// must never leave a network the test made for itself, so the program first re-executes
// itself under `unshare -n` with only the loop-back device up and the multicast routes on it;
// the scans run in that child. Where unshare is not permitted, the test is skipped.

#include "nettool/link/discovery.h"
#include "nettool/link/networkworkercommand.h"
#include "nettool/link/threadvek.h"
#include "sim/netencodersim.h"
#include "tests/support/childprocess.h"
#include "tests/support/logcapture.h"
#include "tests/support/testwait.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>
#include <cstring>
#include <ifaddrs.h>

Q_DECLARE_METATYPE(std::vector<uint8_t>)

namespace
{

constexpr const char* kInsideVariable = "VEK_DISCOVERY_PRIVATE_NETWORK";

// True when the network holds the loop-back device alone.
bool onlyLoopback()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    bool alone = true;
    for (ifaddrs* i = list; i; i = i->ifa_next)
        alone = alone && std::strcmp(i->ifa_name, "lo") == 0;
    ::freeifaddrs(list);
    return alone;
}

struct Report {
    QString text;
    int index;
    qint64 at; // ms after the post
};

// Runs one scan on a worker and collects its reports until the worker is idle again.
class Scan
{
public:
    explicit Scan(QObject* context)
    {
        QObject::connect(&worker, &threadVek::sendIp, context, [this](QString qs, int num) {
            reports.push_back({qs, num, clock.elapsed()});
        });
        worker.start();
    }
    ~Scan()
    {
        workerShutdown = 1;
        worker.wait();
    }
    bool run()
    {
        clock.start();
        workerCommand.store(CmdScan, std::memory_order_release);
        // The scan lasts 2 s after its last datagram.
        if (!QTest::qWaitFor([] { return workerCommand.load() == CmdIdle; }, 3 * kTestWaitMs))
            return false;
        duration = clock.elapsed();
        QCoreApplication::processEvents();
        return true;
    }

    threadVek worker;
    QElapsedTimer clock;
    std::vector<Report> reports;
    qint64 duration = 0;
};

} // namespace

// Runs inside the private network.
class TestDiscovery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void queryOnTheWireAndTheTwoSecondEnd();
    void twoEncodersAroundAForeignDatagram();
    void encoderThatAnswersTwiceIsReportedTwice();
};

void TestDiscovery::initTestCase()
{
    QVERIFY2(onlyLoopback(), "the scans run only in a network that holds nothing but loop-back");
}

void TestDiscovery::queryOnTheWireAndTheTwoSecondEnd()
{
    NetEncoderSim listener;
    listener.enableDiscovery(true);
    listener.setFault(NetFault::Silent);
    QVERIFY(listener.start());
    LogCapture log;
    Scan scan(this);
    QVERIFY(scan.run());

    QVERIFY(scan.reports.empty());
    QCOMPARE(log.lines(), QStringList{"scan ip dev over"});
    // It ends at its first idle time-out: a second would end it past twice that.
    QVERIFY2(scan.duration >= discovery::IdleTimeoutMs &&
                 scan.duration < 2 * discovery::IdleTimeoutMs,
             qPrintable(QString::number(scan.duration)));
    const auto requests = listener.requests();
    QCOMPARE(requests.size(), size_t(1));
    const std::vector<uint8_t> query = {0xC0, 0xFF, 0xFF, 0xFF, 'V', 'E',
                                        'K',  'P',  'R',  'O',  'D', 'T'};
    QCOMPARE(requests[0].bytes, query);
    QCOMPARE(requests[0].socket, NetRequest::Discovery);
    QCOMPARE(ipv4Text(requests[0].toAddress), std::string("239.255.0.9"));
    QCOMPARE(requests[0].toPort, uint16_t(21571));
}

void TestDiscovery::twoEncodersAroundAForeignDatagram()
{
    // The first encoder's reply carries an address of its own choosing; nothing is sent there.
    NetEncoderSim first;
    first.enableDiscovery(true);
    first.setAdvertised("192.168.1.100", 8080);
    NetEncoderSim foreign;
    foreign.enableDiscovery(true);
    foreign.setDiscoveryModel(0x47, 0x10);
    foreign.setDiscoveryAnswers(1, 150);
    NetEncoderSim second;
    second.enableDiscovery(true);
    second.setDiscoveryAnswers(1, 300);
    QVERIFY(first.start());
    QVERIFY(foreign.start());
    QVERIFY(second.start());

    Scan scan(this);
    QVERIFY(scan.run());

    QCOMPARE(scan.reports.size(), size_t(2));
    QCOMPARE(scan.reports[0].text, QString("VEK2870:192.168.1.100:8080"));
    QCOMPARE(scan.reports[0].index, 0);
    QCOMPARE(scan.reports[1].text, QString("VEK2870:127.0.0.1:%1").arg(second.controlPort()));
    QCOMPARE(scan.reports[1].index, 1);
    // Every datagram, the foreign one too, starts a new 2-second wait.
    QVERIFY2(scan.duration >= 2300, qPrintable(QString::number(scan.duration)));
    QVERIFY(first.requestTexts().empty());
}

void TestDiscovery::encoderThatAnswersTwiceIsReportedTwice()
{
    NetEncoderSim encoder;
    encoder.enableDiscovery(true);
    encoder.setDiscoveryAnswers(2, 0);
    QVERIFY(encoder.start());
    Scan scan(this);
    QVERIFY(scan.run());
    QCOMPARE(scan.reports.size(), size_t(2));
    QCOMPARE(scan.reports[0].text, scan.reports[1].text);
    QCOMPARE(scan.reports[0].index, 0);
    QCOMPARE(scan.reports[1].index, 1);
}

// Runs outside: the reply's reading, then the private network with TestDiscovery in it.
class TestDiscoveryNamespace : public QObject
{
    Q_OBJECT
private slots:
    void replyBecomesTheDeviceText_data();
    void replyBecomesTheDeviceText();
    void scansInsideAPrivateNetwork();
};

using Bytes = std::vector<uint8_t>;

void TestDiscoveryNamespace::replyBecomesTheDeviceText_data()
{
    QTest::addColumn<Bytes>("reply");
    QTest::addColumn<QString>("text"); // empty: ignored
    const Bytes head = {0xC0, 0xFF, 0xFF, 0xFF};
    auto reply = [&](Bytes tail, int size = 64) {
        Bytes r(std::max(size_t(size), head.size() + tail.size()), 0xAB);
        std::copy(head.begin(), head.end(), r.begin());
        std::copy(tail.begin(), tail.end(), r.begin() + head.size());
        r.resize(size_t(size));
        return r;
    };
    QTest::newRow("encoder") << reply({0x28, 0x70, 192, 168, 1, 100, 0x1F, 0x90})
                             << "VEK2870:192.168.1.100:8080";
    QTest::newRow("12 bytes") << reply({0x28, 0x70, 10, 0, 0, 7, 0xFF, 0xFF}, 12)
                              << "VEK2870:10.0.0.7:65535";
    QTest::newRow("other model") << reply({0x28, 0x71, 192, 168, 1, 100, 0x1F, 0x90}) << "";
    QTest::newRow("no port") << reply({0x28, 0x70, 192, 168, 1, 100, 0x1F}, 11) << "";
}

void TestDiscoveryNamespace::replyBecomesTheDeviceText()
{
    QFETCH(Bytes, reply);
    QFETCH(QString, text);
    Bytes buffer(discovery::ReplySize, 0xEE);
    std::copy(reply.begin(), reply.end(), buffer.begin());
    char out[discovery::ReplySize] = {};
    const bool valid = discovery::device_text(buffer.data(), int(reply.size()), out);
    QCOMPARE(valid, !text.isEmpty());
    if (valid)
        QCOMPARE(QString::fromLatin1(out), text);
}

void TestDiscoveryNamespace::scansInsideAPrivateNetwork()
{
    QProcess probe;
    probe.start("unshare", {"-n", "true"});
    QVERIFY2(probe.waitForStarted(-1), "unshare could not be started");
    const QString probed = finishChild(probe, "unshare -n true");
    if (probe.exitStatus() == QProcess::NormalExit && probe.exitCode() != 0)
        QSKIP("unshare -n is not permitted here; the discovery scans need a private network");
    QVERIFY2(probed.isEmpty(), qPrintable(probed));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kInsideVariable, "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList args = {
        "-n", "sh", "-c",
        "ip link set lo up && ip route add 224.0.0.0/4 dev lo && exec \"$0\" \"$@\"",
        QCoreApplication::applicationFilePath()};
    child.start("unshare", args);
    QVERIFY2(child.waitForStarted(-1), "unshare could not be started");
    const QString end = finishChild(child, "the scans in the private network");
    QVERIFY2(end.isEmpty(), qPrintable(end));
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kInsideVariable)) {
        TestDiscovery inside;
        return QTest::qExec(&inside, argc, argv);
    }
    TestDiscoveryNamespace outside;
    return QTest::qExec(&outside, argc, argv);
}

#include "tst_discovery.moc"
