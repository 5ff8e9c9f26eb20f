# Host interface, parameter block and workers.
target_sources(vek_engine_shared PRIVATE
    hostcommand.h devicestate.h devicestate.cpp
    encoderparameter.h advancedregistertable.h advancedregistertable.cpp
    encodersettings.h encodersettings.cpp
    externalmemorybase.h externalmemorybase.cpp
    mailboxexternalmemory.h mailboxexternalmemory.cpp
    msg.h workercommand.h workercommand.cpp
    workerthreadbase.h workerthreadbase.cpp)

target_sources(vek_local_engine PRIVATE
    ksregisterproperty.h externalmemory.h externalmemory.cpp
    capturestate.h capturestate.cpp localworkercommand.h
    threadvek.h threadvek.cpp)
