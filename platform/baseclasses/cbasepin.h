#pragma once
// The base of every pin: connection and media-type agreement with a peer pin, the pin's part
// of the filter state, and its name and direction. A pin's references are its filter's.

#include <atomic>
#include "platform/baseclasses/cbasefilter.h"
#include "platform/baseclasses/cmediatype.h"

class CBasePin : public CUnknown, public IPin, public IQualityControl
{
public:
    CBasePin(const char* pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
             LPCWSTR pName, PIN_DIRECTION dir);
    ~CBasePin() override;

    DECLARE_IUNKNOWN

    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // Forwarded to the filter, which owns its pins.
    ULONG NonDelegatingAddRef() override;
    ULONG NonDelegatingRelease() override;

    virtual LONG GetMediaTypeVersion();
    // Called by the filter when it goes from stopped to paused, and back.
    virtual HRESULT Active();
    virtual HRESULT Inactive();
    virtual HRESULT Run(REFERENCE_TIME tStart);
    // S_OK when the pin accepts the type.
    virtual HRESULT CheckMediaType(const CMediaType* pmt) = 0;
    virtual HRESULT SetMediaType(const CMediaType* pmt);
    // Checks the peer before a connection (the base: opposite direction).
    virtual HRESULT CheckConnect(IPin* pPin);
    // Undoes CheckConnect and what the connection set up.
    virtual HRESULT BreakConnect();
    virtual HRESULT CompleteConnect(IPin* pReceivePin);
    // The pin's preferred types, from position 0; VFW_S_NO_MORE_ITEMS past the last.
    virtual HRESULT GetMediaType(int iPosition, CMediaType* pMediaType);

    // IPin
    HRESULT Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
    HRESULT ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
    HRESULT Disconnect() override;
    HRESULT ConnectedTo(IPin** pPin) override;
    HRESULT ConnectionMediaType(AM_MEDIA_TYPE* pmt) override;
    HRESULT QueryPinInfo(PIN_INFO* pInfo) override;
    HRESULT QueryDirection(PIN_DIRECTION* pPinDir) override;
    HRESULT QueryId(LPWSTR* Id) override;
    HRESULT QueryAccept(const AM_MEDIA_TYPE* pmt) override;
    HRESULT EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    HRESULT QueryInternalConnections(IPin** apPin, ULONG* nPin) override;
    HRESULT EndOfStream() override;
    HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
    // IQualityControl
    HRESULT Notify(IBaseFilter* pSelf, Quality q) override;
    HRESULT SetSink(IQualityControl* piqc) override;

    bool IsConnected() const { return m_Connected != nullptr; }
    // The peer, without a reference.
    IPin* GetConnected() const { return m_Connected; }
    bool IsStopped() const { return m_pFilter->IsStopped(); }
    const wchar_t* Name() const { return m_name.c_str(); }
    CMediaType& CurrentMediaType() { return m_mt; }
    void IncrementTypeVersion() { m_TypeVersion.fetch_add(1); }

protected:
    HRESULT AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt);
    HRESULT TryMediaTypes(IPin* pReceivePin, const CMediaType* pmt, IEnumMediaTypes* pEnum);
    HRESULT AttemptConnection(IPin* pReceivePin, const CMediaType* pmt);
    HRESULT DisconnectInternal();

    std::wstring m_name;
    IPin* m_Connected = nullptr; // referenced while connected
    PIN_DIRECTION m_dir;
    CCritSec* m_pLock;
    // Set and cleared on the GUI thread, read by the streaming thread in CheckStreaming.
    std::atomic<bool> m_bRunTimeError{false};
    bool m_bTryMyTypesFirst = false;
    CBaseFilter* m_pFilter;
    IQualityControl* m_pQSink = nullptr; // not referenced
    std::atomic<LONG> m_TypeVersion{1};
    CMediaType m_mt;
    REFERENCE_TIME m_tStart = 0;
    REFERENCE_TIME m_tStop = 0;
    double m_dRate = 1.0;
};
