#pragma once
// The one capture graph of the open input: a DVB-S network provider feeding the input's BDA
// tuner filter, a receiver component behind it, and an infinite pin tee whose outputs feed the
// MPEG-2 demultiplexer (with the transport information filter behind it) and the sink filter.
// Built and torn down as a whole; every operation runs on the GUI thread.

#include "localtool/engine/cdestfilter.h"
#include "platform/bda/tuner.h"
#include "platform/comptr.h"
#include "platform/dshow.h"

// Results of BuildGraph other than 0.
enum BuildGraphResult : int {
    BuildTunerNotConnected = 6, // provider and tuner filter do not connect (or no tuner)
    BuildNoReceiver = 7,        // no receiver component connects to the tuner filter
    BuildNoDemultiplexer = 8,   // the MPEG-2 demultiplexer cannot be created
    BuildNoInfTee = 9,          // the infinite pin tee cannot be created
    BuildNoTransportInfo = 10,  // no transport information filter is found
};

// The unique name of the system's tuning space for the capture devices.
inline constexpr const wchar_t* kTuningSpaceName = L"kelvorante dvb-s";

class CBDAGraph
{
public:
    CBDAGraph();
    // Releases the references still held.
    ~CBDAGraph();
    CBDAGraph(const CBDAGraph&) = delete;
    CBDAGraph& operator=(const CBDAGraph&) = delete;

    // Builds the graph for the capture device at `deviceIndex` of the BDA network-tuner
    // category; 0, or a BuildGraphResult. -1 builds nothing.
    int BuildGraph(int deviceIndex);
    // Stops and tears down the graph (releasing ksPropertySet under ksPropertyLock); 0.
    // sinkFilter and tuningSpace stay.
    int DestroyGraph();
    // Tears down the partial graph of a build that failed at the tuner or receiver; 0.
    int ReleaseGraph();
    // Puts the fixed DVB-S tune request on the network provider and runs the graph, holding
    // ksPropertyLock throughout.
    void CreateTuneRequest();
    // The last pin of `filter` whose name contains `name` (8-bit text), with a reference, or
    // none.
    IPin* FindPinByName(IBaseFilter* filter, const char* name);

    CComPtr<IGraphBuilder> graphBuilder;
    CComPtr<IMediaControl> mediaControl; // Run and Stop of the whole graph
    CComPtr<ITuningSpace> tuningSpace;
    CComPtr<IBaseFilter> networkProvider; // "Network DVBS Provider"
    CComPtr<IBaseFilter> tunerFilter;
    CComPtr<IBaseFilter> receiverFilter;
    CComPtr<IBaseFilter> teeFilter;   // "Infinite pin tee splitter"
    CComPtr<IBaseFilter> demuxFilter; // "MPEG2 Demultiplexer"
    CComPtr<IBaseFilter> tifFilter;   // "transport information filter"
    CComPtr<CDestFilter> sinkFilter;  // "Dest Filter"; replaced by the next BuildGraph

private:
    HRESULT ConnectFilters(IGraphBuilder* graph, IBaseFilter* upstream, IBaseFilter* downstream);
    HRESULT AddReceiverComponent(IGraphBuilder* graph, IBaseFilter* tuner, IBaseFilter** receiver);
    void ConnectPins(IGraphBuilder* graph, IBaseFilter* from, IBaseFilter* to);
    IBaseFilter* FindFilter(const GUID& category);
    ITuningSpace* GetTuningSpace();
    ITuningSpace* CreateTuningSpace();
    void ReleasePropertySet();
    void StopAndReleasePropertySet();
    void ReleaseTunerAndGraph();
};
