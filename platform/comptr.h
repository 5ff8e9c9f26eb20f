#pragma once
// A counted COM reference: holds one reference to an interface and releases it on reset or
// destruction. `Detach` hands the reference out, so that a result is handed out only when every
// step of its making succeeded.

#include "platform/com.h"

#include <memory>

// The interface id of an interface type, declared beside the interface with
// VEK_DECLARE_INTERFACE_ID.
template <class T> struct InterfaceId;

#define VEK_DECLARE_INTERFACE_ID(Interface, iid)                                                   \
    template <> struct InterfaceId<Interface> {                                                    \
        static const IID& get() { return iid; }                                                    \
    }

template <class T> class CComPtr
{
public:
    CComPtr() = default;
    CComPtr(T* lp) : p(lp)
    {
        if (p)
            p->AddRef();
    }
    CComPtr(const CComPtr& other) : CComPtr(other.p) {}
    CComPtr(CComPtr&& other) noexcept : p(other.p) { other.p = nullptr; }
    ~CComPtr() { Release(); }

    CComPtr& operator=(T* lp)
    {
        if (lp)
            lp->AddRef();
        Release();
        p = lp;
        return *this;
    }
    CComPtr& operator=(const CComPtr& other) { return *this = other.p; }
    CComPtr& operator=(CComPtr&& other) noexcept
    {
        if (this != std::addressof(other)) {
            Release();
            p = other.p;
            other.p = nullptr;
        }
        return *this;
    }

    operator T*() const { return p; }
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
    // For out-parameters: the pointer must be empty, so that no reference is overwritten.
    T** operator&()
    {
        Release();
        return &p;
    }
    bool operator!() const { return p == nullptr; }

    void Release()
    {
        T* old = p;
        p = nullptr;
        if (old)
            old->Release();
    }
    // Takes over a reference without adding one.
    void Attach(T* lp)
    {
        Release();
        p = lp;
    }
    T* Detach()
    {
        T* out = p;
        p = nullptr;
        return out;
    }
    HRESULT CopyTo(T** out) const
    {
        if (!out)
            return E_POINTER;
        *out = p;
        if (p)
            p->AddRef();
        return S_OK;
    }
    template <class Q> HRESULT QueryInterface(Q** out) const
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!p)
            return E_POINTER;
        return p->QueryInterface(InterfaceId<Q>::get(), reinterpret_cast<void**>(out));
    }
    HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL)
    {
        Release();
        return ::CoCreateInstance(clsid, outer, context, InterfaceId<T>::get(),
                                  reinterpret_cast<void**>(&p));
    }

    T* p = nullptr;
};

VEK_DECLARE_INTERFACE_ID(IUnknown, IID_IUnknown);
VEK_DECLARE_INTERFACE_ID(IClassFactory, IID_IClassFactory);
