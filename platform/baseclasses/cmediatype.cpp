/*
 * Wraps AM_MEDIA_TYPE so that each CMediaType owns its format block and holds a reference on its
 * pUnk. Copies go through CopyMediaType, which duplicates the format block and adds a reference,
 * and teardown goes through FreeMediaType. The free functions apply the same rules to
 * CoTaskMemAlloc'd structures passed between pins, and OfferOneMediaType fills the single-type
 * answer of a GetMediaType.
 */
#include "platform/baseclasses/cmediatype.h"

CMediaType::CMediaType()
{
    InitMediaType();
}

CMediaType::CMediaType(const GUID* type)
{
    InitMediaType();
    majortype = *type;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& rt)
{
    InitMediaType();
    CopyMediaType(this, &rt);
}

CMediaType::CMediaType(const CMediaType& rt) : CMediaType(static_cast<const AM_MEDIA_TYPE&>(rt)) {}

CMediaType::~CMediaType()
{
    FreeMediaType(*this);
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& rt)
{
    Set(rt);
    return *this;
}

CMediaType& CMediaType::operator=(const CMediaType& rt)
{
    Set(rt);
    return *this;
}

bool CMediaType::operator==(const CMediaType& rt) const
{
    // Only the three GUIDs and the format block are compared; sample size and the fixed-size and
    // compression flags are ignored.
    return majortype == rt.majortype && subtype == rt.subtype && formattype == rt.formattype &&
           cbFormat == rt.cbFormat &&
           (cbFormat == 0 || std::memcmp(pbFormat, rt.pbFormat, cbFormat) == 0);
}

HRESULT CMediaType::Set(const CMediaType& rt)
{
    return Set(static_cast<const AM_MEDIA_TYPE&>(rt));
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& rt)
{
    // Self-assignment returns early, because otherwise the format block would be freed before
    // being copied from.
    if (&rt == this)
        return S_OK;
    FreeMediaType(*this);
    return CopyMediaType(this, &rt);
}

bool CMediaType::IsValid() const
{
    return majortype != GUID_NULL;
}

void CMediaType::SetSampleSize(ULONG sz)
{
    if (sz == 0) {
        SetVariableSize();
    } else {
        bFixedSizeSamples = TRUE;
        lSampleSize = sz;
    }
}

bool CMediaType::SetFormat(const BYTE* pformat, ULONG length)
{
    // AllocFormatBuffer allocates before it frees, so a failure leaves the old format intact and
    // returns false; a length of 0 drops the format instead.
    if (length && !AllocFormatBuffer(length))
        return false;
    if (!length)
        ResetFormatBuffer();
    else
        std::memcpy(pbFormat, pformat, length);
    return true;
}

void CMediaType::ResetFormatBuffer()
{
    if (pbFormat)
        CoTaskMemFree(pbFormat);
    pbFormat = nullptr;
    cbFormat = 0;
}

BYTE* CMediaType::AllocFormatBuffer(ULONG length)
{
    // An equal length reuses the current block without clearing it.
    if (cbFormat == length)
        return pbFormat;
    auto* block = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (!block)
        return nullptr;
    ResetFormatBuffer();
    pbFormat = block;
    cbFormat = length;
    return pbFormat;
}

void CMediaType::InitMediaType()
{
    std::memset(static_cast<AM_MEDIA_TYPE*>(this), 0, sizeof(AM_MEDIA_TYPE));
    // After zeroing, a type claims fixed samples of 1 byte.
    lSampleSize = 1;
    bFixedSizeSamples = TRUE;
}

bool CMediaType::IsPartiallySpecified() const
{
    return majortype == GUID_NULL || formattype == GUID_NULL;
}

bool CMediaType::MatchesPartial(const CMediaType* ppartial) const
{
    // A GUID_NULL field in `ppartial` matches anything, so a partial type with only a major type
    // set matches every type of that major type; a format type that is given must match along with
    // identical format bytes.
    if (ppartial->majortype != GUID_NULL && majortype != ppartial->majortype)
        return false;
    if (ppartial->subtype != GUID_NULL && subtype != ppartial->subtype)
        return false;
    if (ppartial->formattype != GUID_NULL) {
        if (formattype != ppartial->formattype || cbFormat != ppartial->cbFormat)
            return false;
        if (cbFormat && std::memcmp(pbFormat, ppartial->pbFormat, cbFormat) != 0)
            return false;
    }
    return true;
}

void FreeMediaType(AM_MEDIA_TYPE& mt)
{
    // A format pointer is freed even when its length is 0, and the interface reference taken in
    // CopyMediaType is dropped here.
    if (mt.cbFormat != 0 || mt.pbFormat) {
        CoTaskMemFree(mt.pbFormat);
        mt.cbFormat = 0;
        mt.pbFormat = nullptr;
    }
    if (mt.pUnk) {
        mt.pUnk->Release();
        mt.pUnk = nullptr;
    }
}

void DeleteMediaType(AM_MEDIA_TYPE* pmt)
{
    if (!pmt)
        return;
    FreeMediaType(*pmt);
    CoTaskMemFree(pmt);
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* pSrc)
{
    auto* pmt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!pmt)
        return nullptr;
    if (FAILED(CopyMediaType(pmt, pSrc))) {
        CoTaskMemFree(pmt);
        return nullptr;
    }
    return pmt;
}

HRESULT CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource)
{
    *pmtTarget = *pmtSource;
    if (pmtSource->cbFormat != 0 && pmtSource->pbFormat) {
        pmtTarget->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(pmtSource->cbFormat));
        if (!pmtTarget->pbFormat) {
            pmtTarget->cbFormat = 0;
            return E_OUTOFMEMORY;
        }
        std::memcpy(pmtTarget->pbFormat, pmtSource->pbFormat, pmtTarget->cbFormat);
    } else {
        pmtTarget->pbFormat = nullptr;
        pmtTarget->cbFormat = 0;
    }
    if (pmtTarget->pUnk)
        pmtTarget->pUnk->AddRef();
    return S_OK;
}

HRESULT OfferOneMediaType(int iPosition, CMediaType* pmt, const GUID& majortype,
                          const GUID& subtype, ULONG sampleSize)
{
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    pmt->InitMediaType();
    pmt->SetType(&majortype);
    pmt->SetSubtype(&subtype);
    pmt->SetSampleSize(sampleSize);
    return S_OK;
}
