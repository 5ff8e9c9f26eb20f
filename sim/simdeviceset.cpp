/*
 * Builds the device list a test asks for, then registers it: each tuner, each receiver component
 * and the transport information filter gets a class factory installed under its BDA category. Each
 * system fault either leaves a device out, sets a flag in the tuner configuration, or puts a
 * failing class object in front of a system class. Entries and faults are read when install()
 * runs, so later changes take effect only after uninstall() and a new install().
 */
#include "sim/simdeviceset.h"

#include "platform/bda/tuner.h"
#include "platform/classfactory.h"
#include "platform/devenum.h"
#include "sim/simcapturehardware.h"

namespace
{

constexpr const wchar_t* kCardInputNames[] = {
    L"VEK 4710 HDMI Capture 0", L"VEK 4710 HDMI Capture 1", L"VEK 4710 HDMI Capture 2",
    L"VEK 4710 HDMI Capture 3"};
constexpr const wchar_t* kReceiverName = L"VEK BDA Receiver Component";
constexpr const wchar_t* kTransportInformationName = L"BDA MPEG2 Transport Information Filter";

template <class T, class... Args> HRESULT makeFilter(REFIID riid, void** ppv, Args&&... args)
{
    return CreateInstanceOf<T>(riid, ppv, std::forward<Args>(args)...);
}

// A class object that makes nothing: the component is not installed on this computer.
IClassFactory* missingClass()
{
    return CClassFactory::Make([](IUnknown*, REFIID, void** ppv) {
        *ppv = nullptr;
        return REGDB_E_CLASSNOTREG;
    });
}

} // namespace

SimDeviceSet::SimDeviceSet(SimCaptureHardware& hardware) : m_hardware(hardware) {}

SimDeviceSet::~SimDeviceSet()
{
    uninstall();
}

const wchar_t* SimDeviceSet::cardInputName(int input)
{
    // Out-of-range inputs give an empty name, so addCardInput(7) still adds a named tuner whose
    // friendly name is empty.
    return (input >= 0 && input < SimCaptureHardware::kCardInputs) ? kCardInputNames[input] : L"";
}

int SimDeviceSet::addTuner(Tuner t)
{
    // Each tuner gets its own new state, so filters of different devices never share one; the
    // index returned is 5 for a tuner added after the default set's five.
    t.state = std::make_shared<SimTunerState>();
    m_tuners.push_back(std::move(t));
    return static_cast<int>(m_tuners.size()) - 1;
}

int SimDeviceSet::addCardInput(int input)
{
    return addTuner({cardInputName(input), true, &m_hardware.card, input, Tuner::Driver::Card, {}});
}

int SimDeviceSet::addUsbBox()
{
    return addTuner({kUsbBoxName, true, &m_hardware.usbBox, 0, Tuner::Driver::Usb, {}});
}

int SimDeviceSet::addForeignTuner(const std::wstring& friendlyName)
{
    return addTuner({friendlyName, true, nullptr, 0, Tuner::Driver::None, {}});
}

int SimDeviceSet::addUnnamedTuner()
{
    return addTuner({L"", false, nullptr, 0, Tuner::Driver::None, {}});
}

void SimDeviceSet::addReceiver(SimReceiverBehaviour behaviour)
{
    m_receivers.push_back(behaviour);
}

void SimDeviceSet::addDefaultDevices()
{
    for (int input = 0; input < SimCaptureHardware::kCardInputs; ++input)
        addCardInput(input);
    addUsbBox();
    addReceiver(SimReceiverBehaviour::Accepts);
}

void SimDeviceSet::setFault(SimSystemFault fault, bool on)
{
    if (on)
        m_faults.insert(fault);
    else
        m_faults.erase(fault);
}

SimTunerState& SimDeviceSet::tuner(int position)
{
    // Throws std::out_of_range for a position that no add call returned.
    return *m_tuners.at(static_cast<size_t>(position)).state;
}

IClassFactory* SimDeviceSet::tunerFactory(const Tuner& t)
{
    SimTunerConfig config;
    config.encoder = t.encoder;
    config.channel = t.channel;
    config.state = t.state;
    // Read when the factory is made during install(), so setting the fault afterwards does not
    // reach tuners already installed.
    config.refuseTuning = m_faults.count(SimSystemFault::TunerRefusesTuning) != 0;
    SimCaptureHardware* hw = &m_hardware;
    const int channel = t.channel;
    // Driver::None leaves createPropertySet unset, so foreign and unnamed tuners offer no register
    // property.
    if (t.driver == Tuner::Driver::Card)
        config.createPropertySet = [hw, channel] { return hw->createCardPropertySet(channel); };
    else if (t.driver == Tuner::Driver::Usb)
        config.createPropertySet = [hw] { return hw->createUsbPropertySet(); };
    // The config is captured by value, so every filter this factory makes shares the same state
    // pointer, encoder and fault flag.
    return CClassFactory::Make([config](IUnknown*, REFIID riid, void** ppv) {
        return makeFilter<SimTunerFilter>(riid, ppv, config);
    });
}

void SimDeviceSet::install()
{
    // A second install() without uninstall() in between returns at once, so no device is
    // registered twice.
    if (m_installed)
        return;
    m_installed = true;
    auto installDevice = [this](const GUID& category, const wchar_t* name, IClassFactory* factory) {
        m_devices.push_back(InstallDevice({category, name, factory, false}));
        // Drops the reference that Make returned; the set keeps only the cookie.
        factory->Release();
    };
    for (const Tuner& t : m_tuners)
        installDevice(KSCATEGORY_BDA_NETWORK_TUNER, t.named ? t.name.c_str() : nullptr,
                      tunerFactory(t));
    for (SimReceiverBehaviour b : m_receivers)
        installDevice(KSCATEGORY_BDA_RECEIVER_COMPONENT, kReceiverName,
                      CClassFactory::Make([b](IUnknown*, REFIID riid, void** ppv) {
                          return makeFilter<SimReceiverFilter>(riid, ppv, b);
                      }));
    if (!m_faults.count(SimSystemFault::NoTransportInformation))
        installDevice(KSCATEGORY_BDA_TRANSPORT_INFORMATION, kTransportInformationName,
                      CClassFactory::Make([](IUnknown* outer, REFIID riid, void** ppv) {
                          return CoCreateInstance(CLSID_BDATransportInformation, outer,
                                                  CLSCTX_INPROC_SERVER, riid, ppv);
                      }));
    auto hideClass = [this](const CLSID& clsid) {
        IClassFactory* factory = missingClass();
        DWORD cookie = 0;
        // If registration fails no cookie is kept and the system class stays creatable.
        if (SUCCEEDED(CoRegisterClassObject(clsid, factory, CLSCTX_INPROC_SERVER,
                                            REGCLS_MULTIPLEUSE, &cookie)))
            m_classes.push_back(cookie);
        factory->Release();
    };
    if (m_faults.count(SimSystemFault::NoDemultiplexer))
        hideClass(CLSID_MPEG2Demultiplexer);
    if (m_faults.count(SimSystemFault::NoInfTee))
        hideClass(CLSID_InfTee);
}

void SimDeviceSet::uninstall()
{
    for (DWORD cookie : m_devices)
        UninstallDevice(cookie);
    for (DWORD cookie : m_classes)
        CoRevokeClassObject(cookie);
    // Cleared only after every cookie has been released; m_installed is reset so a later install()
    // registers everything again.
    m_devices.clear();
    m_classes.clear();
    m_installed = false;
}
