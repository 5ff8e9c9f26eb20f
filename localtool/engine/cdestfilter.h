#pragma once
// The system's own sink at the end of the capture graph: one input pin, CDumpInputPin, that
// records or streams the transport stream once a capture has enabled it.
//
// Created by CBDAGraph::BuildGraph on the GUI thread with filterLock; the graph's streaming
// thread calls the pin's Receive.

#include "platform/baseclasses/cbasefilter.h"

class CDumpInputPin;

// {90D647A7-DFBB-48F9-861F-33F3660C03FD}
inline constexpr CLSID CLSID_DestFilter = {
    0x90D647A7, 0xDFBB, 0x48F9, {0x86, 0x1F, 0x33, 0xF3, 0x66, 0x0C, 0x03, 0xFD}};

class CDestFilter : public CBaseFilter
{
public:
    // `pLock` is the filter's state lock and its pin's receive lock (filterLock).
    CDestFilter(LPUNKNOWN pUnk, CCritSec* pLock, HRESULT* phr);
    ~CDestFilter() override;

    // IBaseFilter, IMediaFilter and IPersist, and IUnknown; IAMovieSetup is not offered.
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    int GetPinCount() override;
    // The input pin for 0, none for any other n; no reference is added.
    CBasePin* GetPin(int n) override;

    CDumpInputPin* inputPin; // owned
};
