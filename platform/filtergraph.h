#pragma once
// The filter-graph manager (CLSID_FilterGraph): holds the filters of a graph with their
// names, connects pins directly, and runs, pauses and stops the whole graph.
//
// State changes go from the downstream filters to the upstream ones, so that a renderer is
// ready before its source delivers and a source is stopped last. Stop returns once every
// filter has stopped; a source filter's streaming thread has then ended. Releasing the last
// reference stops the graph, breaks every connection and releases the filters.

#include "platform/baseclasses/ccritsec.h"
#include "platform/baseclasses/cunknown.h"
#include "platform/dshow.h"

#include <string>
#include <vector>

class CFilterGraph final : public CUnknown, public IGraphBuilder, public IMediaControl
{
public:
    explicit CFilterGraph(IUnknown* pUnk);
    ~CFilterGraph() override;

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv);

    // IFilterGraph
    HRESULT AddFilter(IBaseFilter* pFilter, LPCWSTR pName) override;
    HRESULT RemoveFilter(IBaseFilter* pFilter) override;
    HRESULT EnumFilters(IEnumFilters** ppEnum) override;
    HRESULT FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) override;
    HRESULT ConnectDirect(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) override;
    HRESULT Reconnect(IPin* ppin) override;
    HRESULT Disconnect(IPin* ppin) override;
    HRESULT SetDefaultSyncSource() override;
    // IGraphBuilder: Connect joins the two pins directly; no filters are put between them.
    HRESULT Connect(IPin* ppinOut, IPin* ppinIn) override;
    HRESULT Render(IPin* ppinOut) override;
    HRESULT RenderFile(LPCWSTR lpcwstrFile, LPCWSTR lpcwstrPlayList) override;
    HRESULT AddSourceFilter(LPCWSTR lpcwstrFileName, LPCWSTR lpcwstrFilterName,
                            IBaseFilter** ppFilter) override;
    HRESULT SetLogFile(uintptr_t hFile) override;
    HRESULT Abort() override;
    HRESULT ShouldOperationContinue() override;
    // IMediaControl
    HRESULT Run() override;
    HRESULT Pause() override;
    HRESULT Stop() override;
    HRESULT GetState(LONG msTimeout, OAFilterState* pfs) override;
    HRESULT StopWhenReady() override;

private:
    struct Entry {
        IBaseFilter* filter; // referenced
        std::wstring name;
    };

    // The filters, each after every filter downstream of it.
    std::vector<IBaseFilter*> DownstreamFirst();
    void DisconnectPins(IBaseFilter* pFilter);
    HRESULT StopLocked();
    bool Contains(IBaseFilter* pFilter) const;
    std::wstring UniqueName(LPCWSTR pName) const;

    CCritSec m_lock;
    std::vector<Entry> m_filters;
    FILTER_STATE m_state = State_Stopped;
    unsigned m_nameCounter = 0;
};
