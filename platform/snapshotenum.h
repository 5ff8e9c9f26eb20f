#pragma once
// An enumerator over a snapshot of items, taken when it was made: the shape of the graph's
// filter enumeration, the device enumerator's moniker walk and the tuning-space walk. Each
// element is handed out with a reference by `HandOut`.

#include "platform/baseclasses/cunknown.h"
#include "platform/comptr.h"

#include <vector>

template <class Enum, class Element, class Item, HRESULT (*HandOut)(const Item&, Element**)>
class CSnapshotEnum final : public CUnknown, public Enum
{
public:
    explicit CSnapshotEnum(std::vector<Item> items, size_t position = 0)
        : CUnknown("CSnapshotEnum", nullptr), m_items(std::move(items)), m_position(position)
    {
    }

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == InterfaceId<Enum>::get())
            return GetInterface(static_cast<Enum*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }

    // A new enumerator of `items` with one reference, which the caller owns.
    static HRESULT Make(std::vector<Item> items, Enum** ppEnum)
    {
        return CreateInstanceOf<CSnapshotEnum>(InterfaceId<Enum>::get(),
                                               reinterpret_cast<void**>(ppEnum), std::move(items));
    }

    HRESULT Next(ULONG celt, Element** rgelt, ULONG* pceltFetched) override
    {
        if (!rgelt || (!pceltFetched && celt != 1))
            return E_POINTER;
        ULONG fetched = 0;
        while (fetched < celt && m_position < m_items.size()) {
            if (FAILED(HandOut(m_items[m_position], &rgelt[fetched])))
                break;
            ++m_position;
            ++fetched;
        }
        if (pceltFetched)
            *pceltFetched = fetched;
        return fetched == celt ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG celt) override
    {
        if (m_position + celt > m_items.size()) {
            m_position = m_items.size();
            return S_FALSE;
        }
        m_position += celt;
        return S_OK;
    }
    HRESULT Reset() override
    {
        m_position = 0;
        return S_OK;
    }
    HRESULT Clone(Enum** ppEnum) override
    {
        if (!ppEnum)
            return E_POINTER;
        return CreateInstanceOf<CSnapshotEnum>(
            InterfaceId<Enum>::get(), reinterpret_cast<void**>(ppEnum), m_items, m_position);
    }

private:
    std::vector<Item> m_items;
    size_t m_position;
};

// HandOut for items that are counted references of the element type.
template <class T> HRESULT CopyReference(const CComPtr<T>& item, T** out)
{
    return item.CopyTo(out);
}
