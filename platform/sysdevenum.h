#pragma once
// The creator of the system device enumerator (CLSID_SystemDeviceEnum).

#include "platform/com.h"

HRESULT CreateSystemDeviceEnum(IUnknown* outer, REFIID riid, void** ppv);
