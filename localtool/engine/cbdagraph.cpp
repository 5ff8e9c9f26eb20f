/*
 * Builds, tunes and dismantles the BDA capture graph. BuildGraph creates the filter graph, finds
 * or creates the tuning space, and adds the network provider that the space's network type names.
 * It then adds the chosen tuner device and joins tuner, receiver component, infinite tee,
 * demultiplexer, transport information filter and a new sink filter. Failures from the tuner
 * connection on return a BuildGraphResult. CreateTuneRequest then puts the fixed DVB-S locator on
 * the provider and runs the graph. DestroyGraph stops the graph, releases ksPropertySet under
 * ksPropertyLock and drops every filter reference except the sink and the tuning space, which stay
 * until the next build replaces the sink.
 */
#include "localtool/engine/cbdagraph.h"

#include "localtool/engine/dev_enum.h"
#include "localtool/engine/externalmemory.h"
#include "localtool/engine/filterlock.h"

#include <QtGlobal>

#include <cstdlib>
#include <cstring>

namespace
{

// The fixed tuning of CreateTuneRequest.
constexpr long kCarrierKHz = 12538 * 1000;
constexpr long kOscillatorKHz = 11300 * 1000;
constexpr long kLnbSwitchKHz = 20000000;
constexpr long kSymbolRate = 41250;

// A BSTR for the duration of one call.
class TempBstr
{
public:
    explicit TempBstr(const wchar_t* text) : m_value(SysAllocString(text)) {}
    ~TempBstr() { SysFreeString(m_value); }
    TempBstr(const TempBstr&) = delete;
    TempBstr& operator=(const TempBstr&) = delete;
    operator BSTR() const { return m_value; }

private:
    BSTR m_value;
};

// True when ConnectedTo reports no peer; any peer reference is dropped on return. peerResult
// receives ConnectedTo's own result, so ConnectFilters can tell a plain unconnected pin
// (VFW_E_NOT_CONNECTED) from a pin whose query failed.
bool pinIsFree(IPin* pin, HRESULT* peerResult = nullptr)
{
    CComPtr<IPin> peer;
    HRESULT hr = pin->ConnectedTo(&peer);
    if (peerResult)
        *peerResult = hr;
    return !peer;
}

// The first pin of `filter` in the direction that has no peer, with a reference, or none.
CComPtr<IPin> firstFreePin(IBaseFilter* filter, PIN_DIRECTION direction)
{
    CComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins)) || !pins)
        return {};
    CComPtr<IPin> pin;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION dir;
        if (pinIsFree(pin) && SUCCEEDED(pin->QueryDirection(&dir)) && dir == direction)
            return pin;
    }
    return {};
}

} // namespace

CBDAGraph::CBDAGraph() = default;

CBDAGraph::~CBDAGraph()
{
    // Each step of DestroyGraph skips empty pointers, so an object whose graph was never built
    // releases only what it holds.
    DestroyGraph();
}

void CBDAGraph::ReleasePropertySet()
{
    // Held so this release cannot overlap CreateTuneRequest, which keeps the same lock for its
    // whole run.
    QMutexLocker lock(&ksPropertyLock);
    if (ksPropertySet) {
        ksPropertySet->Release();
        ksPropertySet = nullptr;
    }
}

int CBDAGraph::BuildGraph(int deviceIndex)
{
    // -1 marks that no device is chosen; nothing is created and 0 is returned, as on success.
    if (deviceIndex == -1)
        return 0;

    graphBuilder.CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER);
    if (!graphBuilder) {
        qDebug("CreateFilterGraph Failed");
        return 0;
    }
    // mediaControl comes from the same graph object and later drives Run and Stop for every filter
    // added below.
    graphBuilder.QueryInterface(&mediaControl);

    // Attach takes over the reference GetTuningSpace returns without adding another, and it
    // releases a tuning space left from an earlier build.
    tuningSpace.Attach(GetTuningSpace());

    // The network provider of the tuning space's network type.
    CComPtr<IBaseFilter> provider;
    // The tuning space stores the provider's class as a string, and CLSIDFromString turns it back
    // into the class to create. Without a tuning space, or on any failure, provider stays empty
    // and the build stops with 0.
    if (tuningSpace) {
        BSTR networkType = nullptr;
        CLSID providerClass = GUID_NULL;
        if (SUCCEEDED(tuningSpace->get_NetworkType(&networkType)) &&
            SUCCEEDED(CLSIDFromString(networkType, &providerClass)))
            provider.CoCreateInstance(providerClass, nullptr, CLSCTX_INPROC_SERVER);
        SysFreeString(networkType);
    }
    if (!provider) {
        qDebug("CreateDVBSNetworkProvider Failed");
        return 0;
    }
    {
        // A default request from the tuning space is put on the provider before the provider
        // enters the graph; the real locator comes later from CreateTuneRequest.
        CComPtr<ITuneRequest> request;
        tuningSpace->CreateTuneRequest(&request);
        CComPtr<ITuner> tuner;
        if (SUCCEEDED(provider.QueryInterface(&tuner))) {
            tuner->put_TuningSpace(tuningSpace);
            if (request)
                tuner->put_TuneRequest(request);
        }
    }
    networkProvider = provider;
    graphBuilder->AddFilter(networkProvider, L"Network DVBS Provider");

    // The capture device at the chosen position.
    bool tunerAdded = false;
    // Monikers are counted from 0 in enumeration order. With deviceIndex 2, the first two are
    // skipped and the third is bound; an index past the end leaves tunerFilter empty.
    if (dev_enum* e = enum_create(KSCATEGORY_BDA_NETWORK_TUNER)) {
        int position = 0;
        while (enum_next(e) == 0) {
            if (position++ != deviceIndex)
                continue;
            if (enum_bind_filter(e, &tunerFilter) == 0)
                tunerAdded = SUCCEEDED(graphBuilder->AddFilter(tunerFilter, nullptr));
            break;
        }
        enum_free(e);
    }
    // The build goes on without a tuner: ConnectFilters then gets a null downstream filter, fails,
    // and the result is BuildTunerNotConnected.
    if (!tunerAdded)
        qDebug("CreateTunerDevice Failed");

    if (FAILED(ConnectFilters(graphBuilder, networkProvider, tunerFilter))) {
        ReleaseGraph();
        return BuildTunerNotConnected;
    }
    // receiverFilter is released here because ReleaseGraph does not touch it; AddReceiverComponent
    // has already removed every failed candidate from the graph.
    if (FAILED(AddReceiverComponent(graphBuilder, tunerFilter, &receiverFilter))) {
        receiverFilter.Release();
        ReleaseGraph();
        return BuildNoReceiver;
    }

    demuxFilter.CoCreateInstance(CLSID_MPEG2Demultiplexer, nullptr, CLSCTX_INPROC_SERVER);
    if (!demuxFilter) {
        qDebug("CreateMPEG2Demultiplexer Failed");
        return BuildNoDemultiplexer;
    }
    graphBuilder->AddFilter(demuxFilter, L"MPEG2 Demultiplexer");

    teeFilter.CoCreateInstance(CLSID_InfTee, nullptr, CLSCTX_INPROC_SERVER);
    if (!teeFilter) {
        qDebug("CreateInfinitePinTee Failed");
        return BuildNoInfTee;
    }
    graphBuilder->AddFilter(teeFilter, L"Infinite pin tee splitter");

    // FindFilter returns a reference of its own, which Attach takes over.
    tifFilter.Attach(FindFilter(KSCATEGORY_BDA_TRANSPORT_INFORMATION));
    if (!tifFilter)
        return BuildNoTransportInfo;
    graphBuilder->AddFilter(tifFilter, L"transport information filter");

    // The previous sink went with its graph; this drops the last reference to it.
    sinkFilter.Release();
    HRESULT hr = S_OK;
    // filterLock becomes both the filter's state lock and its pin's receive lock, so Receive and
    // the GUI's kbCount carry serialise on it.
    sinkFilter = new CDestFilter(nullptr, &filterLock, &hr);
    graphBuilder->AddFilter(sinkFilter, L"Dest Filter");

    // ConnectPins reports nothing back, so a failed link here still yields 0. The tee is joined
    // twice, and each call takes its first unconnected output, so the demultiplexer gets one
    // output and the sink the next.
    ConnectPins(graphBuilder, tunerFilter, receiverFilter);
    ConnectPins(graphBuilder, receiverFilter, teeFilter);
    ConnectPins(graphBuilder, teeFilter, demuxFilter);
    ConnectPins(graphBuilder, teeFilter, sinkFilter);
    ConnectPins(graphBuilder, demuxFilter, tifFilter);
    return 0;
}

HRESULT CBDAGraph::ConnectFilters(IGraphBuilder* graph, IBaseFilter* upstream,
                                  IBaseFilter* downstream)
{
    // Returns S_OK at the first connection from a free output pin of upstream to a free input pin
    // of downstream. The outer loop moves to the next output only when no input accepted the
    // current one, and IGraphBuilder::Connect may insert intermediate filters.
    if (!graph || !upstream || !downstream)
        return E_FAIL;
    CComPtr<IEnumPins> upPins;
    HRESULT hr = upstream->EnumPins(&upPins);
    if (FAILED(hr))
        return hr;
    CComPtr<IPin> out;
    while (upPins->Next(1, &out, nullptr) == S_OK) {
        PIN_INFO outInfo{};
        hr = out->QueryPinInfo(&outInfo);
        if (FAILED(hr))
            return hr;
        // QueryPinInfo adds a reference to the owning filter; it is dropped at once because only
        // the direction is used.
        if (outInfo.pFilter)
            outInfo.pFilter->Release();
        if (outInfo.dir != PINDIR_OUTPUT || !pinIsFree(out))
            continue;

        CComPtr<IEnumPins> downPins;
        hr = downstream->EnumPins(&downPins);
        if (FAILED(hr))
            return hr;
        CComPtr<IPin> in;
        while (downPins->Next(1, &in, nullptr) == S_OK) {
            PIN_INFO inInfo{};
            if (FAILED(in->QueryPinInfo(&inInfo)))
                continue;
            if (inInfo.pFilter)
                inInfo.pFilter->Release();
            HRESULT peer = S_OK;
            const bool free = pinIsFree(in, &peer);
            // Input pins whose connection state cannot be read are skipped rather than treated as
            // free.
            if (peer != VFW_E_NOT_CONNECTED && FAILED(peer))
                continue;
            if (inInfo.dir == PINDIR_INPUT && free && SUCCEEDED(graph->Connect(out, in)))
                return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT CBDAGraph::AddReceiverComponent(IGraphBuilder* graph, IBaseFilter* tuner,
                                        IBaseFilter** receiver)
{
    *receiver = nullptr;
    // Each receiver component of the category is added to the graph and tried against the tuner's
    // outputs. A candidate that does not connect is removed again, so only the one that connects
    // stays in the graph.
    dev_enum* e = enum_create(KSCATEGORY_BDA_RECEIVER_COMPONENT);
    if (!e)
        return E_FAIL;
    while (enum_next(e) == 0) {
        CComPtr<IBaseFilter> candidate;
        if (enum_bind_filter(e, &candidate) != 0)
            continue;
        if (FAILED(graph->AddFilter(candidate, nullptr)))
            qDebug("FAILED: Cannot add the filter to the graph");
        HRESULT hr = E_FAIL;
        try {
            hr = ConnectFilters(graph, tuner, candidate);
        } catch (...) {
            // A driver fault while connecting counts as this candidate's failure.
            hr = E_FAIL;
        }
        if (SUCCEEDED(hr)) {
            enum_free(e);
            *receiver = candidate.Detach();
            return S_OK;
        }
        graph->RemoveFilter(candidate);
    }
    enum_free(e);
    return E_FAIL;
}

void CBDAGraph::ConnectPins(IGraphBuilder* graph, IBaseFilter* from, IBaseFilter* to)
{
    // Joins the first free output pin of `from` to the first free input pin of `to`; every failure
    // is only logged, and nothing is returned.
    if (!graph) {
        qDebug("ConnectPins builder == NULL");
        return;
    }
    if (!from) {
        qDebug("ConnectPins out_from == NULL");
        return;
    }
    if (!to) {
        qDebug("ConnectPins in_to == NULL");
        return;
    }
    CComPtr<IPin> out = firstFreePin(from, PINDIR_OUTPUT);
    if (!out) {
        qDebug("CBDAGraph::ConnectPins() - No output pin found on filter");
        return;
    }
    CComPtr<IPin> in = firstFreePin(to, PINDIR_INPUT);
    if (!in) {
        qDebug("CBDAGraph::ConnectPins() - No input pin found on filter");
        return;
    }
    if (graph->Connect(out, in) != S_OK)
        qDebug("CBDAGraph::ConnectPins() - Could not connect pins together. Error was: ");
}

IBaseFilter* CBDAGraph::FindFilter(const GUID& category)
{
    // Returns the first device of `category` whose FriendlyName can be read and which binds as a
    // filter, with a reference for the caller. The name itself is discarded, and a moniker whose
    // storage cannot be bound ends the search with none.
    CComPtr<ICreateDevEnum> devEnum;
    if (FAILED(devEnum.CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_ALL)))
        return nullptr;
    CComPtr<IEnumMoniker> monikers;
    if (devEnum->CreateClassEnumerator(category, &monikers, 0) != S_OK)
        return nullptr;
    CComPtr<IMoniker> moniker;
    while (monikers->Next(1, &moniker, nullptr) == S_OK) {
        CComPtr<IPropertyBag> bag;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                          reinterpret_cast<void**>(&bag)))) {
            qDebug("FindFilter(): Cannot BindToStorage");
            return nullptr;
        }
        VARIANT name;
        VariantInit(&name);
        name.vt = VT_BSTR;
        HRESULT hr = bag->Read(L"FriendlyName", &name, nullptr);
        VariantClear(&name);
        if (FAILED(hr)) {
            qDebug("FindFilter(): IPropertyBag->Read method failed");
            continue;
        }
        IBaseFilter* filter = nullptr;
        if (SUCCEEDED(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                            reinterpret_cast<void**>(&filter))) &&
            filter)
            return filter;
    }
    return nullptr;
}

IPin* CBDAGraph::FindPinByName(IBaseFilter* filter, const char* name)
{
    if (!filter || !name)
        return nullptr;
    CComPtr<IEnumPins> pins;
    if (filter->EnumPins(&pins) != S_OK || !pins)
        return nullptr;
    pins->Reset();
    CComPtr<IPin> found;
    CComPtr<IPin> pin;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_INFO info{};
        if (FAILED(pin->QueryPinInfo(&info)))
            continue;
        if (info.pFilter)
            info.pFilter->Release();
        // A wide pin-name character may take several bytes in the multibyte encoding, hence four
        // bytes per character. A failed conversion (-1) terminates the text at position 0.
        char text[MAX_PIN_NAME * 4];
        size_t n = std::wcstombs(text, info.achName, sizeof text - 1);
        text[n == static_cast<size_t>(-1) ? 0 : n] = 0;
        if (std::strstr(text, name))
            found = pin;
    }
    return found.Detach();
}

ITuningSpace* CBDAGraph::GetTuningSpace()
{
    // Looks through the system's tuning spaces for the one whose unique name is kTuningSpaceName
    // and returns it with a reference. If none matches, a new one is created and added to the
    // container, so later builds find it.
    CComPtr<ITuningSpaceContainer> container;
    if (FAILED(container.CoCreateInstance(CLSID_SystemTuningSpaces, nullptr, CLSCTX_INPROC_SERVER)))
        return nullptr;
    CComPtr<IEnumTuningSpaces> spaces;
    if (SUCCEEDED(container->get_EnumTuningSpaces(&spaces)) && spaces) {
        spaces->Reset();
        CComPtr<ITuningSpace> space;
        while (spaces->Next(1, &space, nullptr) == S_OK) {
            BSTR unique = nullptr;
            bool match = SUCCEEDED(space->get_UniqueName(&unique)) && unique &&
                         std::wcscmp(unique, kTuningSpaceName) == 0;
            SysFreeString(unique);
            if (match)
                return space.Detach();
        }
    }
    ITuningSpace* created = CreateTuningSpace();
    if (created)
        container->Add(created, nullptr);
    return created;
}

ITuningSpace* CBDAGraph::CreateTuningSpace()
{
    CComPtr<ILocator> locator;
    locator.CoCreateInstance(CLSID_DVBSLocator, nullptr, CLSCTX_INPROC_SERVER);
    CComPtr<IDVBTuningSpace2> space;
    if (FAILED(space.CoCreateInstance(CLSID_DVBSTuningSpace, nullptr, CLSCTX_INPROC_SERVER)))
        return nullptr;
    // The network type recorded here is what BuildGraph reads back to create the provider.
    space->put__NetworkType(CLSID_DVBSNetworkProvider);
    space->put_SystemType(DVB_Satellite);
    space->put_DefaultLocator(locator);
    // Each TempBstr temporary lives until the end of its full expression, so its string is freed
    // only after the put_ call has returned.
    space->put_FrequencyMapping(TempBstr(L""));
    space->put_FriendlyName(TempBstr(L"Local DVBS Tuner"));
    space->put_UniqueName(TempBstr(kTuningSpaceName));
    CComPtr<IDVBSTuningSpace> dvbs;
    if (SUCCEEDED(space.QueryInterface(&dvbs))) {
        // The oscillators and LNB switch start at -1 here; CreateTuneRequest writes the fixed
        // values over them before each tune.
        dvbs->put_HighOscillator(-1);
        dvbs->put_InputRange(TempBstr(L"-1"));
        dvbs->put_LNBSwitch(-1);
        dvbs->put_LowOscillator(-1);
        dvbs->put_SpectralInversion(BDA_SPECTRAL_INVERSION_NOT_SET);
    }
    ITuningSpace* result = nullptr;
    // The caller receives the reference from this QueryInterface; the local space pointer drops
    // its own reference on return.
    space.QueryInterface(&result);
    return result;
}

void CBDAGraph::CreateTuneRequest()
{
    // The lock is held for the whole tune, so ReleasePropertySet cannot run in between.
    QMutexLocker lock(&ksPropertyLock);
    if (!tuningSpace) {
        qDebug("CreateTuneRequest: Can't create tune request");
        return;
    }
    CComPtr<IDVBSTuningSpace> space;
    if (FAILED(tuningSpace.QueryInterface(&space)) || !space) {
        qDebug("Cannot QI for an IDVBSTuningSpace");
        return;
    }
    // These values are written onto the shared tuningSpace before the request is created from it,
    // so the request inherits them.
    space->put__NetworkType(CLSID_DVBSNetworkProvider);
    space->put_LNBSwitch(kLnbSwitchKHz);
    space->put_HighOscillator(kOscillatorKHz);
    space->put_LowOscillator(kOscillatorKHz);

    CComPtr<ITuneRequest> request;
    if (FAILED(space->CreateTuneRequest(&request)) || !request) {
        qDebug("CreateTuneRequest: Can't create tune request.");
        return;
    }
    CComPtr<IDVBTuneRequest> dvbRequest;
    if (FAILED(request.QueryInterface(&dvbRequest)) || !dvbRequest) {
        qDebug("CreateDVBTuneRequest: Can't QI for IChannelTuneRequest.");
        return;
    }
    CComPtr<IDVBSLocator> locator;
    if (FAILED(locator.CoCreateInstance(CLSID_DVBSLocator, nullptr, CLSCTX_ALL))) {
        qDebug("Cannot create the DVBS locator failed");
        return;
    }
    locator->put_OuterFEC(BDA_FEC_VITERBI);
    locator->put_CarrierFrequency(kCarrierKHz);
    locator->put_SignalPolarisation(BDA_POLARISATION_LINEAR_H);
    locator->put_SymbolRate(kSymbolRate);
    if (FAILED(dvbRequest->put_Locator(locator))) {
        qDebug("Cannot put the locator");
        return;
    }
    CComPtr<IDVBTuneRequest> toPut;
    if (FAILED(dvbRequest.QueryInterface(&toPut)) || !toPut) {
        qDebug("Error on create pTuneRequest2");
        return;
    }
    // Without a provider or a built graph, the request is built but never applied.
    if (!networkProvider || !mediaControl)
        return;
    HRESULT hr = E_FAIL;
    CComPtr<ITuner> tuner;
    if (SUCCEEDED(networkProvider.QueryInterface(&tuner)))
        hr = tuner->put_TuneRequest(toPut);
    // The graph runs whether or not the provider accepted the request; hr only chooses the log
    // line.
    mediaControl->Run();
    if (SUCCEEDED(hr))
        qDebug("lock ok");
    else
        qDebug("KSPROPERTY_CTRL_TUNER set channel_change false");
}

void CBDAGraph::StopAndReleasePropertySet()
{
    // Stopping first means no streaming runs while the property set, and then the filters in the
    // callers, are released.
    if (mediaControl)
        mediaControl->Stop();
    ReleasePropertySet();
}

void CBDAGraph::ReleaseTunerAndGraph()
{
    // The tuner is removed from the graph before the graph's reference is dropped; the member's
    // own reference is released afterwards.
    if (tunerFilter) {
        if (graphBuilder)
            graphBuilder->RemoveFilter(tunerFilter);
        tunerFilter.Release();
    }
    // With the graph go its own references to the tee, the demultiplexer, the transport
    // information filter and the sink.
    graphBuilder.Release();
}

int CBDAGraph::DestroyGraph()
{
    StopAndReleasePropertySet();
    // Only the receiver and the provider are removed by name; the other filters leave with the
    // graph in ReleaseTunerAndGraph.
    if (graphBuilder) {
        if (receiverFilter)
            graphBuilder->RemoveFilter(receiverFilter);
        if (networkProvider)
            graphBuilder->RemoveFilter(networkProvider);
    }
    mediaControl.Release();
    receiverFilter.Release();
    demuxFilter.Release();
    teeFilter.Release();
    tifFilter.Release();
    networkProvider.Release();
    ReleaseTunerAndGraph();
    return 0;
}

int CBDAGraph::ReleaseGraph()
{
    StopAndReleasePropertySet();
    // After a failed tuner or receiver step, the graph holds only provider and tuner, since
    // AddReceiverComponent removes each failed candidate.
    if (graphBuilder && networkProvider)
        graphBuilder->RemoveFilter(networkProvider);
    mediaControl.Release();
    networkProvider.Release();
    ReleaseTunerAndGraph();
    return 0;
}
