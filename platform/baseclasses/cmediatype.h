#pragma once
// A media type that owns its format block, and the helpers that copy and free the
// AM_MEDIA_TYPE structures passed between pins and enumerators.

#include "platform/dshow.h"

class CMediaType : public AM_MEDIA_TYPE
{
public:
    CMediaType();
    explicit CMediaType(const GUID* majortype);
    CMediaType(const AM_MEDIA_TYPE& rt);
    CMediaType(const CMediaType& rt);
    ~CMediaType();

    CMediaType& operator=(const AM_MEDIA_TYPE& rt);
    CMediaType& operator=(const CMediaType& rt);
    bool operator==(const CMediaType& rt) const;
    bool operator!=(const CMediaType& rt) const { return !(*this == rt); }

    HRESULT Set(const CMediaType& rt);
    HRESULT Set(const AM_MEDIA_TYPE& rt);
    bool IsValid() const;

    const GUID* Type() const { return &majortype; }
    void SetType(const GUID* ptype) { majortype = *ptype; }
    const GUID* Subtype() const { return &subtype; }
    void SetSubtype(const GUID* ptype) { subtype = *ptype; }
    const GUID* FormatType() const { return &formattype; }
    void SetFormatType(const GUID* pformattype) { formattype = *pformattype; }
    bool IsFixedSize() const { return bFixedSizeSamples != 0; }
    bool IsTemporalCompressed() const { return bTemporalCompression != 0; }
    ULONG GetSampleSize() const { return IsFixedSize() ? lSampleSize : 0; }
    // A size of 0 makes the samples variable-sized.
    void SetSampleSize(ULONG sz);
    void SetVariableSize() { bFixedSizeSamples = FALSE; }
    void SetTemporalCompression(BOOL bCompressed) { bTemporalCompression = bCompressed; }

    BYTE* Format() const { return pbFormat; }
    ULONG FormatLength() const { return cbFormat; }
    bool SetFormat(const BYTE* pFormat, ULONG length);
    void ResetFormatBuffer();
    BYTE* AllocFormatBuffer(ULONG length);
    void InitMediaType();
    // A type whose major type or format type is none is only partly given.
    bool IsPartiallySpecified() const;
    // Matches `ppartial` in every field that `ppartial` gives.
    bool MatchesPartial(const CMediaType* ppartial) const;
};

// The answer of a pin that prefers one type: E_INVALIDARG below position 0, the type at 0
// (major type, subtype, fixed sample size in bytes or 0 for variable), VFW_S_NO_MORE_ITEMS
// past it.
HRESULT OfferOneMediaType(int iPosition, CMediaType* pmt, const GUID& majortype,
                          const GUID& subtype, ULONG sampleSize);

// Frees the format block and the interface of a type, not the structure itself.
void FreeMediaType(AM_MEDIA_TYPE& mt);
// Frees a CoTaskMemAlloc'd type with its format block.
void DeleteMediaType(AM_MEDIA_TYPE* pmt);
// A CoTaskMemAlloc'd copy of `pSrc`, or none when memory runs out.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* pSrc);
HRESULT CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource);
