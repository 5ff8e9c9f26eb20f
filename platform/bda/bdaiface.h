/*
 * Declares the tuner-side interfaces with their IIDs and ties each interface type to its IID, for
 * code that queries by type, as the network provider does with CComPtr::QueryInterface.
 */
#pragma once
// Control interfaces of a BDA tuner filter, through which the network provider tunes it.

#include "platform/bda/tuner.h"

inline constexpr IID IID_IBDA_FrequencyFilter = {
    0x63406574, 0x0D7C, 0x4974, {0xA4, 0x02, 0x29, 0xA0, 0xF2, 0xC7, 0xB0, 0xB8}};
inline constexpr IID IID_IBDA_LNBInfo = {
    0x03C6F402, 0xD231, 0x4E45, {0x93, 0xAD, 0xA6, 0x08, 0xDF, 0x8E, 0x96, 0x0F}};

// Frequencies in units of the frequency multiplier (1000: kHz).
struct IBDA_FrequencyFilter : IUnknown {
    virtual HRESULT put_Autotune(ULONG ulTransponder) = 0;
    virtual HRESULT get_Autotune(ULONG* pulTransponder) = 0;
    // The value is scaled by the multiplier; the network provider sets the multiplier to 1000
    // first, then passes the locator's carrier as kHz.
    virtual HRESULT put_Frequency(ULONG ulFrequency) = 0;
    virtual HRESULT get_Frequency(ULONG* pulFrequency) = 0;
    // The network provider passes the locator's polarisation, which stays BDA_POLARISATION_NOT_SET
    // when the locator is not DVB-S.
    virtual HRESULT put_Polarity(Polarisation Polarity) = 0;
    virtual HRESULT get_Polarity(Polarisation* pPolarity) = 0;
    virtual HRESULT put_Range(ULONG ulRange) = 0;
    virtual HRESULT get_Range(ULONG* pulRange) = 0;
    virtual HRESULT put_Bandwidth(ULONG ulBandwidth) = 0;
    virtual HRESULT get_Bandwidth(ULONG* pulBandwidth) = 0;
    virtual HRESULT put_FrequencyMultiplier(ULONG ulMultiplier) = 0;
    virtual HRESULT get_FrequencyMultiplier(ULONG* pulMultiplier) = 0;
};

// LNB oscillator and switch frequencies, in kHz.
struct IBDA_LNBInfo : IUnknown {
    // The network provider fills the three LNB values from a DVB-S tuning space before setting the
    // frequency.
    virtual HRESULT put_LocalOscilatorFrequencyLowBand(ULONG ulLOFLow) = 0;
    virtual HRESULT get_LocalOscilatorFrequencyLowBand(ULONG* pulLOFLow) = 0;
    virtual HRESULT put_LocalOscilatorFrequencyHighBand(ULONG ulLOFHigh) = 0;
    virtual HRESULT get_LocalOscilatorFrequencyHighBand(ULONG* pulLOFHigh) = 0;
    virtual HRESULT put_HighLowSwitchFrequency(ULONG ulSwitchFrequency) = 0;
    virtual HRESULT get_HighLowSwitchFrequency(ULONG* pulSwitchFrequency) = 0;
};

VEK_DECLARE_INTERFACE_ID(IBDA_FrequencyFilter, IID_IBDA_FrequencyFilter);
VEK_DECLARE_INTERFACE_ID(IBDA_LNBInfo, IID_IBDA_LNBInfo);
