/*
 * Defines the one shared settings instance and stores a program name cut to 15 characters with
 * zeros behind it.
 */
#include "localtool/engine/encodersettings.h"

#include <cstring>

EncoderSettings encoderSettings;

void EncoderSettings::setProgramName(const char* text)
{
    std::memset(programName, 0, sizeof programName);
    if (text)
        std::strncpy(programName, text, sizeof programName - 1);
}
