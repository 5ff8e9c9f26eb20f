#pragma once
// The capture devices that the simulated computer has installed, as the system device
// enumerator lists them: one tuner device per capture input (category
// KSCATEGORY_BDA_NETWORK_TUNER, in the order added), the drivers' receiver components
// (KSCATEGORY_BDA_RECEIVER_COMPONENT) and the system's transport information filter
// (KSCATEGORY_BDA_TRANSPORT_INFORMATION). Tests build unusual sets and inject faults of the
// system's components by name. The devices are installed from install() until uninstall() or
// destruction.
//
// GUI thread only. The hardware must outlive every filter made from the set.

#include "sim/simreceiverfilter.h"
#include "sim/simtunerfilter.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class SimCaptureHardware;

// Faults of the system's own BDA components.
enum class SimSystemFault {
    NoDemultiplexer,        // the MPEG-2 demultiplexer cannot be created
    NoInfTee,               // the infinite pin tee cannot be created
    NoTransportInformation, // no transport information filter is installed
    TunerRefusesTuning,     // every tuner refuses the tune request
};

class SimDeviceSet
{
public:
    explicit SimDeviceSet(SimCaptureHardware& hardware);
    ~SimDeviceSet();
    SimDeviceSet(const SimDeviceSet&) = delete;
    SimDeviceSet& operator=(const SimDeviceSet&) = delete;

    // "VEK 4710 HDMI Capture <input>": an input (0 to 3) of the card; returns its position
    // among the tuner devices.
    int addCardInput(int input);
    // "VEK 2870 USB HDMI Capture".
    int addUsbBox();
    // Another vendor's tuner with its own stream and no register property.
    int addForeignTuner(const std::wstring& friendlyName);
    // A tuner device whose property bag has no "FriendlyName".
    int addUnnamedTuner();
    void addReceiver(SimReceiverBehaviour behaviour);
    // The card's four inputs in order, the USB box, one receiver component that accepts.
    void addDefaultDevices();

    void setFault(SimSystemFault fault, bool on = true);

    void install();
    void uninstall();

    // The shared state of the filters made for the tuner device at `position`.
    SimTunerState& tuner(int position);
    int tunerCount() const { return static_cast<int>(m_tuners.size()); }

    static const wchar_t* cardInputName(int input);
    static constexpr const wchar_t* kUsbBoxName = L"VEK 2870 USB HDMI Capture";

private:
    struct Tuner {
        std::wstring name;
        bool named;
        SimEncoder* encoder;
        int channel;
        enum class Driver { Card, Usb, None } driver;
        std::shared_ptr<SimTunerState> state;
    };

    int addTuner(Tuner t);
    IClassFactory* tunerFactory(const Tuner& t);

    SimCaptureHardware& m_hardware;
    std::vector<Tuner> m_tuners;
    std::vector<SimReceiverBehaviour> m_receivers;
    std::set<SimSystemFault> m_faults;
    std::vector<DWORD> m_devices; // installed device cookies
    std::vector<DWORD> m_classes; // class objects put in front of system classes
    bool m_installed = false;
};
