/*
 * Defines the open-device state: no device and input 0 until a device opens.
 */
#include "localtool/engine/devicestate.h"

std::atomic<int32_t> deviceType{DeviceNone};
std::atomic<uint8_t> channel{0};
