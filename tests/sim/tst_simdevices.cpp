// The simulated capture devices as the system device enumerator shows them: names and order,
// the property set behind each tuner's "Input0", foreign and unnamed tuners, many inputs, and
// the streaming pin of a tuner filter.

#include "platform/baseclasses/cbasefilter.h"
#include "platform/bda/tuner.h"
#include "platform/devenum.h"
#include "sim/driverproperty.h"
#include "sim/simcapturehardware.h"
#include "sim/simdeviceset.h"
#include "sim/simmachine.h"

#include <QtTest>

namespace
{

struct Device {
    // The placeholder text lets unnamed tuners keep their place in the compared name lists.
    QString name; // "<no name>" without a FriendlyName
    CComPtr<IBaseFilter> filter;
};

QList<Device> tuners()
{
    QList<Device> found;
    CComPtr<ICreateDevEnum> devEnum;
    // Tuners are listed in the order the enumerator returns them. If the category cannot be
    // enumerated (any result other than S_OK), the list is empty.
    devEnum.CoCreateInstance(CLSID_SystemDeviceEnum);
    CComPtr<IEnumMoniker> monikers;
    if (devEnum->CreateClassEnumerator(KSCATEGORY_BDA_NETWORK_TUNER, &monikers, 0) != S_OK)
        return found;
    CComPtr<IMoniker> m;
    while (monikers->Next(1, &m, nullptr) == S_OK) {
        Device d;
        CComPtr<IPropertyBag> bag;
        m->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag));
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        // The VARIANT is typed VT_BSTR before Read, and it is cleared afterwards to free the
        // returned string.
        d.name = SUCCEEDED(bag->Read(L"FriendlyName", &v, nullptr))
                     ? QString::fromWCharArray(v.bstrVal)
                     : QStringLiteral("<no name>");
        VariantClear(&v);
        m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&d.filter));
        found << d;
    }
    return found;
}

QStringList names(const QList<Device>& devices)
{
    QStringList n;
    for (const Device& d : devices)
        n << d.name;
    return n;
}

CComPtr<IKsPropertySet> propertySetOf(IBaseFilter* filter)
{
    CComPtr<IPin> pin;
    CComPtr<IKsPropertySet> set;
    // The result is null when the filter has no "Input0" pin or that pin has no IKsPropertySet.
    // Tests use this to tell card inputs from other tuners.
    if (SUCCEEDED(filter->FindPin(L"Input0", &pin)))
        pin.QueryInterface(&set);
    return set;
}

// Reads one byte of external memory through the card's register mailbox.
uint8_t cardRead(IKsPropertySet* set, int address)
{
    // Each register access sends 8 bytes: the register number, then a value, both in host byte
    // order. The reply's value is read back from bytes 4 to 7. Return codes of Set and Get are
    // ignored.
    auto reg = [set](uint32_t r, uint32_t value, bool write) {
        uint8_t buf[8];
        std::memcpy(buf, &r, 4);
        std::memcpy(buf + 4, &value, 4);
        DWORD returned = 0;
        if (write)
            set->Set(driver_property::Set, 106, buf, 8, buf, 8);
        else
            set->Get(driver_property::Set, 106, buf, 8, buf, 8, &returned);
        uint32_t out;
        std::memcpy(&out, buf + 4, 4);
        return out;
    };
    // Byte 0 is 0x31, byte 1 is 1, and bytes 2 and 3 are the address high and low. For example,
    // address 0x18F gives 0x8F010131.
    const uint32_t command =
        0x31 | (1u << 8) | (uint32_t(address >> 8) << 16) | (uint32_t(address & 0xFF) << 24);
    reg(0x4000, command, true);
    // The trigger at 0x400C must repeat the command exactly; a different value starts nothing.
    reg(0x400C, command, true);
    // Bit 0 of 0x4000 is polled up to 100 times. The byte is then taken from the low byte of
    // 0x4004 without checking whether the command finished.
    for (int i = 0; i < 100 && !(reg(0x4000, 0, false) & 1); ++i) {
    }
    return static_cast<uint8_t>(reg(0x4004, 0, false));
}

} // namespace

class TestSimDevices : public QObject
{
    Q_OBJECT

private slots:
    void defaultSetIsTheCardAndTheUsbBox();
    void eachInputReachesItsOwnBlock();
    void unusualSets();
    void uninstallRemovesTheDevices();
    void machineIsInstalledOnce();
};

void TestSimDevices::defaultSetIsTheCardAndTheUsbBox()
{
    SimCaptureHardware hw;
    SimDeviceSet set(hw);
    set.addDefaultDevices();
    set.install();
    const QList<Device> found = tuners();
    // The four card inputs come first, numbered 0 to 3, then the USB box.
    QCOMPARE(names(found), QStringList({"VEK 4710 HDMI Capture 0", "VEK 4710 HDMI Capture 1",
                                        "VEK 4710 HDMI Capture 2", "VEK 4710 HDMI Capture 3",
                                        "VEK 2870 USB HDMI Capture"}));
    for (const Device& d : found) {
        QVERIFY(d.filter);
        QVERIFY(propertySetOf(d.filter));
        CComPtr<IPin> out;
        // Each tuner filter must also expose an output pin named "MPEG2 Transport".
        QCOMPARE(d.filter->FindPin(L"MPEG2 Transport", &out), S_OK);
        PIN_DIRECTION dir;
        out->QueryDirection(&dir);
        QCOMPARE(dir, PINDIR_OUTPUT);
    }
    CComPtr<ICreateDevEnum> devEnum;
    devEnum.CoCreateInstance(CLSID_SystemDeviceEnum);
    CComPtr<IEnumMoniker> receivers, tifs;
    // The receiver and transport-information categories must be enumerable too, not only the tuner
    // category.
    QCOMPARE(devEnum->CreateClassEnumerator(KSCATEGORY_BDA_RECEIVER_COMPONENT, &receivers, 0),
             S_OK);
    QCOMPARE(devEnum->CreateClassEnumerator(KSCATEGORY_BDA_TRANSPORT_INFORMATION, &tifs, 0), S_OK);
}

void TestSimDevices::eachInputReachesItsOwnBlock()
{
    SimCaptureHardware hw;
    for (int input = 0; input < 4; ++input)
        hw.card.setMemory(input * 128 + 15, {uint8_t(10 + input)});
    SimDeviceSet set(hw);
    set.addDefaultDevices();
    set.install();
    const QList<Device> found = tuners();
    for (int input = 0; input < 4; ++input) {
        CComPtr<IKsPropertySet> ks = propertySetOf(found[input].filter);
        DWORD support = 0;
        QCOMPARE(ks->QuerySupported(driver_property::Set, 106, &support), S_OK);
        // Reading through filter i returns 10 + i, so each filter's property set addresses its own
        // block and no other.
        QCOMPARE(cardRead(ks, input * 128 + 15), uint8_t(10 + input));
    }
}

void TestSimDevices::unusualSets()
{
    SimCaptureHardware hw;
    SimDeviceSet set(hw);
    set.addCardInput(2);
    set.addForeignTuner(L"Generic DVB-S Tuner");
    set.addCardInput(0);
    set.addUnnamedTuner();
    for (int i = 0; i < 36; ++i)
        set.addCardInput(i % 4);
    set.install();
    const QList<Device> found = tuners();
    // Tuners appear in the order they were added: 4 individually added plus 36 card inputs gives
    // 40. The same input number may appear many times.
    QCOMPARE(found.size(), 40);
    QCOMPARE(names(found).mid(0, 4), QStringList({"VEK 4710 HDMI Capture 2", "Generic DVB-S Tuner",
                                                  "VEK 4710 HDMI Capture 0", "<no name>"}));
    QVERIFY(propertySetOf(found[0].filter));
    // The foreign and the unnamed tuners have no "Input0" property set.
    QVERIFY(!propertySetOf(found[1].filter)); // another vendor's driver has no register property
    QVERIFY(!propertySetOf(found[3].filter));
    QCOMPARE(set.tunerCount(), 40);
}

void TestSimDevices::uninstallRemovesTheDevices()
{
    SimCaptureHardware hw;
    {
        SimDeviceSet set(hw);
        set.addUsbBox();
        set.install();
        QCOMPARE(tuners().size(), 1);
        // Uninstall removes the devices, and install can add them again on the same set.
        set.uninstall();
        QCOMPARE(tuners().size(), 0);
        set.install();
        QCOMPARE(tuners().size(), 1);
    }
    // Destroying the set at the end of the scope also removes its devices.
    QCOMPARE(tuners().size(), 0);
}

void TestSimDevices::machineIsInstalledOnce()
{
    SimMachine& machine = SimMachine::instance();
    QVERIFY(&machine == &SimMachine::instance());
    // The test expects exactly the five tuners of the default set.
    QCOMPARE(tuners().size(), 5);
}

QTEST_GUILESS_MAIN(TestSimDevices)
#include "tst_simdevices.moc"
