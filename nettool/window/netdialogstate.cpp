/*
 * Program-long network dialog state: entry 0 selected, no IP change, streaming tab.
 */
#include "nettool/window/netdialogstate.h"

int32_t selectedIndex = 0;
uint8_t ipChangeState = IpChangeNone;
int32_t networkTab = 0;
