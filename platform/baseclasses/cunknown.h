#pragma once
// The DirectShow base classes' object root: a non-delegating IUnknown with reference
// counting, aggregation by an outer object, and a count of live objects.

#include "platform/com.h"

#include <atomic>
#include <utility>

// The inner IUnknown of an object that may be aggregated: its calls are never forwarded to
// an outer object.
struct INonDelegatingUnknown {
    virtual HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG NonDelegatingAddRef() = 0;
    virtual ULONG NonDelegatingRelease() = 0;

protected:
    ~INonDelegatingUnknown() = default;
};

// Counts the live objects of the base classes, so that a leaked filter or pin shows.
class CBaseObject
{
public:
    explicit CBaseObject(const char* pName);
    ~CBaseObject();
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;

    static long ObjectsActive();
    const char* Name() const { return m_pName; }

private:
    const char* m_pName;
    static std::atomic<long> m_cObjects;
};

class CUnknown : public INonDelegatingUnknown, public CBaseObject
{
public:
    // `pUnk` is the outer (controlling) object, or none for a stand-alone object. The count
    // starts at 0; the creator takes the first reference.
    CUnknown(const char* pName, IUnknown* pUnk);
    CUnknown(const char* pName, IUnknown* pUnk, HRESULT* phr);
    virtual ~CUnknown();

    // IUnknown of the object itself, or of its outer object when aggregated.
    IUnknown* GetOwner() const { return m_pUnknown; }

    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    ULONG NonDelegatingAddRef() override;
    ULONG NonDelegatingRelease() override;

protected:
    std::atomic<long> m_cRef{0};

private:
    // The object's own IUnknown: calls go to the non-delegating methods.
    struct InnerUnknown final : IUnknown {
        explicit InnerUnknown(CUnknown* o) : owner(o) {}
        HRESULT QueryInterface(REFIID riid, void** ppv) override
        {
            return owner->NonDelegatingQueryInterface(riid, ppv);
        }
        ULONG AddRef() override { return owner->NonDelegatingAddRef(); }
        ULONG Release() override { return owner->NonDelegatingRelease(); }
        CUnknown* owner;
    };
    InnerUnknown m_inner{this};
    IUnknown* const m_pUnknown;
};

// Hands out `pUnk` with a reference, as NonDelegatingQueryInterface answers.
HRESULT GetInterface(IUnknown* pUnk, void** ppv);

// The IUnknown methods of each interface of a CUnknown-derived class, forwarded to the
// controlling object.
#define DECLARE_IUNKNOWN                                                                           \
    HRESULT QueryInterface(REFIID riid, void** ppv) override                                       \
    {                                                                                              \
        return GetOwner()->QueryInterface(riid, ppv);                                              \
    }                                                                                              \
    ULONG AddRef() override                                                                        \
    {                                                                                              \
        return GetOwner()->AddRef();                                                               \
    }                                                                                              \
    ULONG Release() override                                                                       \
    {                                                                                              \
        return GetOwner()->Release();                                                              \
    }

// Makes a T and answers `riid` from it: the usual body of a class object's CreateInstance.
// The object is gone again when the interface is not offered.
template <class T, class... Args> HRESULT CreateInstanceOf(REFIID riid, void** ppv, Args&&... args)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    auto* object = new T(std::forward<Args>(args)...);
    object->NonDelegatingAddRef();
    HRESULT hr = object->NonDelegatingQueryInterface(riid, ppv);
    object->NonDelegatingRelease();
    return hr;
}
