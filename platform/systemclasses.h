#pragma once
// The classes that the system itself provides (filter-graph manager, device enumerator, BDA
// components), looked up by CoCreateInstance behind the process's own registrations.

#include "platform/com.h"

using SystemClassCreator = HRESULT (*)(IUnknown* outer, REFIID riid, void** ppv);

// The creator of a system class, or none for a class the system does not know.
SystemClassCreator systemClassCreator(REFCLSID clsid);
