/*
 * Implements a class object that checks the out pointer and the aggregation rule and then leaves
 * creation to a stored creator function; Make wraps one in a single caller-owned IClassFactory
 * reference.
 */
#include "platform/classfactory.h"

CClassFactory::CClassFactory(Creator create)
    : CUnknown("CClassFactory", nullptr), m_create(std::move(create))
{
}

HRESULT CClassFactory::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IClassFactory)
        return GetInterface(static_cast<IClassFactory*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CClassFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject)
{
    if (!ppvObject)
        return E_POINTER;
    *ppvObject = nullptr;
    // An aggregating outer object may only ask for IUnknown, so any other interface fails before
    // the creator runs.
    if (pUnkOuter && riid != IID_IUnknown)
        return E_INVALIDARG;
    return m_create(pUnkOuter, riid, ppvObject);
}

HRESULT CClassFactory::LockServer(BOOL)
{
    return S_OK;
}

IClassFactory* CClassFactory::Make(Creator create)
{
    IClassFactory* factory = nullptr;
    CreateInstanceOf<CClassFactory>(IID_IClassFactory, reinterpret_cast<void**>(&factory),
                                    std::move(create));
    return factory;
}
