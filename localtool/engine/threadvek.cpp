/*
 * Runs the worker's loop. It takes one command at a time and idles a millisecond when there is
 * none. Otherwise it dispatches encoder settings or a progress report, then marks the command
 * finished before taking the next. Once shutdown is set, it ends with quit.
 */
#include "localtool/engine/threadvek.h"

#include "localtool/engine/capturestate.h"
#include "localtool/engine/devicestate.h"
#include "localtool/engine/localworkercommand.h"
#include "platform/timing.h"

void threadVek::run()
{
    while (workerShutdown.load() != 1) {
        const uint8_t command = takeCommand();
        if (command == CmdIdle) {
            Sleep(1);
            continue;
        }
        if (command == CmdEncoderSettings)
            apply_encoder_settings();
        else if (command == CmdProgress)
            report_progress();
        finishCommand(command);
    }
    quit();
}

void threadVek::apply_encoder_settings()
{
    beginApply();
    write_encoder_block();
    // Only device model 2870 takes the audio parameter write, between the encoder block and the
    // commit.
    if (deviceType.load() == DeviceModel2870)
        write_audio_parameter();
    memory.commit_encoder_settings();
    endApply();
}

void threadVek::report_progress()
{
    switch (captureState.limitMode.load()) {
    case LimitSize: {
        // 64-bit unsigned, so that no limit overflows the product. A limit of 0 MB has no
        // progress to report, so it shows as 0.
        const uint64_t kb = captureState.kbCount.load();
        const uint64_t limitKb = uint64_t(captureState.limitMB.load()) * 1024;
        // For example, 51200 kB recorded against a 100 MB limit (102400 kB) gives 5120000 / 102400
        // = 50 percent.
        const int percent = limitKb == 0 ? 0 : static_cast<int>(kb * 100 / limitKb);
        emit sendFileSize(0, 100, percent);
        break;
    }
    case LimitNone:
        emit sendFileSize(0, 100, 0);
        break;
    default:
        break;
    }
}
