#pragma once
// The DirectShow base classes, in one include.

#include "platform/baseclasses/cbasefilter.h"
#include "platform/baseclasses/cbaseinputpin.h"
#include "platform/baseclasses/cbaseoutputpin.h"
#include "platform/baseclasses/cbasepin.h"
#include "platform/baseclasses/ccritsec.h"
#include "platform/baseclasses/cenummediatypes.h"
#include "platform/baseclasses/cenumpins.h"
#include "platform/baseclasses/cmediasample.h"
#include "platform/baseclasses/cmediatype.h"
#include "platform/baseclasses/cmemallocator.h"
#include "platform/baseclasses/csourcestream.h"
#include "platform/baseclasses/cunknown.h"
