// The simulated encoder's transport stream: what a player reads from it (ffprobe), and its
// packet-level soundness, for the default block and for changed settings.

#include "sim/encodermemorymap.h"
#include "sim/simencoder.h"
#include "sim/tsgenerator.h"
#include "sim/tsprogram.h"
#include "tests/support/tsprobe.h"

#include <QTemporaryDir>
#include <QtTest>

namespace
{

namespace mm = memory_map;

// `seconds` of stream, generated as fast as the machine can.
QByteArray generate(TsGenerator& gen, double seconds)
{
    // Each packet is 188 bytes, or 1504 bits. At a mux rate of 15,040,000 bits per second, one
    // second gives 10,000 packets.
    const int packets = static_cast<int>(gen.muxRate() * seconds / (188 * 8));
    QByteArray data(packets * 188, 0);
    gen.generate(reinterpret_cast<uint8_t*>(data.data()), packets);
    return data;
}

TsProbe probe(const QByteArray& data, QTemporaryDir& dir)
{
    const QString path = dir.filePath("capture.ts");
    // The data goes to a file in the temporary directory because probeTransportStream reads a
    // path. The file is closed first so all bytes are written.
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    f.close();
    return probeTransportStream(path);
}

void writeBlock(SimEncoder& enc, int channel, int offset, std::vector<uint8_t> bytes)
{
    // Offsets are relative to the channel's block, so the same offset addresses the same setting
    // on any channel.
    enc.setMemory(mm::blockBase(channel) + offset, bytes);
}

} // namespace

class TestTsGenerator : public QObject
{
    Q_OBJECT

private slots:
    void defaultBlockReadsAsProgramOne();
    void changedSettingsReachTheStream();
    void packetsAreSound();
    void tablesFollowAChangeMidStream();
    void bitRateFollowsTheSettings();
};

void TestTsGenerator::defaultBlockReadsAsProgramOne()
{
    SimEncoder card(4, 0x10);
    TsGenerator gen(readTsProgram(card, 0));
    QTemporaryDir dir;
    const TsProbe p = probe(generate(gen, 2.0), dir);
    QVERIFY2(p.ok, qPrintable(p.error));
    // With an unchanged block, the test expects program 1, PMT on 0x1000, and video and PCR on
    // 0x100.
    QCOMPARE(p.program.value("program_id").toInt(), 1);
    QCOMPARE(p.program.value("pmt_pid").toInt(), 0x1000);
    QCOMPARE(p.program.value("pcr_pid").toInt(), 0x0100);
    QCOMPARE(p.program.value("tags").toObject().value("service_name").toString(),
             QStringLiteral("HDMI4a7010"));
    const QJsonObject video = p.stream(0x100);
    QCOMPARE(video.value("codec_name").toString(), QStringLiteral("h264"));
    QCOMPARE(video.value("width").toInt(), 1920);
    QCOMPARE(video.value("height").toInt(), 1080);
    QCOMPARE(video.value("r_frame_rate").toString(), QStringLiteral("60/1"));
    const QJsonObject audio = p.stream(0x101);
    QCOMPARE(audio.value("codec_name").toString(), QStringLiteral("mp2"));
    QCOMPARE(audio.value("sample_rate").toString(), QStringLiteral("48000"));
}

void TestTsGenerator::changedSettingsReachTheStream()
{
    SimEncoder card(4, 0x10);
    const int ch = 2;
    // Advanced mode: Main profile level 3.1, 1280x720, 5000 kbit/s, 30 frames per second.
    writeBlock(card, ch, mm::AutoFlag, {0, 0});
    writeBlock(card, ch, mm::AdvancedMarker, {0x00, 0x0B});
    // Each table entry is four bytes: a 16-bit register number, then a 16-bit value, both
    // big-endian. For example, {0x152C, 1280} is stored as 15 2C 05 00.
    const int regs[][2] = {
        {0x1526, 0x200 + 31}, {0x152C, 1280}, {0x152E, 720}, {0x1536, 5000}, {0x1586, 60}};
    for (int i = 0; i < 5; ++i)
        writeBlock(card, ch, mm::RegisterTable + 4 * i,
                   {uint8_t(regs[i][0] >> 8), uint8_t(regs[i][0]), uint8_t(regs[i][1] >> 8),
                    uint8_t(regs[i][1])});
    writeBlock(card, ch, mm::ProgramNameMarker, {0x60, 7});
    writeBlock(card, ch, mm::ProgramName, {'S', 't', 'u', 'd', 'i', 'o', '7', 0});
    writeBlock(card, ch, mm::ProgramNumber, {42});
    // The four PIDs are big-endian 16-bit values; the assertions read them as PMT, PCR, video and
    // audio.
    writeBlock(card, ch, mm::Pids,
               {0x00, 0x64, 0x00, 0xC9, 0x00, 0xC8, 0x01, 0x2C}); // 100 201 200 300

    TsGenerator gen(readTsProgram(card, ch));
    QTemporaryDir dir;
    const TsProbe p = probe(generate(gen, 2.0), dir);
    QVERIFY2(p.ok, qPrintable(p.error));
    QCOMPARE(p.program.value("program_id").toInt(), 42);
    QCOMPARE(p.program.value("pmt_pid").toInt(), 100);
    QCOMPARE(p.program.value("pcr_pid").toInt(), 201);
    QCOMPARE(p.program.value("tags").toObject().value("service_name").toString(),
             QStringLiteral("Studio7"));
    const QJsonObject video = p.stream(200);
    QCOMPARE(video.value("width").toInt(), 1280);
    QCOMPARE(video.value("height").toInt(), 720);
    QCOMPARE(video.value("profile").toString(), QStringLiteral("Main"));
    QCOMPARE(video.value("level").toInt(), 31);
    QCOMPARE(video.value("r_frame_rate").toString(), QStringLiteral("30/1"));
    QCOMPARE(p.stream(300).value("codec_name").toString(), QStringLiteral("mp2"));
}

void TestTsGenerator::packetsAreSound()
{
    SimEncoder usb(1, 0x20);
    TsGenerator gen(readTsProgram(usb, 0));
    // One second must give over 1000 packets, with no sync, continuity or CRC errors.
    const TsCheck c = checkTransportPackets(generate(gen, 1.0));
    QVERIFY(c.packets > 1000);
    QCOMPARE(c.syncErrors, 0);
    QCOMPARE(c.continuityErrors, 0);
    QVERIFY(c.sections >= 30); // three tables every 100 ms
    QCOMPARE(c.crcErrors, 0);
}

void TestTsGenerator::tablesFollowAChangeMidStream()
{
    SimEncoder usb(1, 0x20);
    TsGenerator gen(readTsProgram(usb, 0));
    QByteArray data = generate(gen, 1.0);
    // The generator keeps its old program until setProgram is called. Memory writes alone do not
    // change the stream.
    writeBlock(usb, 0, mm::ProgramNumber, {9});
    writeBlock(usb, 0, mm::Pids, {0x02, 0x00, 0x02, 0x01, 0x02, 0x01, 0x02, 0x02});
    gen.setProgram(readTsProgram(usb, 0));
    data.append(generate(gen, 2.0));
    QTemporaryDir dir;
    // The last tables decide what a player shows; the stream stays sound across the change.
    const QByteArray tail = data.right(static_cast<int>(data.size() / 188 / 2) * 188);
    const TsProbe p = probe(tail, dir);
    QVERIFY2(p.ok, qPrintable(p.error));
    QCOMPARE(p.program.value("program_id").toInt(), 9);
    QCOMPARE(p.program.value("pmt_pid").toInt(), 0x200);
    QCOMPARE(p.stream(0x201).value("codec_name").toString(), QStringLiteral("h264"));
    // CRCs are checked over the whole stream, including the packets around the switch.
    QCOMPARE(checkTransportPackets(data).crcErrors, 0);
}

void TestTsGenerator::bitRateFollowsTheSettings()
{
    SimEncoder usb(1, 0x20);
    writeBlock(usb, 0, mm::AutoFlag, {0, 0});
    writeBlock(usb, 0, mm::AdvancedMarker, {0x00, 0x0B});
    // Entry 5 of the table (offset 20) sets register 0x1536 to 0x4650. The five entries before it
    // are left untouched.
    writeBlock(usb, 0, mm::RegisterTable + 20, {0x15, 0x36, 0x46, 0x50}); // 18000 kbit/s
    TsGenerator gen(readTsProgram(usb, 0));
    QCOMPARE(gen.program().videoKbps, 18000u);
    const QByteArray data = generate(gen, 4.0);
    qint64 videoBytes = 0;
    // Every packet on PID 0x100 counts as 184 payload bytes. Adaptation fields are not subtracted,
    // so the count is an upper bound.
    for (int pos = 0; pos < data.size(); pos += 188) {
        const int pid = ((data[pos + 1] & 0x1F) << 8) | uint8_t(data[pos + 2]);
        if (pid == 0x100)
            videoBytes += 184;
    }
    // For example, 9,000,000 video bytes over 4 s give 18,000 kbit/s.
    const double kbps = videoBytes * 8.0 / 4.0 / 1000.0;
    QVERIFY2(kbps > 17000 && kbps < 19500, qPrintable(QString::number(kbps)));
    // Stream time must be within 1 ms of the 4 s generated, whatever the wall-clock time taken.
    QVERIFY(qAbs(qint64(gen.streamTimeUs()) - 4000000) < 1000);
}

QTEST_GUILESS_MAIN(TestTsGenerator)
#include "tst_tsgenerator.moc"
