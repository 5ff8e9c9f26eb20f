/*
 * Declares the interfaces, ids, device categories, media types and enumerations shared by the
 * tuning space, tune request, system store, network provider and the BDA filters. Each interface
 * is a struct of pure virtual methods deriving from IUnknown, and its methods are laid out in
 * declaration order. So changing the order, or putting a method in the middle, breaks every object
 * or caller built against the old layout. Each interface is paired with its IID at the end of the
 * file.
 */
#pragma once
// BDA tuning model: tuning spaces and the system's store of them, locators, tune requests and
// the tuner interface of a network provider; the device categories of BDA filters.

#include "platform/comptr.h"
#include "platform/dshow.h"
#include "platform/oleauto.h"

// These ids must match the ones other components use for the same interfaces; if one differs,
// QueryInterface for that interface fails between those components.
inline constexpr IID IID_ITuningSpace = {
    0xC4222C9D, 0xDDD5, 0x4EF4, {0xB6, 0x82, 0xB7, 0xB2, 0x68, 0xE5, 0x55, 0x62}};
inline constexpr IID IID_IDVBTuningSpace = {
    0xAFCB8B8D, 0x1FD7, 0x4DAF, {0xB7, 0xD9, 0xFE, 0x9F, 0x31, 0x09, 0xCA, 0xCD}};
// CDVBSTuningSpace answers queries for this interface and all the others in its chain.
inline constexpr IID IID_IDVBTuningSpace2 = {
    0x791ADC3D, 0x6292, 0x4B39, {0xAF, 0xEE, 0x95, 0x4C, 0x35, 0x17, 0xC1, 0x2F}};
inline constexpr IID IID_IDVBSTuningSpace = {
    0xA84F2536, 0xB230, 0x4FB8, {0x9F, 0xD4, 0xA6, 0xC0, 0x5D, 0xC2, 0xD2, 0x92}};
inline constexpr IID IID_ITuningSpaceContainer = {
    0x876B9C32, 0x3282, 0x4048, {0xA6, 0xE5, 0x25, 0x7C, 0xD6, 0xC1, 0x6D, 0x92}};
inline constexpr IID IID_IEnumTuningSpaces = {
    0x0DEBA4C9, 0xD839, 0x4D66, {0xB4, 0xAA, 0x3A, 0x3B, 0x30, 0xFA, 0xAD, 0xB0}};
inline constexpr IID IID_ILocator = {
    0x5C06554D, 0x107A, 0x4150, {0x99, 0xFF, 0x22, 0x33, 0x79, 0x74, 0x0E, 0xC7}};
inline constexpr IID IID_IDVBSLocator = {
    0xE8E5D95C, 0xCD6A, 0x43BA, {0xAE, 0x0C, 0xC7, 0x66, 0x33, 0xB8, 0x17, 0xDF}};
inline constexpr IID IID_ITuneRequest = {
    0x9009D33A, 0xF01A, 0x4277, {0x85, 0xA1, 0x96, 0x61, 0xA5, 0x6B, 0x84, 0x52}};
inline constexpr IID IID_IDVBTuneRequest = {
    0x47C7FDB2, 0x3251, 0x4C09, {0xA0, 0xC1, 0x49, 0x24, 0xD8, 0x4F, 0xDD, 0x4A}};
inline constexpr IID IID_ITuner = {
    0x683F95F4, 0x9B9F, 0x4A0F, {0xBF, 0xB8, 0x52, 0xDF, 0xB4, 0xE5, 0xBF, 0x10}};

// Class ids for creating the objects. get_CLSID of the DVB-S space returns CLSID_DVBSTuningSpace
// as braced text.
inline constexpr CLSID CLSID_SystemTuningSpaces = {
    0x4E137974, 0xD7CC, 0x4A83, {0x99, 0x74, 0x3C, 0x96, 0x43, 0xF1, 0x0F, 0x3F}};
inline constexpr CLSID CLSID_DVBSTuningSpace = {
    0xC90483B0, 0x689E, 0x4570, {0x9B, 0x99, 0xAD, 0x12, 0xA0, 0x0C, 0x74, 0x51}};
inline constexpr CLSID CLSID_DVBSLocator = {
    0x638AA87D, 0x7084, 0x4589, {0xB0, 0xE2, 0x95, 0x0B, 0x57, 0xD3, 0x56, 0xDC}};
inline constexpr CLSID CLSID_DVBTuneRequest = {
    0x77B8C8EA, 0x58BF, 0x4E2E, {0x8A, 0xF6, 0x6F, 0x83, 0xFA, 0x47, 0xE5, 0x96}};
inline constexpr CLSID CLSID_DVBSNetworkProvider = {
    0x0B8DA28C, 0x5108, 0x4B23, {0xB8, 0xC5, 0xD8, 0xFD, 0xAD, 0x42, 0xDD, 0xAC}};
// The transport information filter passes this id to CBaseFilter as its class.
inline constexpr CLSID CLSID_BDATransportInformation = {
    0x7A2310A2, 0x5A97, 0x4420, {0x8F, 0x0F, 0x19, 0x43, 0xAF, 0xF6, 0x02, 0x70}};

// Device categories.
inline constexpr GUID KSCATEGORY_BDA_NETWORK_TUNER = {
    0x076C8521, 0x8D27, 0x43D4, {0xAD, 0xB1, 0x55, 0x6E, 0x78, 0x41, 0xB3, 0x1F}};
// Device categories under which BDA filters are grouped.
inline constexpr GUID KSCATEGORY_BDA_RECEIVER_COMPONENT = {
    0x0A60767B, 0xF443, 0x4C96, {0xAB, 0xE6, 0x85, 0xE3, 0xBC, 0x7C, 0xA1, 0x71}};
inline constexpr GUID KSCATEGORY_BDA_TRANSPORT_INFORMATION = {
    0xCB66A577, 0x46F4, 0x4325, {0x80, 0x4B, 0x06, 0x44, 0x72, 0xC0, 0x28, 0x57}};

// Media types between BDA filters.
inline constexpr GUID KSDATAFORMAT_TYPE_BDA_ANTENNA = {
    0x508F9D33, 0x17B5, 0x4E1C, {0x99, 0x7D, 0xE0, 0xB6, 0xB5, 0x16, 0xC7, 0xB8}};
// The demultiplexer's input accepts this subtype as well as MEDIASUBTYPE_MPEG2_TRANSPORT.
inline constexpr GUID KSDATAFORMAT_SUBTYPE_BDA_MPEG2_TRANSPORT = {
    0x0A9B1C30, 0x8F63, 0x473D, {0xAF, 0xB8, 0x7B, 0x25, 0x72, 0x7D, 0xD2, 0x84}};

// The DVB-S tuning space starts as DVB_Satellite.
enum DVBSystemType {
    DVB_Cable = 0,
    DVB_Terrestrial = 1,
    DVB_Satellite = 2,
    ISDB_Terrestrial = 3,
    ISDB_Satellite = 4,
};

// As in the other BDA enumerations here, -1 means not set and 0 means not defined; real values
// start at 1.
enum Polarisation {
    BDA_POLARISATION_NOT_SET = -1,
    BDA_POLARISATION_NOT_DEFINED = 0,
    BDA_POLARISATION_LINEAR_H = 1,
    BDA_POLARISATION_LINEAR_V = 2,
    BDA_POLARISATION_CIRCULAR_L = 3,
    BDA_POLARISATION_CIRCULAR_R = 4,
};

enum FECMethod {
    BDA_FEC_METHOD_NOT_SET = -1,
    BDA_FEC_METHOD_NOT_DEFINED = 0,
    BDA_FEC_VITERBI = 1,
    BDA_FEC_RS_204_188 = 2,
};

// Only the not-set and not-defined values are named.
enum BinaryConvolutionCodeRate {
    BDA_BCC_RATE_NOT_SET = -1,
    BDA_BCC_RATE_NOT_DEFINED = 0,
};

// Only the not-set and not-defined values are named.
enum ModulationType {
    BDA_MOD_NOT_SET = -1,
    BDA_MOD_NOT_DEFINED = 0,
};

// The DVB-S space starts at NOT_SET.
enum SpectralInversion {
    BDA_SPECTRAL_INVERSION_NOT_SET = -1,
    BDA_SPECTRAL_INVERSION_NOT_DEFINED = 0,
    BDA_SPECTRAL_INVERSION_AUTOMATIC = 1,
    BDA_SPECTRAL_INVERSION_NORMAL = 2,
    BDA_SPECTRAL_INVERSION_INVERTED = 3,
};

// Forward declarations, so ITuningSpace can name these interfaces before they are defined.
struct ITuneRequest;
struct ILocator;

struct ITuningSpace : IUnknown {
    // The unique name is the key the system store uses to tell spaces apart and to find them.
    virtual HRESULT get_UniqueName(BSTR* pName) = 0;
    virtual HRESULT put_UniqueName(BSTR Name) = 0;
    virtual HRESULT get_FriendlyName(BSTR* pName) = 0;
    virtual HRESULT put_FriendlyName(BSTR Name) = 0;
    // Returns the space's own class id as braced text.
    virtual HRESULT get_CLSID(BSTR* pSpaceCLSID) = 0;
    // The network provider's class, in the braced text form.
    virtual HRESULT get_NetworkType(BSTR* pNetworkTypeGuid) = 0;
    virtual HRESULT put_NetworkType(BSTR NetworkTypeGuid) = 0;
    // The double-underscore pair reads and writes the same value as a binary GUID, with no text
    // parsing. The text setter of the DVB-S space keeps the old value if the text does not parse.
    virtual HRESULT get__NetworkType(GUID* pNetworkTypeGuid) = 0;
    virtual HRESULT put__NetworkType(REFCLSID NetworkTypeGuid) = 0;
    // A new tune request of this space, with no locator.
    virtual HRESULT CreateTuneRequest(ITuneRequest** TuneRequest) = 0;
    virtual HRESULT get_FrequencyMapping(BSTR* pMapping) = 0;
    virtual HRESULT put_FrequencyMapping(BSTR Mapping) = 0;
    virtual HRESULT get_DefaultLocator(ILocator** LocatorVal) = 0;
    virtual HRESULT put_DefaultLocator(ILocator* LocatorVal) = 0;
    // The DVB-S space's Clone also clones its default locator.
    virtual HRESULT Clone(ITuningSpace** NewTS) = 0;
};

// Each DVB interface extends the one before it, so one pointer to the most derived interface
// serves as all of them.
struct IDVBTuningSpace : ITuningSpace {
    virtual HRESULT get_SystemType(DVBSystemType* SysType) = 0;
    virtual HRESULT put_SystemType(DVBSystemType SysType) = 0;
};

struct IDVBTuningSpace2 : IDVBTuningSpace {
    virtual HRESULT get_NetworkID(long* NetworkID) = 0;
    virtual HRESULT put_NetworkID(long NetworkID) = 0;
};

// Oscillator and switch frequencies in kHz; -1 means not set.
struct IDVBSTuningSpace : IDVBTuningSpace2 {
    virtual HRESULT get_LowOscillator(long* LowOscillator) = 0;
    virtual HRESULT put_LowOscillator(long LowOscillator) = 0;
    virtual HRESULT get_HighOscillator(long* HighOscillator) = 0;
    virtual HRESULT put_HighOscillator(long HighOscillator) = 0;
    virtual HRESULT get_LNBSwitch(long* LNBSwitch) = 0;
    virtual HRESULT put_LNBSwitch(long LNBSwitch) = 0;
    virtual HRESULT get_InputRange(BSTR* InputRange) = 0;
    virtual HRESULT put_InputRange(BSTR InputRange) = 0;
    virtual HRESULT get_SpectralInversion(SpectralInversion* SpectralInversionVal) = 0;
    virtual HRESULT put_SpectralInversion(SpectralInversion SpectralInversionVal) = 0;
};

// The enumerators the system store hands out run over a copy of its list made when they are
// created.
struct IEnumTuningSpaces : IUnknown {
    virtual HRESULT Next(ULONG celt, ITuningSpace** rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumTuningSpaces** ppEnum) = 0;
};

// The system's store of tuning spaces. Add registers a space for every later container of
// the process; a unique name may be registered once.
struct ITuningSpaceContainer : IUnknown {
    virtual HRESULT get_Count(long* Count) = 0;
    // In the system store, a VT_I4 index is a position, VT_BSTR is a unique name, and any other
    // type gives DISP_E_TYPEMISMATCH.
    virtual HRESULT get_Item(VARIANT varIndex, ITuningSpace** TuningSpace) = 0;
    // NewIndex may be null. If not, it receives the new space's position as a VT_I4.
    virtual HRESULT Add(ITuningSpace* TuningSpace, VARIANT* NewIndex) = 0;
    virtual HRESULT get_EnumTuningSpaces(IEnumTuningSpaces** ppEnum) = 0;
    // Removes by position only. Later spaces move down one place.
    virtual HRESULT Remove(VARIANT Index) = 0;
    // Once the count reaches MaxCount, Add fails with E_OUTOFMEMORY. The system store starts at
    // 1000.
    virtual HRESULT get_MaxCount(long* MaxCount) = 0;
    virtual HRESULT put_MaxCount(long MaxCount) = 0;
};

// Frequencies in kHz, symbol rate in kilosymbols per second.
struct ILocator : IUnknown {
    virtual HRESULT get_CarrierFrequency(long* Frequency) = 0;
    virtual HRESULT put_CarrierFrequency(long Frequency) = 0;
    virtual HRESULT get_InnerFEC(FECMethod* FEC) = 0;
    virtual HRESULT put_InnerFEC(FECMethod FEC) = 0;
    virtual HRESULT get_InnerFECRate(BinaryConvolutionCodeRate* FEC) = 0;
    virtual HRESULT put_InnerFECRate(BinaryConvolutionCodeRate FEC) = 0;
    virtual HRESULT get_OuterFEC(FECMethod* FEC) = 0;
    virtual HRESULT put_OuterFEC(FECMethod FEC) = 0;
    virtual HRESULT get_OuterFECRate(BinaryConvolutionCodeRate* FEC) = 0;
    virtual HRESULT put_OuterFECRate(BinaryConvolutionCodeRate FEC) = 0;
    virtual HRESULT get_Modulation(ModulationType* Modulation) = 0;
    virtual HRESULT put_Modulation(ModulationType Modulation) = 0;
    virtual HRESULT get_SymbolRate(long* Rate) = 0;
    virtual HRESULT put_SymbolRate(long Rate) = 0;
    // The Clone methods of the tuning space and the tune request use this to give their copies a
    // separate locator.
    virtual HRESULT Clone(ILocator** NewLocator) = 0;
};

struct IDVBSLocator : ILocator {
    virtual HRESULT get_SignalPolarisation(Polarisation* PolarisationVal) = 0;
    virtual HRESULT put_SignalPolarisation(Polarisation PolarisationVal) = 0;
    virtual HRESULT get_WestPosition(VARIANT_BOOL* WestLongitude) = 0;
    virtual HRESULT put_WestPosition(VARIANT_BOOL WestLongitude) = 0;
    virtual HRESULT get_OrbitalPosition(long* longitude) = 0;
    virtual HRESULT put_OrbitalPosition(long longitude) = 0;
    virtual HRESULT get_Azimuth(long* Azimuth) = 0;
    virtual HRESULT put_Azimuth(long Azimuth) = 0;
    virtual HRESULT get_Elevation(long* Elevation) = 0;
    virtual HRESULT put_Elevation(long Elevation) = 0;
};

struct ITuneRequest : IUnknown {
    // CDVBTuneRequest returns the space it was created from, held as a counted reference.
    virtual HRESULT get_TuningSpace(ITuningSpace** TuningSpace) = 0;
    // CDVBTuneRequest's copy shares the same space and gets a clone of the locator.
    virtual HRESULT Clone(ITuneRequest** NewTuneRequest) = 0;
    virtual HRESULT get_Locator(ILocator** Locator) = 0;
    // CDVBTuneRequest keeps a reference to the given locator rather than a copy.
    virtual HRESULT put_Locator(ILocator* Locator) = 0;
};

// Original network, transport stream and service ids; -1 means not set.
struct IDVBTuneRequest : ITuneRequest {
    virtual HRESULT get_ONID(long* ONID) = 0;
    virtual HRESULT put_ONID(long ONID) = 0;
    virtual HRESULT get_TSID(long* TSID) = 0;
    virtual HRESULT put_TSID(long TSID) = 0;
    virtual HRESULT get_SID(long* SID) = 0;
    virtual HRESULT put_SID(long SID) = 0;
};

// The tuning side of a network provider.
struct ITuner : IUnknown {
    // Implemented by the DVB-S network provider, which keeps the space and the last request it was
    // given.
    virtual HRESULT get_TuningSpace(ITuningSpace** TuningSpace) = 0;
    virtual HRESULT put_TuningSpace(ITuningSpace* TuningSpace) = 0;
    virtual HRESULT EnumTuningSpaces(IEnumTuningSpaces** ppEnum) = 0;
    virtual HRESULT get_TuneRequest(ITuneRequest** TuneRequest) = 0;
    // Tunes the connected tuner filter to the request's locator.
    virtual HRESULT put_TuneRequest(ITuneRequest* TuneRequest) = 0;
    virtual HRESULT Validate(ITuneRequest* TuneRequest) = 0;
    virtual HRESULT get_SignalStrength(long* Strength) = 0;
    virtual HRESULT TriggerSignalEvents(long Interval) = 0;
};

// Pairs each interface type declared above with its IID.
VEK_DECLARE_INTERFACE_ID(ITuningSpace, IID_ITuningSpace);
VEK_DECLARE_INTERFACE_ID(IDVBTuningSpace, IID_IDVBTuningSpace);
VEK_DECLARE_INTERFACE_ID(IDVBTuningSpace2, IID_IDVBTuningSpace2);
VEK_DECLARE_INTERFACE_ID(IDVBSTuningSpace, IID_IDVBSTuningSpace);
VEK_DECLARE_INTERFACE_ID(ITuningSpaceContainer, IID_ITuningSpaceContainer);
VEK_DECLARE_INTERFACE_ID(IEnumTuningSpaces, IID_IEnumTuningSpaces);
VEK_DECLARE_INTERFACE_ID(ILocator, IID_ILocator);
VEK_DECLARE_INTERFACE_ID(IDVBSLocator, IID_IDVBSLocator);
VEK_DECLARE_INTERFACE_ID(ITuneRequest, IID_ITuneRequest);
VEK_DECLARE_INTERFACE_ID(IDVBTuneRequest, IID_IDVBTuneRequest);
VEK_DECLARE_INTERFACE_ID(ITuner, IID_ITuner);
