/*
 * Every CSystemTuningSpaces instance works on the same process-wide Store: one vector guarded by
 * one mutex, so the registered spaces outlive the container objects. Spaces are matched by the
 * unique name that get_UniqueName reports each time; names are not cached. An enumerator works on
 * a copy made when it is created, so a later Add or Remove does not change an enumeration already
 * in progress.
 */
#include "platform/bda/systemtuningspaces.h"

#include "platform/bda/bdaproperty.h"
#include "platform/snapshotenum.h"

#include <mutex>
#include <vector>

namespace
{

// The registered spaces; the store holds a reference to each until it is removed or the
// process ends.
struct Store {
    std::mutex lock;
    std::vector<CComPtr<ITuningSpace>> spaces;
    // Add fails once the count reaches this limit.
    long maxCount = 1000;
};

Store& store()
{
    // A function-local static, so all containers get one store, built on first use.
    static Store s;
    return s;
}

std::wstring uniqueNameOf(ITuningSpace* space)
{
    BSTR name = nullptr;
    std::wstring text;
    // If get_UniqueName fails, the space is treated as having an empty name.
    if (SUCCEEDED(space->get_UniqueName(&name)))
        text = FromBstr(name);
    SysFreeString(name);
    return text;
}

using CEnumTuningSpaces = CSnapshotEnum<IEnumTuningSpaces, ITuningSpace, CComPtr<ITuningSpace>,
                                        &CopyReference<ITuningSpace>>;

} // namespace

CSystemTuningSpaces::CSystemTuningSpaces(IUnknown* outer) : CUnknown("CSystemTuningSpaces", outer)
{
}

HRESULT CSystemTuningSpaces::CreateInstance(IUnknown* outer, REFIID riid, void** ppv)
{
    return CreateInstanceOf<CSystemTuningSpaces>(riid, ppv, outer);
}

HRESULT CSystemTuningSpaces::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_ITuningSpaceContainer)
        return GetInterface(static_cast<ITuningSpaceContainer*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CSystemTuningSpaces::get_Count(long* Count)
{
    if (!Count)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(store().lock);
    *Count = static_cast<long>(store().spaces.size());
    return S_OK;
}

HRESULT CSystemTuningSpaces::get_Item(VARIANT varIndex, ITuningSpace** TuningSpace)
{
    if (!TuningSpace)
        return E_POINTER;
    *TuningSpace = nullptr;
    std::lock_guard<std::mutex> guard(store().lock);
    auto& spaces = store().spaces;
    if (varIndex.vt == VT_I4) {
        // Positions start at 0. For example, with 3 spaces, 0 to 2 are valid and 3 gives
        // E_INVALIDARG.
        if (varIndex.lVal < 0 || static_cast<size_t>(varIndex.lVal) >= spaces.size())
            return E_INVALIDARG;
        return spaces[static_cast<size_t>(varIndex.lVal)].CopyTo(TuningSpace);
    }
    if (varIndex.vt == VT_BSTR) {
        // Searches the spaces in order and returns the first one with a matching unique name.
        std::wstring wanted = FromBstr(varIndex.bstrVal);
        for (auto& space : spaces)
            if (uniqueNameOf(space) == wanted)
                return space.CopyTo(TuningSpace);
        return E_INVALIDARG;
    }
    // Any other variant type is rejected.
    return DISP_E_TYPEMISMATCH;
}

HRESULT CSystemTuningSpaces::Add(ITuningSpace* TuningSpace, VARIANT* NewIndex)
{
    if (!TuningSpace)
        return E_POINTER;
    // The new space's name is read once, before the lock is taken.
    std::wstring name = uniqueNameOf(TuningSpace);
    std::lock_guard<std::mutex> guard(store().lock);
    auto& spaces = store().spaces;
    for (auto& space : spaces)
        if (uniqueNameOf(space) == name)
            return VFW_E_DUPLICATE_NAME;
    // Lowering the limit below the current count removes nothing, but it blocks further Adds. For
    // example, a limit of 2 with 3 spaces makes every Add fail.
    if (static_cast<long>(spaces.size()) >= store().maxCount)
        return E_OUTOFMEMORY;
    // The store keeps its own reference to the space.
    spaces.emplace_back(TuningSpace);
    if (NewIndex) {
        // Any old value in NewIndex is cleared, then it gets the new position; the first space
        // added gets 0.
        VariantClear(NewIndex);
        NewIndex->vt = VT_I4;
        NewIndex->lVal = static_cast<LONG>(spaces.size() - 1);
    }
    return S_OK;
}

HRESULT CSystemTuningSpaces::get_EnumTuningSpaces(IEnumTuningSpaces** ppEnum)
{
    if (!ppEnum)
        return E_POINTER;
    std::vector<CComPtr<ITuningSpace>> snapshot;
    {
        std::lock_guard<std::mutex> guard(store().lock);
        // Copying the vector adds a reference to each space while the lock is held; the enumerator
        // is created after the lock is released.
        snapshot = store().spaces;
    }
    return CreateInstanceOf<CEnumTuningSpaces>(
        IID_IEnumTuningSpaces, reinterpret_cast<void**>(ppEnum), std::move(snapshot), size_t{0});
}

HRESULT CSystemTuningSpaces::Remove(VARIANT Index)
{
    // removed is declared before the guard, so the guard is destroyed first and unlocks before
    // removed drops its reference. Any final release of the space therefore happens outside the
    // lock.
    CComPtr<ITuningSpace> removed;
    std::lock_guard<std::mutex> guard(store().lock);
    auto& spaces = store().spaces;
    if (Index.vt != VT_I4)
        return DISP_E_TYPEMISMATCH;
    if (Index.lVal < 0 || static_cast<size_t>(Index.lVal) >= spaces.size())
        return E_INVALIDARG;
    removed = spaces[static_cast<size_t>(Index.lVal)];
    // Later spaces move down one place, so their positions change after a Remove.
    spaces.erase(spaces.begin() + Index.lVal);
    return S_OK;
}

HRESULT CSystemTuningSpaces::get_MaxCount(long* MaxCount)
{
    if (!MaxCount)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(store().lock);
    *MaxCount = store().maxCount;
    return S_OK;
}

HRESULT CSystemTuningSpaces::put_MaxCount(long MaxCount)
{
    // Zero is accepted and blocks every later Add.
    if (MaxCount < 0)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(store().lock);
    store().maxCount = MaxCount;
    return S_OK;
}
