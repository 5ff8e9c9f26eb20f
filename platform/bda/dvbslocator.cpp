/*
 * Implements the DVB-S locator. All its state is one Values struct, m_v. Each macro line makes a
 * get_ and put_ pair that reads or writes one field with no range check. Clone copies the struct
 * in one assignment into a new stand-alone object.
 */
#include "platform/bda/dvbslocator.h"

#include "platform/bda/bdaproperty.h"

CDVBSLocator::CDVBSLocator(IUnknown* outer) : CUnknown("CDVBSLocator", outer) {}

HRESULT CDVBSLocator::CreateInstance(IUnknown* outer, REFIID riid, void** ppv)
{
    return CreateInstanceOf<CDVBSLocator>(riid, ppv, outer);
}

HRESULT CDVBSLocator::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    // Both IIDs are answered with the IDVBSLocator pointer.
    if (riid == IID_IDVBSLocator || riid == IID_ILocator)
        return GetInterface(static_cast<IDVBSLocator*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

VEK_BDA_PROPERTY(CDVBSLocator, CarrierFrequency, long, m_v.carrierFrequency)
VEK_BDA_PROPERTY(CDVBSLocator, InnerFEC, FECMethod, m_v.innerFec)
VEK_BDA_PROPERTY(CDVBSLocator, InnerFECRate, BinaryConvolutionCodeRate, m_v.innerFecRate)
VEK_BDA_PROPERTY(CDVBSLocator, OuterFEC, FECMethod, m_v.outerFec)
VEK_BDA_PROPERTY(CDVBSLocator, OuterFECRate, BinaryConvolutionCodeRate, m_v.outerFecRate)
VEK_BDA_PROPERTY(CDVBSLocator, Modulation, ModulationType, m_v.modulation)
VEK_BDA_PROPERTY(CDVBSLocator, SymbolRate, long, m_v.symbolRate)
VEK_BDA_PROPERTY(CDVBSLocator, SignalPolarisation, Polarisation, m_v.polarisation)
VEK_BDA_PROPERTY(CDVBSLocator, WestPosition, VARIANT_BOOL, m_v.westPosition)
VEK_BDA_PROPERTY(CDVBSLocator, OrbitalPosition, long, m_v.orbitalPosition)
VEK_BDA_PROPERTY(CDVBSLocator, Azimuth, long, m_v.azimuth)
VEK_BDA_PROPERTY(CDVBSLocator, Elevation, long, m_v.elevation)

HRESULT CDVBSLocator::Clone(ILocator** NewLocator)
{
    if (!NewLocator)
        return E_POINTER;
    // The copy never has an outer object, whatever this locator's.
    auto* copy = new CDVBSLocator(nullptr);
    copy->m_v = m_v;
    // The same reference steps as CreateInstanceOf: if the query fails, the release deletes the
    // copy; if it succeeds, the caller holds its only reference.
    copy->NonDelegatingAddRef();
    HRESULT hr =
        copy->NonDelegatingQueryInterface(IID_ILocator, reinterpret_cast<void**>(NewLocator));
    copy->NonDelegatingRelease();
    return hr;
}
