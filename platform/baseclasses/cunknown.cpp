/*
 * Gives every base-class object its reference count and identity, plus a process-wide count of
 * live objects. m_pUnknown points to the outer object when the object is aggregated, or else to
 * m_inner, whose calls reach the non-delegating methods.
 */
#include "platform/baseclasses/cunknown.h"

std::atomic<long> CBaseObject::m_cObjects{0};

CBaseObject::CBaseObject(const char* pName) : m_pName(pName)
{
    m_cObjects.fetch_add(1);
}

CBaseObject::~CBaseObject()
{
    m_cObjects.fetch_sub(1);
}

long CBaseObject::ObjectsActive()
{
    return m_cObjects.load();
}

CUnknown::CUnknown(const char* pName, IUnknown* pUnk)
    : CBaseObject(pName), m_pUnknown(pUnk ? pUnk : &m_inner)
{
}

CUnknown::CUnknown(const char* pName, IUnknown* pUnk, HRESULT*) : CUnknown(pName, pUnk) {}

CUnknown::~CUnknown() = default;

HRESULT CUnknown::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown)
        return GetInterface(&m_inner, ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG CUnknown::NonDelegatingAddRef()
{
    return static_cast<ULONG>(m_cRef.fetch_add(1) + 1);
}

ULONG CUnknown::NonDelegatingRelease()
{
    long left = m_cRef.fetch_sub(1) - 1;
    if (left == 0) {
        // Guards against a release from inside the destructor deleting the object twice.
        m_cRef.store(1);
        delete this;
        return 0;
    }
    // A count pushed below zero by extra releases is reported as 1.
    return static_cast<ULONG>(left > 0 ? left : 1);
}

HRESULT GetInterface(IUnknown* pUnk, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = pUnk;
    // AddRef goes through pUnk, so for an interface of an aggregated object it counts on the outer
    // object.
    pUnk->AddRef();
    return S_OK;
}
