/*
 * Declares the DVB-S tuning space. It implements the whole ITuningSpace, IDVBTuningSpace,
 * IDVBTuningSpace2 and IDVBSTuningSpace chain through one line of inheritance, and gets reference
 * counting from CUnknown. All of its state is in the fields below, and no method has to be called
 * before another.
 */
#pragma once
// The DVB-S tuning space (CLSID_DVBSTuningSpace): names, the network provider's class, the
// default locator and the LNB values of a satellite network. Numbers start as "not set" (-1).

#include "platform/baseclasses/cunknown.h"
#include "platform/bda/tuner.h"

#include <string>

class CDVBSTuningSpace final : public CUnknown, public IDVBSTuningSpace
{
public:
    // CreateInstance calls this through CreateInstanceOf and passes its outer unknown along.
    explicit CDVBSTuningSpace(IUnknown* outer);

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv);

    // ITuningSpace
    HRESULT get_UniqueName(BSTR* pName) override;
    HRESULT put_UniqueName(BSTR Name) override;
    HRESULT get_FriendlyName(BSTR* pName) override;
    HRESULT put_FriendlyName(BSTR Name) override;
    HRESULT get_CLSID(BSTR* pSpaceCLSID) override;
    HRESULT get_NetworkType(BSTR* pNetworkTypeGuid) override;
    HRESULT put_NetworkType(BSTR NetworkTypeGuid) override;
    HRESULT get__NetworkType(GUID* pNetworkTypeGuid) override;
    HRESULT put__NetworkType(REFCLSID NetworkTypeGuid) override;
    // Each request it returns keeps a reference to this space.
    HRESULT CreateTuneRequest(ITuneRequest** TuneRequest) override;
    HRESULT get_FrequencyMapping(BSTR* pMapping) override;
    HRESULT put_FrequencyMapping(BSTR Mapping) override;
    HRESULT get_DefaultLocator(ILocator** LocatorVal) override;
    HRESULT put_DefaultLocator(ILocator* LocatorVal) override;
    // Copies every field and clones the default locator rather than sharing it.
    HRESULT Clone(ITuningSpace** NewTS) override;
    // IDVBTuningSpace, IDVBTuningSpace2
    HRESULT get_SystemType(DVBSystemType* SysType) override;
    HRESULT put_SystemType(DVBSystemType SysType) override;
    HRESULT get_NetworkID(long* NetworkID) override;
    HRESULT put_NetworkID(long NetworkID) override;
    // IDVBSTuningSpace
    HRESULT get_LowOscillator(long* LowOscillator) override;
    HRESULT put_LowOscillator(long LowOscillator) override;
    HRESULT get_HighOscillator(long* HighOscillator) override;
    HRESULT put_HighOscillator(long HighOscillator) override;
    HRESULT get_LNBSwitch(long* LNBSwitch) override;
    HRESULT put_LNBSwitch(long LNBSwitch) override;
    HRESULT get_InputRange(BSTR* InputRange) override;
    HRESULT put_InputRange(BSTR InputRange) override;
    HRESULT get_SpectralInversion(SpectralInversion* SpectralInversionVal) override;
    HRESULT put_SpectralInversion(SpectralInversion SpectralInversionVal) override;

private:
    // The system store tells spaces apart by this name: CSystemTuningSpaces::Add refuses a second
    // space with the same unique name, and get_Item can find a space by it.
    std::wstring m_uniqueName;
    std::wstring m_friendlyName;
    // Starts as GUID_NULL, so a new space reports the braced text of the null GUID until a network
    // type is set.
    GUID m_networkType = GUID_NULL;
    std::wstring m_frequencyMapping;
    // Null until put_DefaultLocator is called; holds a counted reference.
    CComPtr<ILocator> m_defaultLocator;
    // Starts as DVB_Satellite, the system type of this space.
    DVBSystemType m_systemType = DVB_Satellite;
    long m_networkId = -1;
    long m_lowOscillator = -1;
    long m_highOscillator = -1;
    long m_lnbSwitch = -1;
    std::wstring m_inputRange;
    // Starts at NOT_SET (-1), which is not the same as NOT_DEFINED (0).
    SpectralInversion m_spectralInversion = BDA_SPECTRAL_INVERSION_NOT_SET;
};
