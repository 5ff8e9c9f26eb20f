/*
 * A test IMediaSample over a QByteArray that the test owns. It counts references but never deletes
 * itself, reports the whole array as both size and data length, and answers the timing, media-type
 * and flag queries with fixed results. GetPointer is the one point a test controls. Setting
 * pointerResult to a failure code makes it return that code with a null pointer. Setting
 * holdPointer keeps the calling thread spinning inside it; the test watches inGetPointer to know
 * the call has started before it clears holdPointer.
 */
#pragma once
// A media sample of the test's own bytes, counted like a real one, whose data pointer can be
// made to fail or to wait (a Receive held in progress).

#include "platform/dshow.h"

#include <QByteArray>

#include <atomic>
#include <thread>

class FakeMediaSample final : public IMediaSample
{
public:
    explicit FakeMediaSample(QByteArray bytes) : data(std::move(bytes)) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IMediaSample || riid == IID_IUnknown) {
            *ppv = static_cast<IMediaSample*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs); }
    // Never deletes, so the sample must outlive every reference handed out; refs only counts.
    ULONG Release() override { return static_cast<ULONG>(--refs); } // lives on the stack

    HRESULT GetPointer(BYTE** ppBuffer) override
    {
        // Set before the wait, so another thread can see that the call has begun while it is still
        // held.
        inGetPointer = true;
        while (holdPointer)
            std::this_thread::yield();
        if (FAILED(pointerResult)) {
            *ppBuffer = nullptr;
            return pointerResult;
        }
        *ppBuffer = reinterpret_cast<BYTE*>(data.data());
        return S_OK;
    }
    long GetSize() override { return data.size(); }
    HRESULT GetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return E_NOTIMPL; }
    HRESULT SetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return E_NOTIMPL; }
    HRESULT IsSyncPoint() override { return S_FALSE; }
    HRESULT SetSyncPoint(BOOL) override { return S_OK; }
    HRESULT IsPreroll() override { return S_FALSE; }
    HRESULT SetPreroll(BOOL) override { return S_OK; }
    // Always the full array size; SetActualDataLength is not supported, so the length cannot be
    // shrunk.
    long GetActualDataLength() override { return data.size(); }
    HRESULT SetActualDataLength(long) override { return E_NOTIMPL; }
    HRESULT GetMediaType(AM_MEDIA_TYPE** ppMediaType) override
    {
        *ppMediaType = nullptr;
        return S_FALSE;
    }
    HRESULT SetMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT IsDiscontinuity() override { return S_FALSE; }
    HRESULT SetDiscontinuity(BOOL) override { return S_OK; }
    HRESULT GetMediaTime(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT SetMediaTime(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }

    QByteArray data;
    HRESULT pointerResult = S_OK;
    std::atomic<bool> holdPointer{false};
    std::atomic<bool> inGetPointer{false};
    // Starts at 1 for the reference that the creator holds.
    std::atomic<int> refs{1};
};
