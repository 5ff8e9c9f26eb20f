/*
 * Hands out the pin's preferred types by calling its GetMediaType at a running position, each as a
 * fresh copy. Before each Next, Skip and Clone it checks that the pin's media type version still
 * matches the one taken at creation or at the last Reset.
 */
#include "platform/baseclasses/cenummediatypes.h"

#include "platform/baseclasses/cbasepin.h"

// A clone starts where its source stands and keeps the source's version, so the two go out of sync
// together.
CEnumMediaTypes::CEnumMediaTypes(CBasePin* pPin, CEnumMediaTypes* pEnumMediaTypes)
    : CUnknown("CEnumMediaTypes", nullptr), m_pPin(pPin), m_Version(pPin->GetMediaTypeVersion())
{
    if (pEnumMediaTypes) {
        m_Position = pEnumMediaTypes->m_Position;
        m_Version = pEnumMediaTypes->m_Version;
    }
    m_pPin->AddRef();
}

CEnumMediaTypes::~CEnumMediaTypes()
{
    m_pPin->Release();
}

HRESULT CEnumMediaTypes::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IEnumMediaTypes)
        return GetInterface(static_cast<IEnumMediaTypes*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

bool CEnumMediaTypes::AreWeOutOfSync() const
{
    return m_pPin->GetMediaTypeVersion() != m_Version;
}

HRESULT CEnumMediaTypes::Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched)
{
    if (!ppMediaTypes)
        return E_POINTER;
    // A null count is allowed only when exactly one type is asked for.
    if (!pcFetched && cMediaTypes != 1)
        return E_POINTER;
    if (pcFetched)
        *pcFetched = 0;
    if (AreWeOutOfSync())
        return VFW_E_ENUM_OUT_OF_SYNC;
    ULONG fetched = 0;
    while (fetched < cMediaTypes) {
        CMediaType cmt;
        // Any answer other than S_OK ends the run, such as VFW_S_NO_MORE_ITEMS past the last type.
        if (m_pPin->GetMediaType(m_Position, &cmt) != S_OK)
            break;
        m_Position++;
        AM_MEDIA_TYPE* copy = CreateMediaType(&cmt);
        if (!copy)
            break;
        ppMediaTypes[fetched++] = copy;
    }
    if (pcFetched)
        *pcFetched = fetched;
    // Asking for 3 when the pin offers 2 yields 2 types and S_FALSE.
    return fetched == cMediaTypes ? S_OK : S_FALSE;
}

HRESULT CEnumMediaTypes::Skip(ULONG cMediaTypes)
{
    if (AreWeOutOfSync())
        return VFW_E_ENUM_OUT_OF_SYNC;
    // The number of types is not known ahead, so each step asks the pin whether the position
    // exists.
    for (ULONG i = 0; i < cMediaTypes; i++) {
        CMediaType cmt;
        if (m_pPin->GetMediaType(m_Position, &cmt) != S_OK)
            return S_FALSE;
        m_Position++;
    }
    return S_OK;
}

HRESULT CEnumMediaTypes::Reset()
{
    m_Position = 0;
    m_Version = m_pPin->GetMediaTypeVersion();
    return S_OK;
}

HRESULT CEnumMediaTypes::Clone(IEnumMediaTypes** ppEnum)
{
    if (!ppEnum)
        return E_POINTER;
    if (AreWeOutOfSync()) {
        *ppEnum = nullptr;
        return VFW_E_ENUM_OUT_OF_SYNC;
    }
    *ppEnum = new CEnumMediaTypes(m_pPin, this);
    (*ppEnum)->AddRef();
    return S_OK;
}
