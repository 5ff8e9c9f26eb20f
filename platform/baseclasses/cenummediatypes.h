#pragma once
// Enumerates the preferred media types of a CBasePin (its GetMediaType from position 0).
// Holds a reference to the pin; each type is handed out as a CoTaskMemAlloc'd copy.

#include "platform/baseclasses/cunknown.h"
#include "platform/dshow.h"

class CBasePin;

class CEnumMediaTypes final : public CUnknown, public IEnumMediaTypes
{
public:
    CEnumMediaTypes(CBasePin* pPin, CEnumMediaTypes* pEnumMediaTypes);

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched) override;
    HRESULT Skip(ULONG cMediaTypes) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumMediaTypes** ppEnum) override;

private:
    ~CEnumMediaTypes() override;
    bool AreWeOutOfSync() const;

    int m_Position = 0;
    CBasePin* m_pPin;
    LONG m_Version;
};
