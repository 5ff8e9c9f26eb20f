// The chunked transfer: how a length is cut into single transfers of at most 8 bytes.

#include "localtool/engine/externalmemory.h"
#include "tests/localtool/engine/simdevice.h"
#include "tests/support/logcapture.h"

#include <QtTest>

namespace
{

// Records the single transfers that the chunking asks for.
class RecordingMemory : public ExternalMemoryBase
{
public:
    // Each recorded pair is the address and length that one single_read or single_write call
    // received, kept in call order so the test can compare them against the expected chunk list.
    QVector<QPair<int, int>> chunks; // (address, length)
    QVector<int> offsets;            // buffer offset of each chunk
    // Base of the caller's buffer, which must be set before a transfer so that each chunk's
    // pointer can be turned into an offset; the bad-mode test leaves it null because no chunk is
    // recorded there.
    const uint8_t* start = nullptr;

protected:
    // Reports success every time, so the chunking loop never stops early and every chunk it plans
    // gets recorded.
    bool single_read(int address, uint8_t* destination, uint8_t length) override
    {
        record(address, destination, length);
        return true;
    }
    bool single_write(int address, const uint8_t* source, uint8_t length) override
    {
        record(address, source, length);
        return true;
    }

private:
    void record(int address, const uint8_t* at, uint8_t length)
    {
        chunks.append({address, length});
        // Pointer difference from start, e.g. a chunk handed buffer + 1 records offset 1.
        offsets.append(static_cast<int>(at - start));
    }
};

using Chunks = QVector<QPair<int, int>>;

} // namespace

class TestChunkedTransfer : public QObject
{
    Q_OBJECT
private slots:
    void chunking_data();
    void chunking();
    void badModeTransfersNothing();
    void fourteenByteWriteReachesTheEncoder();
};

// The expected chunks put the remainder of length modulo 8 first, then full chunks of 8. For
// example, 17 gives 1 byte at 0x100, then 8 at 0x101 and 8 at 0x109. A length of 0 is expected to
// move one chunk of 8.
void TestChunkedTransfer::chunking_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<Chunks>("expected");
    QTest::newRow("0 moves one chunk of 8") << 0 << Chunks{{0x100, 8}};
    QTest::newRow("1") << 1 << Chunks{{0x100, 1}};
    QTest::newRow("8") << 8 << Chunks{{0x100, 8}};
    QTest::newRow("9") << 9 << Chunks{{0x100, 1}, {0x101, 8}};
    QTest::newRow("14") << 14 << Chunks{{0x100, 6}, {0x106, 8}};
    QTest::newRow("16") << 16 << Chunks{{0x100, 8}, {0x108, 8}};
    QTest::newRow("17") << 17 << Chunks{{0x100, 1}, {0x101, 8}, {0x109, 8}};
}

void TestChunkedTransfer::chunking()
{
    QFETCH(int, length);
    QFETCH(Chunks, expected);
    // Read and write must cut the length the same way, so each row is checked in both modes on a
    // fresh recorder.
    for (uint8_t mode : {ExternalMemoryBase::TransferRead, ExternalMemoryBase::TransferWrite}) {
        RecordingMemory mem;
        // 32 bytes covers the largest row, 17, with room to spare.
        uint8_t buffer[32] = {};
        mem.start = buffer;
        mem.target_external_memory_rd_wt(mode, 0x100, buffer, length);
        QCOMPARE(mem.chunks, expected);
        // The buffer advances in step with the address: the chunk at 0x109 must be handed buffer +
        // 9.
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(mem.offsets[i], expected[i].first - 0x100);
    }
}

void TestChunkedTransfer::badModeTransfersNothing()
{
    RecordingMemory mem;
    LogCapture log;
    uint8_t buffer[8] = {};
    // Mode 2 is neither TransferRead nor TransferWrite, so no chunk may move and exactly one error
    // line must be logged.
    mem.target_external_memory_rd_wt(2, 0, buffer, 8);
    QVERIFY(mem.chunks.isEmpty());
    QCOMPARE(log.lines(), QStringList{"[target_external_memory_rd_wt] read write mode error!"});
}

void TestChunkedTransfer::fourteenByteWriteReachesTheEncoder()
{
    for (SimDevice::Kind kind : {SimDevice::Card, SimDevice::Usb}) {
        SimDevice dev(kind);
        ExternalMemory mem;
        // Distinct bytes 0xA0 to 0xAD make a misplaced or reordered chunk show up in the encoder's
        // memory.
        std::vector<uint8_t> data(14);
        for (int i = 0; i < 14; ++i)
            data[i] = static_cast<uint8_t>(0xA0 + i);
        mem.target_external_memory_rd_wt(ExternalMemory::TransferWrite, 0x60, data.data(), 14);
        QCOMPARE(dev.encoder->memory(0x60, 14), data);
        const auto commands = dev.encoder->commands();
        // Fourteen bytes split as 6 + 8, as in the row "14": 6 bytes at 0x60, then 8 at 0x66.
        QCOMPARE(commands.size(), size_t(2));
        QCOMPARE(commands[0].address, 0x60);
        QCOMPARE(commands[0].length, uint8_t(6));
        QCOMPARE(commands[1].address, 0x66);
        QCOMPARE(commands[1].length, uint8_t(8));

        std::vector<uint8_t> back(14, 0);
        // Reading back through the same chunking must return the bytes just written, on both the
        // card and the USB box.
        mem.target_external_memory_rd_wt(ExternalMemory::TransferRead, 0x60, back.data(), 14);
        QCOMPARE(back, data);
    }
}

QTEST_GUILESS_MAIN(TestChunkedTransfer)
#include "tst_chunkedtransfer.moc"
