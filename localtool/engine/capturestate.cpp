/*
 * Defines the one CaptureState object shared by the dialog, the sink pin and the worker.
 */
#include "localtool/engine/capturestate.h"

CaptureState captureState;
