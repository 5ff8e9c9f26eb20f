// Rtp on loopback: the header bytes on the wire, the sequence numbers, the marker bit and the
// packets that recvRtp refuses.

#include "localtool/engine/rtp.h"
#include "tests/localtool/engine/senderprobe.h"

#include <QtTest>

namespace
{

// The sequence number occupies header bytes 2 and 3, high byte first.
uint16_t sequenceOf(const QByteArray& datagram)
{
    return static_cast<uint16_t>((uint8_t(datagram[2]) << 8) | uint8_t(datagram[3]));
}

// An Rtp sender connected to a plain peer on loopback.
struct RtpLink {
    PeerSocket peer;
    RtpProbe rtp;
    bool ready = false;

    RtpLink()
    {
        // Port 0 lets the system choose the sender's port; ready is false if the peer failed to
        // bind, the open failed or the connect failed.
        ready = peer.isBound() && rtp.open("127.0.0.1", 0) && rtp.connect("127.0.0.1", peer.port());
    }
    // Waits up to kPeerWaitMs for one datagram and returns false on time-out.
    bool take(QByteArray& datagram) { return peer.receive(datagram, kPeerWaitMs); }
};

} // namespace

class TestRtp : public QObject
{
    Q_OBJECT

private slots:
    // Each expected header is 12 bytes: 0x80 (version 2, no padding, extension or contributing
    // sources), then the marker bit or'ed with the payload type, the 0x1234 sequence number, the
    // timestamp and the ssrc, all big-endian. For example, type 33 is 0x21, and with the marker it
    // becomes 0xA1.
    void headerBytes_data()
    {
        QTest::addColumn<int>("payloadType");
        QTest::addColumn<bool>("marker");
        QTest::addColumn<uint>("timestamp");
        QTest::addColumn<uint>("ssrc");
        QTest::addColumn<QByteArray>("header");

        QTest::newRow("transport stream") << 33 << false << 0x01020304u << 0u
                                          << QByteArray::fromHex("8021123401020304"
                                                                 "00000000");
        QTest::newRow("marker sets bit 7") << 33 << true << 0x01020304u << 0u
                                           << QByteArray::fromHex("80a1123401020304"
                                                                  "00000000");
        // The type byte goes out unmasked, so 0xC8 keeps its top bit even without the marker.
        QTest::newRow("type byte not masked") << 0xC8 << false << 0u << 0u
                                              << QByteArray::fromHex("80c8123400000000"
                                                                     "00000000");
        QTest::newRow("marker on type 127") << 127 << true << 0xFFFFFFFFu << 0xDEADBEEFu
                                            << QByteArray::fromHex("80ff1234ffffffff"
                                                                   "deadbeef");
    }

    void headerBytes()
    {
        QFETCH(int, payloadType);
        QFETCH(bool, marker);
        QFETCH(uint, timestamp);
        QFETCH(uint, ssrc);
        QFETCH(QByteArray, header);

        RtpLink link;
        QVERIFY(link.ready);
        link.rtp.setSequence(0x1234);
        const QByteArray payload = pattern(1316, 'p');
        QCOMPARE(link.rtp.sendRtp(payload.constData(), 1316, uint8_t(payloadType), timestamp, ssrc,
                                  marker, kSendTimeoutUs),
                 1316);
        QByteArray datagram;
        QVERIFY(link.take(datagram));
        // 1328 = 12-byte header + 1316-byte payload.
        QCOMPARE(datagram.size(), 1328);
        QCOMPARE(datagram.left(12).toHex(), header.toHex());
        QCOMPARE(datagram.mid(12), payload);
        // One successful send advances the next sequence number by exactly one.
        QCOMPARE(link.rtp.nextSequence(), uint16_t(0x1235));
    }

    // A new sender starts at 0, and from 65535 the 16-bit counter wraps to 0 and then 1.
    void sequenceCountsFromZeroAndWraps()
    {
        RtpLink link;
        QVERIFY(link.ready);
        QCOMPARE(link.rtp.nextSequence(), uint16_t(0));
        QByteArray datagram;
        const QByteArray payload = pattern(188, 'q');
        for (uint16_t expected : {uint16_t(0), uint16_t(1)}) {
            QCOMPARE(link.rtp.sendRtp(payload.constData(), 188, 33, 0, 0, false, kSendTimeoutUs),
                     188);
            QVERIFY(link.take(datagram));
            QCOMPARE(sequenceOf(datagram), expected);
        }

        link.rtp.setSequence(65535);
        for (uint16_t expected : {uint16_t(65535), uint16_t(0), uint16_t(1)}) {
            QCOMPARE(link.rtp.sendRtp(payload.constData(), 188, 33, 0, 0, false, kSendTimeoutUs),
                     188);
            QVERIFY(link.take(datagram));
            QCOMPARE(sequenceOf(datagram), expected);
        }
    }

    // A send before open and a send before connect both return -1, yet each still consumes a
    // sequence number, so the counter stands at 2.
    void failedSendUsesUpSequenceNumber()
    {
        // The peer is bound here but is only connected to later, so the first datagram it can
        // receive comes from the third send.
        PeerSocket peer;
        RtpProbe rtp;
        const QByteArray payload = pattern(100, 'f');
        QCOMPARE(rtp.sendRtp(payload.constData(), 100, 33, 0, 0, false, kSendTimeoutUs), -1);
        QVERIFY(rtp.open("127.0.0.1", 0));
        QCOMPARE(rtp.sendRtp(payload.constData(), 100, 33, 0, 0, false, kSendTimeoutUs), -1);
        QCOMPARE(rtp.nextSequence(), uint16_t(2));

        QVERIFY(rtp.connect("127.0.0.1", peer.port()));
        QCOMPARE(rtp.sendRtp(payload.constData(), 100, 33, 0, 0, false, kSendTimeoutUs), 100);
        QByteArray datagram;
        QVERIFY(peer.receive(datagram, kPeerWaitMs));
        QCOMPARE(sequenceOf(datagram), uint16_t(2)); // and nothing went out before it
    }

    void emptyPayloadSendsHeaderAlone()
    {
        RtpLink link;
        QVERIFY(link.ready);
        QByteArray datagram;
        // A null payload of length 0 sends the bare header: timestamp 7 and ssrc 9 appear in its
        // last 8 bytes.
        QCOMPARE(link.rtp.sendRtp(nullptr, 0, 33, 7, 9, false, kSendTimeoutUs), 0);
        QVERIFY(link.take(datagram));
        QCOMPARE(datagram.toHex(), QByteArray("802100000000000700000009"));
        // A non-null pointer with length 0 also sends no payload bytes.
        QCOMPARE(link.rtp.sendRtp("abc", 0, 33, 7, 9, false, kSendTimeoutUs), 0);
        QVERIFY(link.take(datagram));
        QCOMPARE(datagram.size(), 12);
    }

    // After one 1316-byte send the assembly buffer holds 1328 bytes. Later sends of 188, 0 and
    // 1316 bytes must reuse the same block, not allocate a new one.
    void reusesPacketBuffer()
    {
        RtpLink link;
        QVERIFY(link.ready);
        QByteArray datagram;
        const QByteArray payload = pattern(1316, 'r');
        QCOMPARE(link.rtp.sendRtp(payload.constData(), 1316, 33, 0, 0, false, kSendTimeoutUs),
                 1316);
        QVERIFY(link.take(datagram));
        const uint8_t* const block = link.rtp.assembly().data;
        QCOMPARE(link.rtp.assembly().capacity, 1328u);

        for (uint16_t len : {uint16_t(188), uint16_t(0), uint16_t(1316)}) {
            QCOMPARE(link.rtp.sendRtp(payload.constData(), len, 33, 0, 0, false, kSendTimeoutUs),
                     int32_t(len));
            QVERIFY(link.take(datagram));
            QCOMPARE(datagram.mid(12), payload.left(len));
            QCOMPARE(link.rtp.assembly().data, block);
        }
    }

    void overlongPayloadIsNotCut()
    {
        // 12 + 65530 bytes do not fit a datagram's 16-bit length; nothing cut short goes out.
        RtpLink link;
        QVERIFY(link.ready);
        const QByteArray payload(65530, 'x');
        // 12 + 65530 = 65542, which is more than 65535, so the send fails instead of being cut.
        QCOMPARE(link.rtp.sendRtp(payload.constData(), 65530, 33, 0, 0, false, kSendTimeoutUs), -1);
        QCOMPARE(link.rtp.sendRtp("ok", 2, 33, 0, 0, false, kSendTimeoutUs), 2);
        QByteArray datagram;
        QVERIFY(link.take(datagram));
        QCOMPARE(datagram.size(), 14);
        // The refused send consumed sequence 0, so the next datagram carries 1.
        QCOMPARE(sequenceOf(datagram), uint16_t(1));
    }

    void receivesPacket()
    {
        RtpLink link;
        QVERIFY(link.ready);
        const QByteArray payload = pattern(1316, 'm');
        // Big-endian fields: 0xBEEF sequence, 0x0A0B0C0D timestamp, 0x11223344 ssrc, behind 0x80
        // and 0xA1 (marker with type 33).
        const QByteArray header = QByteArray::fromHex("80a1beef0a0b0c0d11223344");
        QVERIFY(link.peer.sendTo(portOf(link.rtp.localAddress()), header + payload));

        char into[1316];
        uint8_t payloadType = 0;
        uint16_t sequence = 0;
        uint32_t timestamp = 0;
        uint32_t ssrc = 0;
        QCOMPARE(link.rtp.recvRtp(into, sizeof into, &payloadType, &sequence, &timestamp, &ssrc,
                                  kReceiveTimeoutUs),
                 1316);
        QCOMPARE(QByteArray(into, 1316), payload);
        QCOMPARE(payloadType, uint8_t(0xA1)); // the marker stays in the byte
        QCOMPARE(sequence, uint16_t(0xBEEF));
        QCOMPARE(timestamp, 0x0A0B0C0Du);
        QCOMPARE(ssrc, 0x11223344u);

        // Every output may be left out; a header alone is an empty payload.
        QVERIFY(link.peer.sendTo(portOf(link.rtp.localAddress()), header));
        QCOMPARE(link.rtp.recvRtp(into, sizeof into, nullptr, nullptr, nullptr, nullptr,
                                  kReceiveTimeoutUs),
                 0);
    }

    void refusesForeignPackets_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        // These bytes follow the first byte of a 13-byte datagram: type 0x21, sequence 1, zero
        // timestamp and ssrc, and one payload byte. Each row varies only the first byte, or is
        // shorter than the 12-byte header.
        const QByteArray rest = QByteArray::fromHex("21000100000000000000000047");
        QTest::newRow("empty datagram") << QByteArray();
        QTest::newRow("11 bytes") << QByteArray::fromHex("8021000100000000000000");
        // 0xA0 sets the padding bit, 0x90 the extension bit and 0x81 a contributing-source count
        // of 1, while 0x40 and 0x00 carry versions 1 and 0; each must be refused.
        QTest::newRow("padding") << QByteArray::fromHex("a0") + rest;
        QTest::newRow("header extension") << QByteArray::fromHex("90") + rest;
        QTest::newRow("contributing source") << QByteArray::fromHex("81") + rest;
        QTest::newRow("version 1") << QByteArray::fromHex("40") + rest;
        QTest::newRow("version 0") << QByteArray::fromHex("00") + rest;
    }

    void refusesForeignPackets()
    {
        QFETCH(QByteArray, datagram);
        RtpLink link;
        QVERIFY(link.ready);
        QVERIFY(link.peer.sendTo(portOf(link.rtp.localAddress()), datagram));
        char into[1500];
        // Sentinel values show that a refused packet leaves the outputs untouched.
        uint8_t payloadType = 0x55;
        uint16_t sequence = 0x5555;
        QCOMPARE(link.rtp.recvRtp(into, sizeof into, &payloadType, &sequence, nullptr, nullptr,
                                  kReceiveTimeoutUs),
                 -1);
        QCOMPARE(payloadType, uint8_t(0x55));
        QCOMPARE(sequence, uint16_t(0x5555));
    }

    void receiveRefusalsWithoutDatagram()
    {
        RtpProbe rtp;
        char into[64];
        // An unopened socket and a null destination buffer are refused at once. An open socket
        // with nothing arriving returns -1 only after its time-out, given in microseconds (20000
        // is 20 ms).
        QCOMPARE(rtp.recvRtp(into, sizeof into, nullptr, nullptr, nullptr, nullptr, 1000), -1);
        QVERIFY(rtp.open("127.0.0.1", 0));
        QCOMPARE(rtp.recvRtp(nullptr, 64, nullptr, nullptr, nullptr, nullptr, 1000), -1);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(rtp.recvRtp(into, sizeof into, nullptr, nullptr, nullptr, nullptr, 20000), -1);
        // 15 ms rather than 20 leaves slack for timer granularity.
        QVERIFY(clock.elapsed() >= 15); // waited out the time-out
    }

    void roundTripBetweenSenders()
    {
        // Two real Rtp objects, not probes, check that the sender's header is accepted by recvRtp
        // end to end.
        Rtp receiver(1472);
        Rtp sender(1472);
        QVERIFY(receiver.open("127.0.0.1", 0));
        QVERIFY(sender.open("127.0.0.1", 0));
        QVERIFY(sender.connect("127.0.0.1", portOf(receiver.localAddress())));
        // Both ports are reusable, and another test's socket may share the receiver's: the
        // connected receiver takes the sender's datagram before any unconnected one.
        QVERIFY(receiver.connect("127.0.0.1", portOf(sender.localAddress())));
        const QByteArray payload = pattern(1316, 't');
        QCOMPARE(sender.sendRtp(payload.constData(), 1316, RtpPayloadMp2t, 123456, 0, false,
                                kSendTimeoutUs),
                 1316);
        char into[1316];
        uint8_t payloadType = 0;
        uint32_t timestamp = 0;
        // The sequence and ssrc outputs are passed as null, so only type and timestamp are read
        // back.
        QCOMPARE(receiver.recvRtp(into, sizeof into, &payloadType, nullptr, &timestamp, nullptr,
                                  kReceiveTimeoutUs),
                 1316);
        QCOMPARE(payloadType, RtpPayloadMp2t);
        QCOMPARE(timestamp, 123456u);
        QCOMPARE(QByteArray(into, 1316), payload);
    }
};

// Runs the tests without constructing any application object.
QTEST_APPLESS_MAIN(TestRtp)
#include "tst_rtp.moc"
