#pragma once
// One walk through a device category of the system device enumerator, with the current
// device's "FriendlyName". Used by the capture graph and the dialog's device search, on the
// GUI thread.

#include "platform/devenum.h"
#include "platform/dshow.h"

struct dev_enum {
    IEnumMoniker* enumMoniker;     // the category's moniker enumeration
    ICreateDevEnum* createDevEnum; // the system device enumerator
    IMoniker* moniker;             // the current device; none before the first step
    char name[256];                // 8-bit "FriendlyName", terminated
    wchar_t wname[256];            // the same in 16-bit text, terminated
};

// A new walk positioned before the first device, or none (logged).
dev_enum* enum_create(const GUID& category);
// Steps to the next device: 0 when one was fetched, non-zero at the end or on an error.
int enum_next(dev_enum* e);
// Binds the current device to a filter: 0, the failure's HRESULT, or 1 when the binding gave
// no filter; *filter is none then.
int enum_bind_filter(dev_enum* e, IBaseFilter** filter);
// Fills name and wname from the current device: 0, or the failure's HRESULT.
int enum_read_name(dev_enum* e);
// Releases what the walk holds and frees it; none is ignored. Result 0.
int enum_free(dev_enum* e);
