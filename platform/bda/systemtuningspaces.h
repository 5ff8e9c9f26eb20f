#pragma once
// The system's tuning-space store (CLSID_SystemTuningSpaces). Every container of the process
// shows the same spaces: a space added through one is registered for good and found by all
// later ones, in the order of registration.

#include "platform/baseclasses/cunknown.h"
#include "platform/bda/tuner.h"

class CSystemTuningSpaces final : public CUnknown, public ITuningSpaceContainer
{
public:
    explicit CSystemTuningSpaces(IUnknown* outer);

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv);

    HRESULT get_Count(long* Count) override;
    // By position (VT_I4) or by unique name (VT_BSTR).
    HRESULT get_Item(VARIANT varIndex, ITuningSpace** TuningSpace) override;
    // Fails with VFW_E_DUPLICATE_NAME for a unique name already registered.
    HRESULT Add(ITuningSpace* TuningSpace, VARIANT* NewIndex) override;
    HRESULT get_EnumTuningSpaces(IEnumTuningSpaces** ppEnum) override;
    HRESULT Remove(VARIANT Index) override;
    HRESULT get_MaxCount(long* MaxCount) override;
    HRESULT put_MaxCount(long MaxCount) override;
};
