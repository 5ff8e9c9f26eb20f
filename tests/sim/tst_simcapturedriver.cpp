// The simulated capture driver as a peer: it refuses what a real driver would refuse, so the
// engine tests cannot pass against a driver that accepts anything.

#include "sim/driverproperty.h"
#include "sim/simcapturehardware.h"

#include <QtTest>

class TestSimCaptureDriver : public QObject
{
    Q_OBJECT
private slots:
    void refusesOtherPropertiesAndForms();
    void bridgeAnswersOnlyItsDevice();
    void countsReferences();
    void triggerWithoutCommandDoesNothing();
};

void TestSimCaptureDriver::refusesOtherPropertiesAndForms()
{
    // Property 106 of this set is the only one the card answers. Other IDs and other set GUIDs
    // fail.
    const GUID& set = driver_property::Set;
    SimCaptureHardware hw;
    IKsPropertySet* card = hw.createCardPropertySet(0);
    DWORD support = 0;
    // For a supported property, support reports both Get and Set.
    QCOMPARE(card->QuerySupported(set, 106, &support), S_OK);
    QCOMPARE(support, KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET);
    QVERIFY(FAILED(card->QuerySupported(set, 105, &support)));
    QVERIFY(FAILED(card->QuerySupported(GUID_NULL, 106, &support)));

    uint8_t i2c[11] = {0x50, 8, 1};
    // The card refuses the 11-byte form (first byte 0x50), which only the USB bridge accepts.
    QVERIFY(FAILED(card->Set(set, 106, i2c, sizeof i2c, i2c, sizeof i2c)));
    uint8_t reg[8] = {};
    // The card also refuses a Get whose output buffer is shorter than the 8-byte register form.
    QVERIFY(FAILED(card->Get(set, 106, reg, sizeof reg, reg, 4, nullptr)));
    card->Release();

    IKsPropertySet* usb = hw.createUsbPropertySet();
    // Conversely, the USB property set refuses the 8-byte register form.
    QVERIFY(FAILED(usb->Set(set, 106, reg, sizeof reg, reg, sizeof reg)));
    usb->Release();
}

void TestSimCaptureDriver::bridgeAnswersOnlyItsDevice()
{
    const GUID& set = driver_property::Set;
    SimCaptureHardware hw;
    IKsPropertySet* usb = hw.createUsbPropertySet();
    // With first byte 0x51 the bridge fails the Get; with 0x50 it succeeds and reports all 11
    // bytes as returned.
    uint8_t buf[11] = {0x51, 0x11, 1};
    QVERIFY(FAILED(usb->Get(set, 106, buf, sizeof buf, buf, sizeof buf, nullptr)));
    buf[0] = 0x50;
    DWORD returned = 0;
    QCOMPARE(usb->Get(set, 106, buf, sizeof buf, buf, sizeof buf, &returned), S_OK);
    QCOMPARE(returned, DWORD(sizeof buf));
    usb->Release();
}

void TestSimCaptureDriver::countsReferences()
{
    SimCaptureHardware hw;
    // The static_cast relies on createCardPropertySet returning a SimKsPropertySet, which starts
    // with one reference.
    auto* set = static_cast<SimKsPropertySet*>(hw.createCardPropertySet(1));
    QCOMPARE(set->references(), ULONG(1));
    IUnknown* unknown = nullptr;
    QCOMPARE(set->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    QCOMPARE(set->references(), ULONG(2));
    void* other = reinterpret_cast<void*>(1);
    // A failed QueryInterface clears the output pointer and leaves the count at 2.
    QCOMPARE(set->QueryInterface(GUID_NULL, &other), E_NOINTERFACE);
    QCOMPARE(other, nullptr);
    QCOMPARE(unknown->Release(), ULONG(1));
    QCOMPARE(set->Release(), ULONG(0));
}

void TestSimCaptureDriver::triggerWithoutCommandDoesNothing()
{
    SimEncoder encoder(1, 0);
    // Writes to 0x4004 and 0x400C with no command in 0x4000 start nothing.
    encoder.cardRegisterWrite(0x4004, 0x11223344);
    encoder.cardRegisterWrite(0x400C, 0x00000130);
    QVERIFY(encoder.commands().empty());
    // A trigger that differs from the command is not taken either.
    encoder.cardRegisterWrite(0x4000, 0x00000130);
    // A trigger of 0x230 does not match the armed 0x130, so no command runs and bit 0 of 0x4000
    // stays clear.
    encoder.cardRegisterWrite(0x400C, 0x00000230);
    QVERIFY(encoder.commands().empty());
    QCOMPARE(encoder.cardRegisterRead(0x4000) & 1, 0u);
}

QTEST_GUILESS_MAIN(TestSimCaptureDriver)
#include "tst_simcapturedriver.moc"
