/*
 * Declares the DirectShow COM interfaces as pure virtual structs over IUnknown. A filter is
 * reached through IBaseFilter and its pins through IEnumPins. Samples pass between connected pins
 * through IMemInputPin, in buffers taken from an IMemAllocator. Media types are described by
 * AM_MEDIA_TYPE, and times are REFERENCE_TIME values. The id constants are tied to their interface
 * types by the VEK_DECLARE_INTERFACE_ID lines at the end.
 */
#pragma once
// DirectShow: filters, pins, media types, samples and allocators, the filter graph and its
// media control, with the class ids of the system's filters.

#include "platform/comptr.h"
#include "platform/kspropertyset.h"

using LONGLONG = int64_t;
using REFERENCE_TIME = int64_t; // 100-nanosecond units
using OAFilterState = LONG;

// Interface ids, one for each interface declared below, each bound to its type at the end of the
// file.
inline constexpr IID IID_IPersist = {
    0x8F86818F, 0x04A4, 0x4C45, {0xA8, 0xA5, 0xBC, 0x4B, 0x2C, 0x3F, 0xD7, 0x98}};
inline constexpr IID IID_IMediaFilter = {
    0x2F886B32, 0x785F, 0x4B8B, {0x91, 0x20, 0x96, 0x98, 0x54, 0xC8, 0x68, 0x2C}};
inline constexpr IID IID_IBaseFilter = {
    0x8E168B62, 0x612F, 0x4427, {0x8C, 0x44, 0xBE, 0xAF, 0xAD, 0x9A, 0x57, 0x77}};
inline constexpr IID IID_IPin = {
    0x9919937F, 0x689D, 0x4AB9, {0x80, 0x3C, 0x57, 0x99, 0xB6, 0x67, 0x54, 0x1D}};
inline constexpr IID IID_IEnumPins = {
    0x5492B5A4, 0x4CDD, 0x4095, {0x8E, 0xDE, 0xD1, 0x4D, 0x50, 0xFA, 0x2C, 0x66}};
inline constexpr IID IID_IEnumMediaTypes = {
    0xAD01901B, 0x0388, 0x4A08, {0x81, 0xFA, 0xFA, 0x30, 0x14, 0x6E, 0xDA, 0x3F}};
inline constexpr IID IID_IMemInputPin = {
    0x4534F59E, 0xAB69, 0x490E, {0xAF, 0x36, 0x5A, 0x7D, 0xE3, 0xEC, 0xAE, 0x0B}};
inline constexpr IID IID_IMemAllocator = {
    0xA958CD20, 0x8C4C, 0x4219, {0xBB, 0x28, 0x6E, 0xFD, 0xEE, 0xD9, 0x35, 0x18}};
inline constexpr IID IID_IMediaSample = {
    0xB5FEC930, 0xB289, 0x472F, {0x82, 0x24, 0xFF, 0x98, 0xFD, 0xB7, 0x91, 0x65}};
inline constexpr IID IID_IFilterGraph = {
    0xC577C2B7, 0x7959, 0x4FBC, {0x8F, 0xCE, 0x4B, 0x31, 0xE0, 0x6F, 0x1E, 0x60}};
inline constexpr IID IID_IGraphBuilder = {
    0x46F21C41, 0x02D8, 0x4612, {0xBD, 0xF5, 0x15, 0x5C, 0x10, 0x05, 0x96, 0x88}};
inline constexpr IID IID_IMediaControl = {
    0x464D0CF9, 0x1921, 0x4F9F, {0x97, 0x01, 0x44, 0xA5, 0xF4, 0x3C, 0xD0, 0x65}};
inline constexpr IID IID_IReferenceClock = {
    0x1E6852FA, 0x7F5A, 0x4999, {0x9E, 0x09, 0x7D, 0x9E, 0xE3, 0xDA, 0x2D, 0x2E}};
inline constexpr IID IID_IQualityControl = {
    0x5F0A7C70, 0xBE6C, 0x4584, {0x9C, 0x25, 0x29, 0xB4, 0xE8, 0xBC, 0xB8, 0x5B}};
inline constexpr IID IID_IEnumFilters = {
    0x33312EF5, 0x60FA, 0x43EE, {0xB2, 0xE6, 0x08, 0x66, 0x7A, 0x1C, 0xB3, 0xAB}};
inline constexpr IID IID_IAMovieSetup = {
    0x2D8324CC, 0x44D0, 0x4A46, {0x97, 0xB9, 0xE5, 0xB9, 0xC0, 0xC3, 0xDE, 0xDC}};

// Class ids of the objects a caller creates by id: the graph manager, the memory allocator and two
// system filters.
inline constexpr CLSID CLSID_FilterGraph = {
    0x197F91B3, 0xDEAD, 0x48EA, {0xB9, 0x22, 0xEE, 0x57, 0xD5, 0xBF, 0xCB, 0x2D}};
inline constexpr CLSID CLSID_MemoryAllocator = {
    0xF59698B2, 0xEB51, 0x4375, {0xA5, 0x1F, 0xD9, 0x62, 0x9D, 0xAF, 0xD7, 0xA8}};
inline constexpr CLSID CLSID_InfTee = {
    0x80F77887, 0x01EC, 0x4D52, {0x88, 0xE9, 0x29, 0x57, 0xB0, 0xF4, 0xD8, 0x36}};
inline constexpr CLSID CLSID_MPEG2Demultiplexer = {
    0x335223C7, 0xF936, 0x4154, {0xB4, 0x0C, 0xCD, 0xFB, 0x77, 0xD1, 0x9E, 0x44}};

// Major types and subtypes.
inline constexpr GUID MEDIATYPE_Stream = {
    0x11EACC5B, 0x5882, 0x4522, {0x80, 0x26, 0x86, 0x8D, 0xAD, 0xA9, 0x4E, 0x07}};
inline constexpr GUID MEDIATYPE_MPEG2_SECTIONS = {
    0x1C424544, 0x8C9C, 0x4843, {0x85, 0x45, 0x79, 0x8B, 0x42, 0x79, 0xDE, 0x4B}};
inline constexpr GUID MEDIASUBTYPE_MPEG2_TRANSPORT = {
    0x6C36CDBA, 0xF68D, 0x425A, {0x9D, 0x95, 0x1E, 0xE5, 0xA1, 0x22, 0x89, 0xDC}};

// Sizes in WCHARs of the fixed name arrays in PIN_INFO and FILTER_INFO, counting the terminating
// zero, so a name holds at most 127 characters.
inline constexpr int MAX_PIN_NAME = 128;
inline constexpr int MAX_FILTER_NAME = 128;

// majortype and subtype say what the data is, and formattype says how to read the pbFormat block;
// a plain copy of this struct shares pbFormat and pUnk with the original, so only one of the two
// may free them.
struct AM_MEDIA_TYPE {
    GUID majortype;
    GUID subtype;
    BOOL bFixedSizeSamples;
    BOOL bTemporalCompression;
    // Bytes in each sample when bFixedSizeSamples is set.
    ULONG lSampleSize;
    GUID formattype;
    IUnknown* pUnk;
    ULONG cbFormat;
    BYTE* pbFormat; // CoTaskMemAlloc'd, cbFormat bytes
};

// A connection joins an output pin to an input pin; ConnectDirect and Connect take the output pin
// first.
enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };

// The graph's Run pauses a stopped graph before running it, so filters pass through State_Paused
// on the way to State_Running.
enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

// Forward declarations, so the info structs and the interfaces can name each other before they are
// defined.
struct IBaseFilter;
struct IFilterGraph;
struct IMediaSample;
struct IEnumMediaTypes;

// pFilter holds a reference that the caller releases.
struct PIN_INFO {
    IBaseFilter* pFilter;
    PIN_DIRECTION dir;
    WCHAR achName[MAX_PIN_NAME];
};

// pGraph holds a reference that the caller releases.
struct FILTER_INFO {
    WCHAR achName[MAX_FILTER_NAME];
    IFilterGraph* pGraph;
};

// Buffer count, buffer size in bytes, alignment of each buffer and bytes reserved before its data;
// SetProperties takes one as a request and fills another with what the allocator granted.
struct ALLOCATOR_PROPERTIES {
    long cBuffers;
    long cbBuffer;
    long cbAlign;
    long cbPrefix;
};

// Famine asks an upstream filter for more data and Flood for less.
enum QualityMessageType { Famine = 0, Flood = 1 };

// Proportion is the rate to aim for in thousandths, so 1000 keeps the current rate; Late is how
// late the sample stamped TimeStamp was, in REFERENCE_TIME units.
struct Quality {
    QualityMessageType Type;
    long Proportion;
    REFERENCE_TIME Late;
    REFERENCE_TIME TimeStamp;
};

struct IPersist : IUnknown {
    virtual HRESULT GetClassID(CLSID* pClassID) = 0;
};

// GetTime gives the clock's current time in 100-nanosecond units.
struct IReferenceClock : IUnknown {
    virtual HRESULT GetTime(REFERENCE_TIME* pTime) = 0;
};

// Run's tStart is the stream-time offset; the graph manager in filtergraph.cpp always passes 0.
struct IMediaFilter : IPersist {
    virtual HRESULT Stop() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Run(REFERENCE_TIME tStart) = 0;
    // May wait up to the timeout for a state change that is still in progress.
    virtual HRESULT GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) = 0;
    virtual HRESULT SetSyncSource(IReferenceClock* pClock) = 0;
    virtual HRESULT GetSyncSource(IReferenceClock** pClock) = 0;
};

struct IPin;

// Next hands out up to cPins pins, each with a reference the caller releases, and returns S_FALSE
// when fewer were left.
struct IEnumPins : IUnknown {
    virtual HRESULT Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) = 0;
    virtual HRESULT Skip(ULONG cPins) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumPins** ppEnum) = 0;
};

struct IEnumMediaTypes : IUnknown {
    // Each type is CoTaskMemAlloc'd; the caller frees it with DeleteMediaType.
    virtual HRESULT Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched) = 0;
    virtual HRESULT Skip(ULONG cMediaTypes) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumMediaTypes** ppEnum) = 0;
};

struct IBaseFilter : IMediaFilter {
    virtual HRESULT EnumPins(IEnumPins** ppEnum) = 0;
    // Looks a pin up by the id string that QueryId returns.
    virtual HRESULT FindPin(LPCWSTR Id, IPin** ppPin) = 0;
    virtual HRESULT QueryFilterInfo(FILTER_INFO* pInfo) = 0;
    // The graph is not referenced by the filter: it owns the filter.
    virtual HRESULT JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) = 0;
    virtual HRESULT QueryVendorInfo(LPWSTR* pVendorInfo) = 0;
};

// Connect is called on the output pin, which offers the connection to the given input pin through
// ReceiveConnection; with a null pmt the pins choose a type between themselves.
struct IPin : IUnknown {
    virtual HRESULT Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT Disconnect() = 0;
    // VFW_E_NOT_CONNECTED with *pPin none when the pin has no peer.
    virtual HRESULT ConnectedTo(IPin** pPin) = 0;
    // Fills pmt, whose format block the caller then owns and frees.
    virtual HRESULT ConnectionMediaType(AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT QueryPinInfo(PIN_INFO* pInfo) = 0;
    virtual HRESULT QueryDirection(PIN_DIRECTION* pPinDir) = 0;
    virtual HRESULT QueryId(LPWSTR* Id) = 0;
    virtual HRESULT QueryAccept(const AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT EnumMediaTypes(IEnumMediaTypes** ppEnum) = 0;
    virtual HRESULT QueryInternalConnections(IPin** apPin, ULONG* nPin) = 0;
    // Sent downstream on input pins: end of data, the two ends of a flush, and the start, stop and
    // rate of the samples that follow.
    virtual HRESULT EndOfStream() = 0;
    virtual HRESULT BeginFlush() = 0;
    virtual HRESULT EndFlush() = 0;
    virtual HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) = 0;
};

struct IQualityControl : IUnknown {
    virtual HRESULT Notify(IBaseFilter* pSelf, Quality q) = 0;
    virtual HRESULT SetSink(IQualityControl* piqc) = 0;
};

// A buffer from an IMemAllocator: GetSize is its capacity and GetActualDataLength the bytes in
// use, which SetActualDataLength must keep within GetSize.
struct IMediaSample : IUnknown {
    virtual HRESULT GetPointer(BYTE** ppBuffer) = 0;
    virtual long GetSize() = 0;
    // Start and end times in REFERENCE_TIME units.
    virtual HRESULT GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) = 0;
    virtual HRESULT SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) = 0;
    // The Is methods answer S_OK for true and S_FALSE for false, not a BOOL.
    virtual HRESULT IsSyncPoint() = 0;
    virtual HRESULT SetSyncPoint(BOOL bIsSyncPoint) = 0;
    virtual HRESULT IsPreroll() = 0;
    virtual HRESULT SetPreroll(BOOL bIsPreroll) = 0;
    virtual long GetActualDataLength() = 0;
    virtual HRESULT SetActualDataLength(long lLen) = 0;
    virtual HRESULT GetMediaType(AM_MEDIA_TYPE** ppMediaType) = 0;
    virtual HRESULT SetMediaType(AM_MEDIA_TYPE* pMediaType) = 0;
    virtual HRESULT IsDiscontinuity() = 0;
    virtual HRESULT SetDiscontinuity(BOOL bDiscontinuity) = 0;
    virtual HRESULT GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) = 0;
    virtual HRESULT SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) = 0;
};

// SetProperties is called while decommitted, Commit then allocates the buffers, GetBuffer hands
// out one sample at a time, and Decommit ends the handing out.
struct IMemAllocator : IUnknown {
    virtual HRESULT SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                                  ALLOCATOR_PROPERTIES* pActual) = 0;
    virtual HRESULT GetProperties(ALLOCATOR_PROPERTIES* pProps) = 0;
    virtual HRESULT Commit() = 0;
    virtual HRESULT Decommit() = 0;
    // Waits for a free sample while committed; VFW_E_NOT_COMMITTED once decommitted.
    virtual HRESULT GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime,
                              REFERENCE_TIME* pEndTime, DWORD dwFlags) = 0;
    // Puts a sample back on the allocator's free list.
    virtual HRESULT ReleaseBuffer(IMediaSample* pBuffer) = 0;
};

// During connection the output pin asks the input pin for its allocator or requirements, then
// names the allocator in use with NotifyAllocator; Receive delivers one sample, and
// ReceiveCanBlock returns S_OK when Receive may block.
struct IMemInputPin : IUnknown {
    virtual HRESULT GetAllocator(IMemAllocator** ppAllocator) = 0;
    virtual HRESULT NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) = 0;
    virtual HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) = 0;
    virtual HRESULT Receive(IMediaSample* pSample) = 0;
    virtual HRESULT ReceiveMultiple(IMediaSample** pSamples, long nSamples,
                                    long* nSamplesProcessed) = 0;
    virtual HRESULT ReceiveCanBlock() = 0;
};

struct IAMovieSetup : IUnknown {
    virtual HRESULT Register() = 0;
    virtual HRESULT Unregister() = 0;
};

// The graph manager's own enumerator walks a snapshot made by CSnapshotEnum.
struct IEnumFilters : IUnknown {
    virtual HRESULT Next(ULONG cFilters, IBaseFilter** ppFilter, ULONG* pcFetched) = 0;
    virtual HRESULT Skip(ULONG cFilters) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumFilters** ppEnum) = 0;
};

struct IFilterGraph : IUnknown {
    // The graph takes a reference; a name of none makes one up, a name in use is
    // VFW_E_DUPLICATE_NAME.
    virtual HRESULT AddFilter(IBaseFilter* pFilter, LPCWSTR pName) = 0;
    virtual HRESULT RemoveFilter(IBaseFilter* pFilter) = 0;
    virtual HRESULT EnumFilters(IEnumFilters** ppEnum) = 0;
    virtual HRESULT FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) = 0;
    // pmt may be null, leaving the type to the two pins.
    virtual HRESULT ConnectDirect(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT Reconnect(IPin* ppin) = 0;
    virtual HRESULT Disconnect(IPin* ppin) = 0;
    virtual HRESULT SetDefaultSyncSource() = 0;
};

// Adds graph-building calls on top of IFilterGraph.
struct IGraphBuilder : IFilterGraph {
    virtual HRESULT Connect(IPin* ppinOut, IPin* ppinIn) = 0;
    virtual HRESULT Render(IPin* ppinOut) = 0;
    virtual HRESULT RenderFile(LPCWSTR lpcwstrFile, LPCWSTR lpcwstrPlayList) = 0;
    virtual HRESULT AddSourceFilter(LPCWSTR lpcwstrFileName, LPCWSTR lpcwstrFilterName,
                                    IBaseFilter** ppFilter) = 0;
    // hFile is an OS file handle carried as an integer.
    virtual HRESULT SetLogFile(uintptr_t hFile) = 0;
    virtual HRESULT Abort() = 0;
    virtual HRESULT ShouldOperationContinue() = 0;
};

// Controls the whole graph at once rather than a single filter.
struct IMediaControl : IUnknown {
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    // Returns once every filter has stopped, so that no sample is delivered afterwards.
    virtual HRESULT Stop() = 0;
    // Gives the state as an OAFilterState holding a FILTER_STATE value.
    virtual HRESULT GetState(LONG msTimeout, OAFilterState* pfs) = 0;
    virtual HRESULT StopWhenReady() = 0;
};

// Bind each interface type to its id, for code that finds the id from the type.
VEK_DECLARE_INTERFACE_ID(IKsPropertySet, IID_IKsPropertySet);
VEK_DECLARE_INTERFACE_ID(IPersist, IID_IPersist);
VEK_DECLARE_INTERFACE_ID(IMediaFilter, IID_IMediaFilter);
VEK_DECLARE_INTERFACE_ID(IBaseFilter, IID_IBaseFilter);
VEK_DECLARE_INTERFACE_ID(IPin, IID_IPin);
VEK_DECLARE_INTERFACE_ID(IEnumPins, IID_IEnumPins);
VEK_DECLARE_INTERFACE_ID(IEnumMediaTypes, IID_IEnumMediaTypes);
VEK_DECLARE_INTERFACE_ID(IMemInputPin, IID_IMemInputPin);
VEK_DECLARE_INTERFACE_ID(IMemAllocator, IID_IMemAllocator);
VEK_DECLARE_INTERFACE_ID(IMediaSample, IID_IMediaSample);
VEK_DECLARE_INTERFACE_ID(IFilterGraph, IID_IFilterGraph);
VEK_DECLARE_INTERFACE_ID(IGraphBuilder, IID_IGraphBuilder);
VEK_DECLARE_INTERFACE_ID(IMediaControl, IID_IMediaControl);
VEK_DECLARE_INTERFACE_ID(IReferenceClock, IID_IReferenceClock);
VEK_DECLARE_INTERFACE_ID(IQualityControl, IID_IQualityControl);
VEK_DECLARE_INTERFACE_ID(IEnumFilters, IID_IEnumFilters);
VEK_DECLARE_INTERFACE_ID(IAMovieSetup, IID_IAMovieSetup);
