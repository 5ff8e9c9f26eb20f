/*
 * Declares the locator class. CUnknown gives it counting and aggregation, and its values sit in
 * one nested struct, which lets Clone copy them all in a single assignment.
 */
#pragma once
// The DVB-S locator (CLSID_DVBSLocator): where a satellite transponder is and how it is
// modulated. Every value starts as "not set" (-1).

#include "platform/baseclasses/cunknown.h"
#include "platform/bda/tuner.h"

// It offers IDVBSLocator, and ILocator through the same pointer.
class CDVBSLocator final : public CUnknown, public IDVBSLocator
{
public:
    // A null outer makes a stand-alone object.
    explicit CDVBSLocator(IUnknown* outer);

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv);

    HRESULT get_CarrierFrequency(long* Frequency) override;
    HRESULT put_CarrierFrequency(long Frequency) override;
    HRESULT get_InnerFEC(FECMethod* FEC) override;
    HRESULT put_InnerFEC(FECMethod FEC) override;
    HRESULT get_InnerFECRate(BinaryConvolutionCodeRate* FEC) override;
    HRESULT put_InnerFECRate(BinaryConvolutionCodeRate FEC) override;
    HRESULT get_OuterFEC(FECMethod* FEC) override;
    HRESULT put_OuterFEC(FECMethod FEC) override;
    HRESULT get_OuterFECRate(BinaryConvolutionCodeRate* FEC) override;
    HRESULT put_OuterFECRate(BinaryConvolutionCodeRate FEC) override;
    HRESULT get_Modulation(ModulationType* Modulation) override;
    HRESULT put_Modulation(ModulationType Modulation) override;
    HRESULT get_SymbolRate(long* Rate) override;
    HRESULT put_SymbolRate(long Rate) override;
    // Returns a new stand-alone copy with the same values as an ILocator.
    HRESULT Clone(ILocator** NewLocator) override;

    HRESULT get_SignalPolarisation(Polarisation* PolarisationVal) override;
    HRESULT put_SignalPolarisation(Polarisation PolarisationVal) override;
    HRESULT get_WestPosition(VARIANT_BOOL* WestLongitude) override;
    HRESULT put_WestPosition(VARIANT_BOOL WestLongitude) override;
    HRESULT get_OrbitalPosition(long* longitude) override;
    HRESULT put_OrbitalPosition(long longitude) override;
    HRESULT get_Azimuth(long* Azimuth) override;
    HRESULT put_Azimuth(long Azimuth) override;
    HRESULT get_Elevation(long* Elevation) override;
    HRESULT put_Elevation(long Elevation) override;

private:
    // The defaults are the enums' not-set members and -1 for the numbers; the network provider
    // reads carrierFrequency and polarisation from here when it tunes.
    struct Values {
        long carrierFrequency = -1;
        FECMethod innerFec = BDA_FEC_METHOD_NOT_SET;
        BinaryConvolutionCodeRate innerFecRate = BDA_BCC_RATE_NOT_SET;
        FECMethod outerFec = BDA_FEC_METHOD_NOT_SET;
        BinaryConvolutionCodeRate outerFecRate = BDA_BCC_RATE_NOT_SET;
        ModulationType modulation = BDA_MOD_NOT_SET;
        long symbolRate = -1;
        Polarisation polarisation = BDA_POLARISATION_NOT_SET;
        // It starts at 0 (VARIANT_FALSE) rather than a not-set marker.
        VARIANT_BOOL westPosition = 0;
        long orbitalPosition = -1;
        long azimuth = -1;
        long elevation = -1;
    } m_v;
};
