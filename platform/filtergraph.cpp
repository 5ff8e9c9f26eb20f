/*
 * Implements the graph manager as a list of referenced filters with unique names, guarded by one
 * critical section. Run, Pause and Stop walk the filters in the order DownstreamFirst builds from
 * the pin connections as they are at that moment. Filters learn of the graph through
 * JoinFilterGraph when added and JoinFilterGraph with no graph when removed. Building a graph by
 * rendering a pin or a file is not done: those calls return E_NOTIMPL.
 */
#include "platform/filtergraph.h"

#include "platform/snapshotenum.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <functional>

namespace
{

using CEnumFilters =
    CSnapshotEnum<IEnumFilters, IBaseFilter, CComPtr<IBaseFilter>, &CopyReference<IBaseFilter>>;

// Calls `visit` for each pin of the filter, with a reference held during the call.
void forEachPin(IBaseFilter* pFilter, const std::function<void(IPin*)>& visit)
{
    CComPtr<IEnumPins> pins;
    if (FAILED(pFilter->EnumPins(&pins)) || !pins)
        return;
    // Pins are gathered first and visited afterwards, so visit runs with no enumeration in
    // progress and each pin stays referenced by `all` until the walk ends.
    std::vector<CComPtr<IPin>> all;
    for (;;) {
        IPin* pin = nullptr;
        // One pin at a time, with no fetched count, which the interface allows only for a count of
        // one; anything but S_OK, S_FALSE at the end included, stops the gathering.
        if (pins->Next(1, &pin, nullptr) != S_OK)
            break;
        CComPtr<IPin> held;
        // Attach takes over the reference Next gave without adding another.
        held.Attach(pin);
        all.push_back(held);
    }
    for (auto& pin : all)
        visit(pin);
}

} // namespace

CFilterGraph::CFilterGraph(IUnknown* pUnk) : CUnknown("CFilterGraph", pUnk) {}

CFilterGraph::~CFilterGraph()
{
    // Stops every filter, then breaks every connection while all filters are still held, and only
    // after that detaches and releases them.
    CAutoLock lock(&m_lock);
    StopLocked();
    for (auto& e : m_filters)
        DisconnectPins(e.filter);
    // m_filters is already empty while the filters are detached and released.
    std::vector<Entry> filters;
    filters.swap(m_filters);
    for (auto& e : filters) {
        e.filter->JoinFilterGraph(nullptr, nullptr);
        e.filter->Release();
    }
}

HRESULT CFilterGraph::CreateInstance(IUnknown* outer, REFIID riid, void** ppv)
{
    return CreateInstanceOf<CFilterGraph>(riid, ppv, outer);
}

HRESULT CFilterGraph::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    // IFilterGraph is answered with the IGraphBuilder pointer, which serves for it because
    // IGraphBuilder derives from IFilterGraph.
    if (riid == IID_IGraphBuilder || riid == IID_IFilterGraph)
        return GetInterface(static_cast<IGraphBuilder*>(this), ppv);
    if (riid == IID_IMediaControl)
        return GetInterface(static_cast<IMediaControl*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

bool CFilterGraph::Contains(IBaseFilter* pFilter) const
{
    return std::any_of(m_filters.begin(), m_filters.end(),
                       [pFilter](const Entry& e) { return e.filter == pFilter; });
}

// A free, non-empty name is kept; otherwise a four-digit counter from 1 is appended: with "Tee"
// taken the result is "Tee 0001", or "Tee 0002" if that is taken too, and no name gives "0001".
std::wstring CFilterGraph::UniqueName(LPCWSTR pName) const
{
    auto taken = [this](const std::wstring& n) {
        return std::any_of(m_filters.begin(), m_filters.end(),
                           [&n](const Entry& e) { return e.name == n; });
    };
    std::wstring base = pName ? pName : L"";
    if (!base.empty() && !taken(base))
        return base;
    for (unsigned i = 1;; i++) {
        wchar_t suffix[16];
        // Sixteen wide characters hold the space, up to ten digits of an unsigned and the zero.
        std::swprintf(suffix, 16, base.empty() ? L"%04u" : L" %04u", i);
        std::wstring candidate = base + suffix;
        if (!taken(candidate))
            return candidate;
    }
}

HRESULT CFilterGraph::AddFilter(IBaseFilter* pFilter, LPCWSTR pName)
{
    if (!pFilter)
        return E_POINTER;
    CAutoLock lock(&m_lock);
    // A filter already in the graph is refused with VFW_E_DUPLICATE_NAME, whatever name is given.
    if (Contains(pFilter))
        return VFW_E_DUPLICATE_NAME;
    std::wstring name = UniqueName(pName);
    // Only a given non-empty name that had to change reports VFW_S_DUPLICATE_NAME; a name made up
    // for none is plain S_OK.
    bool renamed = pName && *pName && name != pName;
    // The filter is told first, so one that refuses to join is neither referenced nor listed, and
    // its failure is returned.
    HRESULT hr = pFilter->JoinFilterGraph(static_cast<IGraphBuilder*>(this), name.c_str());
    if (FAILED(hr))
        return hr;
    pFilter->AddRef();
    m_filters.push_back({pFilter, name});
    return renamed ? VFW_S_DUPLICATE_NAME : S_OK;
}

void CFilterGraph::DisconnectPins(IBaseFilter* pFilter)
{
    // Each connection is broken at both ends, because Disconnect on a pin only clears that pin's
    // side.
    forEachPin(pFilter, [](IPin* pin) {
        CComPtr<IPin> peer;
        if (pin->ConnectedTo(&peer) == S_OK && peer) {
            peer->Disconnect();
            pin->Disconnect();
        }
    });
}

HRESULT CFilterGraph::RemoveFilter(IBaseFilter* pFilter)
{
    if (!pFilter)
        return E_POINTER;
    CAutoLock lock(&m_lock);
    auto it = std::find_if(m_filters.begin(), m_filters.end(),
                           [pFilter](const Entry& e) { return e.filter == pFilter; });
    if (it == m_filters.end())
        return VFW_E_NOT_FOUND;
    // The filter is stopped and unwired before it leaves the list; the graph's own m_state stays
    // as it was.
    pFilter->Stop();
    DisconnectPins(pFilter);
    m_filters.erase(it);
    pFilter->JoinFilterGraph(nullptr, nullptr);
    pFilter->Release();
    return S_OK;
}

HRESULT CFilterGraph::EnumFilters(IEnumFilters** ppEnum)
{
    if (!ppEnum)
        return E_POINTER;
    CAutoLock lock(&m_lock);
    // The enumerator holds its own references to the filters as they are now, so later adds and
    // removes do not change what it walks.
    std::vector<CComPtr<IBaseFilter>> filters;
    for (auto& e : m_filters)
        filters.emplace_back(e.filter);
    return CEnumFilters::Make(std::move(filters), ppEnum);
}

HRESULT CFilterGraph::FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter)
{
    if (!pName || !ppFilter)
        return E_POINTER;
    *ppFilter = nullptr;
    CAutoLock lock(&m_lock);
    for (auto& e : m_filters) {
        // Exact, case-sensitive match on the stored name, which may be the one UniqueName made up.
        if (e.name == pName) {
            *ppFilter = e.filter;
            e.filter->AddRef();
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

HRESULT CFilterGraph::ConnectDirect(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt)
{
    if (!ppinOut || !ppinIn)
        return E_POINTER;
    CAutoLock lock(&m_lock);
    // Connections are made only while the graph is stopped; the output pin then drives the
    // connection.
    if (m_state != State_Stopped)
        return VFW_E_NOT_STOPPED;
    return ppinOut->Connect(ppinIn, pmt);
}

HRESULT CFilterGraph::Reconnect(IPin*)
{
    return E_NOTIMPL;
}

HRESULT CFilterGraph::Disconnect(IPin* ppin)
{
    if (!ppin)
        return E_POINTER;
    return ppin->Disconnect();
}

HRESULT CFilterGraph::SetDefaultSyncSource()
{
    return S_OK;
}

HRESULT CFilterGraph::Connect(IPin* ppinOut, IPin* ppinIn)
{
    return ConnectDirect(ppinOut, ppinIn, nullptr);
}

HRESULT CFilterGraph::Render(IPin*)
{
    return E_NOTIMPL;
}

HRESULT CFilterGraph::RenderFile(LPCWSTR, LPCWSTR)
{
    return E_NOTIMPL;
}

HRESULT CFilterGraph::AddSourceFilter(LPCWSTR, LPCWSTR, IBaseFilter** ppFilter)
{
    if (ppFilter)
        *ppFilter = nullptr;
    return E_NOTIMPL;
}

HRESULT CFilterGraph::SetLogFile(uintptr_t)
{
    return S_OK;
}

HRESULT CFilterGraph::Abort()
{
    return S_OK;
}

HRESULT CFilterGraph::ShouldOperationContinue()
{
    return S_OK;
}

// Depth-first over output-pin connections, adding a filter after every filter it feeds: source to
// tee to renderer gives renderer, tee, source. `visiting` stops cycles, peers on filters outside
// the graph are not followed, and unconnected filters come in list order.
std::vector<IBaseFilter*> CFilterGraph::DownstreamFirst()
{
    std::vector<IBaseFilter*> order;
    std::vector<IBaseFilter*> visiting;
    std::function<void(IBaseFilter*)> visit = [&](IBaseFilter* f) {
        if (std::find(order.begin(), order.end(), f) != order.end() ||
            std::find(visiting.begin(), visiting.end(), f) != visiting.end())
            return;
        visiting.push_back(f);
        forEachPin(f, [&](IPin* pin) {
            PIN_DIRECTION dir;
            CComPtr<IPin> peer;
            if (FAILED(pin->QueryDirection(&dir)) || dir != PINDIR_OUTPUT ||
                pin->ConnectedTo(&peer) != S_OK)
                return;
            PIN_INFO info{};
            if (FAILED(peer->QueryPinInfo(&info)))
                return;
            IBaseFilter* downstream = info.pFilter;
            if (downstream) {
                if (Contains(downstream))
                    visit(downstream);
                // Drops the reference QueryPinInfo took on the owning filter.
                downstream->Release();
            }
        });
        order.push_back(f);
    };
    for (auto& e : m_filters)
        visit(e.filter);
    return order;
}

HRESULT CFilterGraph::Run()
{
    CAutoLock lock(&m_lock);
    HRESULT hr = S_OK;
    // A stopped graph is paused first, downstream first, so every filter passes through Paused
    // before Run.
    if (m_state == State_Stopped) {
        for (IBaseFilter* f : DownstreamFirst()) {
            HRESULT hrTmp = f->Pause();
            // The first failure becomes the result, but the remaining filters still change state,
            // and m_state is set even after a failure.
            if (FAILED(hrTmp) && SUCCEEDED(hr))
                hr = hrTmp;
        }
    }
    for (IBaseFilter* f : DownstreamFirst()) {
        HRESULT hrTmp = f->Run(0);
        if (FAILED(hrTmp) && SUCCEEDED(hr))
            hr = hrTmp;
    }
    m_state = State_Running;
    return hr;
}

HRESULT CFilterGraph::Pause()
{
    CAutoLock lock(&m_lock);
    HRESULT hr = S_OK;
    for (IBaseFilter* f : DownstreamFirst()) {
        HRESULT hrTmp = f->Pause();
        if (FAILED(hrTmp) && SUCCEEDED(hr))
            hr = hrTmp;
    }
    m_state = State_Paused;
    return hr;
}

HRESULT CFilterGraph::Stop()
{
    CAutoLock lock(&m_lock);
    return StopLocked();
}

// The caller holds m_lock; both Stop and the destructor use it.
HRESULT CFilterGraph::StopLocked()
{
    HRESULT hr = S_OK;
    for (IBaseFilter* f : DownstreamFirst()) {
        HRESULT hrTmp = f->Stop();
        if (FAILED(hrTmp) && SUCCEEDED(hr))
            hr = hrTmp;
    }
    m_state = State_Stopped;
    return hr;
}

// The timeout is not used: the state set by the last Run, Pause or Stop is returned at once.
HRESULT CFilterGraph::GetState(LONG, OAFilterState* pfs)
{
    if (!pfs)
        return E_POINTER;
    CAutoLock lock(&m_lock);
    *pfs = m_state;
    return S_OK;
}

// Stops at once, without waiting for the graph to be ready.
HRESULT CFilterGraph::StopWhenReady()
{
    return Stop();
}
