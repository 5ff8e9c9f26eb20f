/*
 * complete starts from a copy of the base. The input format, mute, program number and the four
 * PIDs always come from the reading. Mode, preset, the advanced block, level, program name and
 * audio come from the reading only when it holds them. Everything else keeps the base's value.
 */
#include "localtool/window/pagevalues.h"

PageValues complete(const PageReading& reading, const PageValues& base)
{
    PageValues v = base;
    v.inputFormat = reading.inputFormat;
    if (reading.mode)
        v.mode = *reading.mode;
    if (reading.preset)
        v.preset = *reading.preset;
    // When the advanced block is held but its level is not, the profile and sizes are taken from
    // the reading and the level stays the base's.
    if (const auto& a = reading.advanced) {
        v.profile = a->profile;
        if (a->level)
            v.level = *a->level;
        v.width = QString::number(a->width);
        v.height = QString::number(a->height);
        v.bitRate = QString::number(a->bitRate);
        v.frameRate = QString::number(a->frameRate);
    }
    v.mute = reading.mute;
    if (reading.programName)
        v.programName = *reading.programName;
    v.programNumber = QString::number(reading.programNumber);
    v.pmtPid = QString::number(reading.pids[0]);
    v.pcrPid = QString::number(reading.pids[1]);
    v.videoPid = QString::number(reading.pids[2]);
    v.audioPid = QString::number(reading.pids[3]);
    if (reading.audio) {
        v.audioInput = reading.audio->input;
        v.audioRate = reading.audio->rate;
    }
    return v;
}
