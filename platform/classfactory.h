#pragma once
// A class object that makes its objects through a function: what a component registers with
// CoRegisterClassObject, and what an installed device binds its monikers through.

#include "platform/baseclasses/cunknown.h"

#include <functional>

class CClassFactory final : public CUnknown, public IClassFactory
{
public:
    using Creator = std::function<HRESULT(IUnknown* outer, REFIID riid, void** ppv)>;

    explicit CClassFactory(Creator create);

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override;
    HRESULT LockServer(BOOL fLock) override;

    // A new class object with one reference, which the caller owns.
    static IClassFactory* Make(Creator create);

private:
    Creator m_create;
};
