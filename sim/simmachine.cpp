#include "sim/simmachine.h"

SimMachine& SimMachine::instance()
{
    static SimMachine* machine = [] {
        // Kept until exit and never destroyed: filters of the last graph may still hold the
        // hardware's property sets while static objects go.
        auto* m = new SimMachine;
        m->devices.addDefaultDevices();
        m->devices.install();
        return m;
    }();
    return *machine;
}
