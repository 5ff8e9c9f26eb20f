/*
 * Defines the tool's zero-filled copies of the encoder's network blocks.
 */
#include "nettool/link/networkparameter.h"

uint8_t Local_parameter[local_parameter::Size] = {};
uint8_t protocolSelect = 0;
uint8_t rtp_program[rtp_program_block::CopySize] = {};
