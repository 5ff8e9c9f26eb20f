/*
 * Keeps the settings of one DVB-S satellite network as plain fields. The macro-made accessors and
 * the hand-written GUID and locator accessors read and write those fields, checking little beyond
 * null pointers. CreateTuneRequest makes tune requests that keep a reference back to this space.
 * Clone builds a separate space with the same values and its own clone of the default locator.
 */
#include "platform/bda/dvbstuningspace.h"

#include "platform/bda/bdaproperty.h"
#include "platform/bda/dvbtunerequest.h"

// The outer unknown goes to CUnknown, so the space can be aggregated when CreateInstance passes
// one.
CDVBSTuningSpace::CDVBSTuningSpace(IUnknown* outer) : CUnknown("CDVBSTuningSpace", outer) {}

HRESULT CDVBSTuningSpace::CreateInstance(IUnknown* outer, REFIID riid, void** ppv)
{
    return CreateInstanceOf<CDVBSTuningSpace>(riid, ppv, outer);
}

HRESULT CDVBSTuningSpace::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    // All four interfaces return the same IDVBSTuningSpace pointer; that works because each
    // interface derives from the one before it.
    if (riid == IID_IDVBSTuningSpace || riid == IID_IDVBTuningSpace2 ||
        riid == IID_IDVBTuningSpace || riid == IID_ITuningSpace)
        return GetInterface(static_cast<IDVBSTuningSpace*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

VEK_BDA_TEXT_PROPERTY(CDVBSTuningSpace, UniqueName, m_uniqueName)
VEK_BDA_TEXT_PROPERTY(CDVBSTuningSpace, FriendlyName, m_friendlyName)
VEK_BDA_TEXT_PROPERTY(CDVBSTuningSpace, FrequencyMapping, m_frequencyMapping)
VEK_BDA_TEXT_PROPERTY(CDVBSTuningSpace, InputRange, m_inputRange)
VEK_BDA_PROPERTY(CDVBSTuningSpace, SystemType, DVBSystemType, m_systemType)
VEK_BDA_PROPERTY(CDVBSTuningSpace, NetworkID, long, m_networkId)
VEK_BDA_PROPERTY(CDVBSTuningSpace, LowOscillator, long, m_lowOscillator)
VEK_BDA_PROPERTY(CDVBSTuningSpace, HighOscillator, long, m_highOscillator)
VEK_BDA_PROPERTY(CDVBSTuningSpace, LNBSwitch, long, m_lnbSwitch)
VEK_BDA_PROPERTY(CDVBSTuningSpace, SpectralInversion, SpectralInversion, m_spectralInversion)

HRESULT CDVBSTuningSpace::get_CLSID(BSTR* pSpaceCLSID)
{
    // 40 wide characters are enough for a braced GUID string: 38 characters plus the terminator.
    wchar_t text[40];
    StringFromGUID2(CLSID_DVBSTuningSpace, text, 40);
    return CopyToBstr(text, pSpaceCLSID);
}

HRESULT CDVBSTuningSpace::get_NetworkType(BSTR* pNetworkTypeGuid)
{
    wchar_t text[40];
    StringFromGUID2(m_networkType, text, 40);
    return CopyToBstr(text, pNetworkTypeGuid);
}

HRESULT CDVBSTuningSpace::put_NetworkType(BSTR NetworkTypeGuid)
{
    GUID parsed;
    // m_networkType changes only after the text parses, so bad text leaves the old network type in
    // place and returns the parse error.
    HRESULT hr = CLSIDFromString(NetworkTypeGuid, &parsed);
    if (FAILED(hr))
        return hr;
    m_networkType = parsed;
    return S_OK;
}

HRESULT CDVBSTuningSpace::get__NetworkType(GUID* pNetworkTypeGuid)
{
    if (!pNetworkTypeGuid)
        return E_POINTER;
    *pNetworkTypeGuid = m_networkType;
    return S_OK;
}

HRESULT CDVBSTuningSpace::put__NetworkType(REFCLSID NetworkTypeGuid)
{
    // Takes any GUID as it is, with no check.
    m_networkType = NetworkTypeGuid;
    return S_OK;
}

HRESULT CDVBSTuningSpace::CreateTuneRequest(ITuneRequest** TuneRequest)
{
    if (!TuneRequest)
        return E_POINTER;
    // The space is passed to the request's constructor. The request holds a counted reference to
    // it, so the space stays alive as long as any request made from it.
    return CreateInstanceOf<CDVBTuneRequest>(
        IID_ITuneRequest, reinterpret_cast<void**>(TuneRequest), static_cast<ITuningSpace*>(this));
}

HRESULT CDVBSTuningSpace::get_DefaultLocator(ILocator** LocatorVal)
{
    // Gives the caller another reference to the stored locator, not a copy.
    return m_defaultLocator.CopyTo(LocatorVal);
}

HRESULT CDVBSTuningSpace::put_DefaultLocator(ILocator* LocatorVal)
{
    // Keeps a reference to the caller's locator, so later changes made through that locator show
    // up here too.
    m_defaultLocator = LocatorVal;
    return S_OK;
}

HRESULT CDVBSTuningSpace::Clone(ITuningSpace** NewTS)
{
    if (!NewTS)
        return E_POINTER;
    // Made with no outer unknown. The AddRef keeps the copy alive while its fields are filled. The
    // Release after the query leaves the caller's reference as the only one, or destroys the copy
    // if the query fails.
    auto* copy = new CDVBSTuningSpace(nullptr);
    copy->NonDelegatingAddRef();
    copy->m_uniqueName = m_uniqueName;
    copy->m_friendlyName = m_friendlyName;
    copy->m_networkType = m_networkType;
    copy->m_frequencyMapping = m_frequencyMapping;
    // The locator is cloned, not shared, so changing one space's default locator does not affect
    // the other.
    if (m_defaultLocator)
        m_defaultLocator->Clone(&copy->m_defaultLocator);
    copy->m_systemType = m_systemType;
    copy->m_networkId = m_networkId;
    copy->m_lowOscillator = m_lowOscillator;
    copy->m_highOscillator = m_highOscillator;
    copy->m_lnbSwitch = m_lnbSwitch;
    copy->m_inputRange = m_inputRange;
    copy->m_spectralInversion = m_spectralInversion;
    HRESULT hr =
        copy->NonDelegatingQueryInterface(IID_ITuningSpace, reinterpret_cast<void**>(NewTS));
    copy->NonDelegatingRelease();
    return hr;
}
