#include "platform/bda/dvbslocator.h"

// Reads and writes of the locator's values: each a copy of one field.
#define VEK_LOCATOR_VALUE(Name, Type, field)                                                       \
    HRESULT CDVBSLocator::get_##Name(Type* value)                                                  \
    {                                                                                              \
        if (!value)                                                                                \
            return E_POINTER;                                                                      \
        *value = m_v.field;                                                                        \
        return S_OK;                                                                               \
    }                                                                                              \
    HRESULT CDVBSLocator::put_##Name(Type value)                                                   \
    {                                                                                              \
        m_v.field = value;                                                                         \
        return S_OK;                                                                               \
    }

CDVBSLocator::CDVBSLocator(IUnknown* outer) : CUnknown("CDVBSLocator", outer) {}

HRESULT CDVBSLocator::CreateInstance(IUnknown* outer, REFIID riid, void** ppv)
{
    return CreateInstanceOf<CDVBSLocator>(riid, ppv, outer);
}

HRESULT CDVBSLocator::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IDVBSLocator || riid == IID_ILocator)
        return GetInterface(static_cast<IDVBSLocator*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

VEK_LOCATOR_VALUE(CarrierFrequency, long, carrierFrequency)
VEK_LOCATOR_VALUE(InnerFEC, FECMethod, innerFec)
VEK_LOCATOR_VALUE(InnerFECRate, BinaryConvolutionCodeRate, innerFecRate)
VEK_LOCATOR_VALUE(OuterFEC, FECMethod, outerFec)
VEK_LOCATOR_VALUE(OuterFECRate, BinaryConvolutionCodeRate, outerFecRate)
VEK_LOCATOR_VALUE(Modulation, ModulationType, modulation)
VEK_LOCATOR_VALUE(SymbolRate, long, symbolRate)
VEK_LOCATOR_VALUE(SignalPolarisation, Polarisation, polarisation)
VEK_LOCATOR_VALUE(WestPosition, VARIANT_BOOL, westPosition)
VEK_LOCATOR_VALUE(OrbitalPosition, long, orbitalPosition)
VEK_LOCATOR_VALUE(Azimuth, long, azimuth)
VEK_LOCATOR_VALUE(Elevation, long, elevation)

HRESULT CDVBSLocator::Clone(ILocator** NewLocator)
{
    if (!NewLocator)
        return E_POINTER;
    auto* copy = new CDVBSLocator(nullptr);
    copy->m_v = m_v;
    copy->NonDelegatingAddRef();
    HRESULT hr =
        copy->NonDelegatingQueryInterface(IID_ILocator, reinterpret_cast<void**>(NewLocator));
    copy->NonDelegatingRelease();
    return hr;
}
