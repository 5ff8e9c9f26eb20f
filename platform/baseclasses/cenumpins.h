#pragma once
// Enumerates the pins of a CBaseFilter. Holds a reference to the filter; hands out each pin
// with a reference. A change of the filter's pins makes Next and Skip answer
// VFW_E_ENUM_OUT_OF_SYNC until Reset.

#include "platform/baseclasses/cunknown.h"
#include "platform/dshow.h"

class CBaseFilter;

class CEnumPins final : public CUnknown, public IEnumPins
{
public:
    // Starts at the position of `pEnumPins` when given (Clone), else at the first pin.
    CEnumPins(CBaseFilter* pFilter, CEnumPins* pEnumPins);

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) override;
    HRESULT Skip(ULONG cPins) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumPins** ppEnum) override;

private:
    ~CEnumPins() override;
    bool AreWeOutOfSync() const;

    int m_Position = 0;
    int m_PinCount;
    CBaseFilter* m_pFilter;
    LONG m_Version;
};
