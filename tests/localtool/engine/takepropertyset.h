#pragma once
// Takes the input's property set from the tuner filter's "Input0" into ksPropertySet, under
// ksPropertyLock, as the main dialog does after a build.

#include "localtool/engine/cbdagraph.h"
#include "localtool/engine/externalmemory.h"

#include <QMutexLocker>

inline bool takePropertySet(CBDAGraph& graph)
{
    CComPtr<IPin> pin;
    pin.Attach(graph.FindPinByName(graph.tunerFilter, "Input0"));
    QMutexLocker lock(&ksPropertyLock);
    if (ksPropertySet) {
        ksPropertySet->Release();
        ksPropertySet = nullptr;
    }
    return pin && SUCCEEDED(pin->QueryInterface(IID_IKsPropertySet,
                                                reinterpret_cast<void**>(&ksPropertySet)));
}
