// The Advanced register table and the parameter-block operations on the simulated encoder.

#include "localtool/engine/advancedregistertable.h"
#include "localtool/engine/encoderparameter.h"
#include "localtool/engine/externalmemory.h"
#include "sim/encodermemorymap.h"
#include "tests/localtool/engine/simdevice.h"
#include "tests/support/logcapture.h"

#include <QtTest>

using Values = std::array<int, kAdvancedRegisterCount>;
// Lets the std::array of register values serve as a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Values)
Q_DECLARE_METATYPE(AdvancedSettings)

class TestParameterBlock : public QObject
{
    Q_OBJECT
private slots:
    void registerValues_data();
    void registerValues();
    void readBack_data();
    void readBack();
    void tableLandsBigEndianInTheInputsBlock();
    void failedReadsOfTheTable();
    void commitAddressFollowsTheInput();
};

// In the expected values, the first value is the level plus 256 for High or 512 for Main (256 + 41
// = 297; 512 + 30 = 542). The bitrate-derived values are rate × 2.5, × 2, × 1, × 0.5 and × 3.5,
// and the frame-rate value is the rate doubled (60 gives 120).
void TestParameterBlock::registerValues_data()
{
    QTest::addColumn<AdvancedSettings>("settings");
    QTest::addColumn<Values>("expected");
    QTest::newRow("High 4.1 720p 5000 60")
        << AdvancedSettings{ProfileHigh, 41, 1280, 720, 5000, 60}
        << Values{297, 1280, 720, 12500, 10000, 5000, 2500, 17500, 0, 120, 1};
    QTest::newRow("Main level 3") << AdvancedSettings{ProfileMain, 30, 720, 576, 2000, 25}
                                  << Values{542, 720, 576, 5000, 4000, 2000, 1000, 7000, 0, 50, 1};
    // 5001 × 2.5 = 12502.5 becomes 12502, 5001 × 0.5 = 2500.5 becomes 2500, and 5001 × 3.5 =
    // 17503.5 becomes 17503, so fractions are dropped.
    QTest::newRow("odd rate truncates")
        << AdvancedSettings{ProfileHigh, 40, 1920, 1080, 5001, 30}
        << Values{296, 1920, 1080, 12502, 10002, 5001, 2500, 17503, 0, 60, 1};
    // 18000 × 3.5 = 63000 still fits 16 bits; 18724 is the largest rate whose × 3.5 value, 65534,
    // does too.
    QTest::newRow("18000 fits") << AdvancedSettings{ProfileHigh, 42, 1920, 1080, 18000, 60}
                                << Values{298,  1920,  1080, 45000, 36000, 18000,
                                          9000, 63000, 0,    120,   1};
    // 20000 * 3.5 = 70000 and 20000 * 2.5 = 50000 keep their low 16 bits.
    QTest::newRow("above 18724 wraps")
        << AdvancedSettings{ProfileHigh, 42, 1920, 1080, 20000, 60}
        << Values{298, 1920, 1080, 50000, 40000, 20000, 10000, 70000 & 0xFFFF, 0, 120, 1};
}

void TestParameterBlock::registerValues()
{
    QFETCH(AdvancedSettings, settings);
    QFETCH(Values, expected);
    QCOMPARE(advancedRegisterValues(settings), expected);
}

// Decoding goes the other way. 297 gives profile 0 (High) and level 41, and 542 gives profile 1
// (Main) and level 30. A value of exactly 512 still reads as High with level 512 − 256 = 256. The
// frame rate is the stored value halved.
void TestParameterBlock::readBack_data()
{
    QTest::addColumn<Values>("values");
    QTest::addColumn<int>("profile");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("frameRate");
    QTest::newRow("High 4.1") << Values{297, 1280, 720, 0, 0, 5000, 0, 0, 0, 120, 0} << 0 << 41
                              << 60;
    QTest::newRow("Main 3") << Values{542, 0, 0, 0, 0, 0, 0, 0, 0, 50, 0} << 1 << 30 << 25;
    QTest::newRow("512 reads as High")
        << Values{512, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0} << 0 << 256 << 0;
    // 121 / 2 = 60.5 is expected to come back as 60.
    QTest::newRow("odd rate rounds down")
        << Values{296, 0, 0, 0, 0, 0, 0, 0, 0, 121, 0} << 0 << 40 << 60;
}

void TestParameterBlock::readBack()
{
    QFETCH(Values, values);
    QFETCH(int, profile);
    QFETCH(int, level);
    QFETCH(int, frameRate);
    const AdvancedSettings s = decodeAdvancedRegisters(values);
    QCOMPARE(s.profileIndex, profile);
    QCOMPARE(s.levelCode, level);
    // Width, height and bitrate are copied straight from entries 1, 2 and 5 with no conversion.
    QCOMPARE(s.width, values[1]);
    QCOMPARE(s.height, values[2]);
    QCOMPARE(s.bitrateKbps, values[5]);
    QCOMPARE(s.frameRate, frameRate);
}

void TestParameterBlock::tableLandsBigEndianInTheInputsBlock()
{
    for (SimDevice::Kind kind : {SimDevice::Card, SimDevice::Usb}) {
        // The card is tested on input 1 and the USB box on input 0, so the table has to land in
        // the block that blockBase picks for that input.
        const int input = kind == SimDevice::Card ? 1 : 0;
        SimDevice dev(kind, input);
        ExternalMemory mem;
        LogCapture log;
        const Values values =
            advancedRegisterValues(AdvancedSettings{ProfileHigh, 41, 1280, 720, 5000, 60});
        mem.write_register_table(kAdvancedRegisterCount, kAdvancedRegisters.data(), values.data());

        const int base = memory_map::blockBase(input) + memory_map::RegisterTable;
        // Each table entry is 4 bytes: the register number and then its value, both big-endian.
        // Here 0x1526 is followed by 0x0129 (297), and 0x152C by 0x0500 (1280).
        QCOMPARE(dev.encoder->memory(base, 8),
                 (std::vector<uint8_t>{0x15, 0x26, 0x01, 0x29, 0x15, 0x2C, 0x05, 0x00}));
        // Offset 40 is the eleventh and last entry, 4 × 10: register 0x1588 with value 1.
        QCOMPARE(dev.encoder->memory(base + 40, 4), (std::vector<uint8_t>{0x15, 0x88, 0x00, 0x01}));
        QCOMPARE(log.lines().size(), kAdvancedRegisterCount);
        // The log line gives the register and value in four-digit hex, matching the bytes written.
        QCOMPARE(log.lines().first(), QString("addr:1526  data:0129"));
        QCOMPARE(log.lines().last(), QString("addr:1588  data:0001"));
        // Each register entry costs two encoder commands.
        QCOMPARE(dev.encoder->commands().size(), size_t(2 * kAdvancedRegisterCount));

        Values back{};
        mem.read_register_table(kAdvancedRegisterCount, back.data());
        QCOMPARE(back, values);
    }
}

void TestParameterBlock::failedReadsOfTheTable()
{
    // With the driver gone, the card's failed reads leave the zeroed entry; the USB box's
    // read fills 0xFF first.
    for (SimDevice::Kind kind : {SimDevice::Card, SimDevice::Usb}) {
        SimDevice dev(kind);
        // The global property set is stashed and cleared to simulate a missing driver, then
        // restored at the end of each pass so the next device and later tests find it again.
        IKsPropertySet* held = ksPropertySet;
        ksPropertySet = nullptr;
        ExternalMemory mem;
        // The 7s show that the read overwrites the outputs even when it fails.
        int values[2] = {7, 7};
        mem.read_register_table(2, values);
        // On the USB box, the two 0xFF fill bytes combine into the 16-bit value 0xFFFF.
        const int expected = kind == SimDevice::Card ? 0 : 0xFFFF;
        QCOMPARE(values[0], expected);
        QCOMPARE(values[1], expected);
        QCOMPARE(dev.driverCalls(), 0);
        ksPropertySet = held;
    }
}

void TestParameterBlock::commitAddressFollowsTheInput()
{
    // For input 3 the parameter block starts at 384, and the input's status word is at 0xFFC0.
    QCOMPARE(encoder_parameter::base(3), 384);
    QCOMPARE(inputStatusAddress(3), 0xFFC0);
    SimDevice dev(SimDevice::Card, 3);
    // 0xFFC8 is preset to a nonzero byte so the commit visibly clears it, in a single encoder
    // command.
    dev.encoder->setMemory(0xFFC8, {0x77});
    ExternalMemory mem;
    mem.commit_encoder_settings();
    QCOMPARE(dev.encoder->memoryByte(0xFFC8), uint8_t(0));
    QCOMPARE(dev.encoder->commands().size(), size_t(1));
}

QTEST_GUILESS_MAIN(TestParameterBlock)
#include "tst_parameterblock.moc"
