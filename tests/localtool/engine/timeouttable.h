#pragma once
// The columns and the row check of the tables of waits that run out, one table per local
// transport: which failed wait ends a single transfer and which is only logged, and which kind
// of failure mark it leaves on the access object (so that the rest of an apply sends nothing,
// and its end tells a busy device from one that did not answer). Every row runs on a fresh
// simulated device and a fresh ExternalMemory, so no row sees what an earlier failure left
// behind.

#include "localtool/engine/externalmemory.h"
#include "tests/localtool/engine/simdevice.h"
#include "tests/support/logcapture.h"

#include <QtTest>

// What keeps the simulated encoder from answering as a working one would.
enum class Stall {
    StatusStuckAt0, // status bit 0 never shows idle or done
    StatusStuckAt1, // status bit 0 never drops to active
    NeverDone,      // the processor takes each command and never finishes it
    HostBusy,       // status bit 2 stays set
    BusNever55,     // the USB bridge's bus status never reads 0x55
    DriverRefuses,  // QuerySupported fails for every access
    // Status bit 0 does not drop to active for the whole active-wait, and the command that the
    // trigger starts never finishes: both waits of a command that goes on run out.
    ActiveUnseenNeverDone,
    ActiveUnseenBusNever55, // bit 0 never drops to active, and the bus status never reads 0x55
};
Q_DECLARE_METATYPE(Stall)

enum class Transfer { Read, Write, HostControl };
Q_DECLARE_METATYPE(Transfer)

using Failure = ExternalMemoryBase::Failure;
Q_DECLARE_METATYPE(Failure)

inline void addTimeoutColumns()
{
    QTest::addColumn<Transfer>("transfer"); // read or write of 2 bytes at 0x80, host control 1
    QTest::addColumn<Stall>("stall");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("log");        // the driver's QuerySupported lines left out
    QTest::addColumn<int>("calls");              // every driver call, QuerySupported included
    QTest::addColumn<QStringList>("tail");       // the last Get and Set calls
    QTest::addColumn<bool>("carriedOut");        // the processor executed the command
    QTest::addColumn<QByteArray>("destination"); // a read's 3-byte destination afterwards
    QTest::addColumn<Failure>("mark");           // the failure mark the transfer left
}

namespace timeout_table
{

inline void stall(SimDevice& dev, Stall stall)
{
    SimEncoder& encoder = *dev.encoder;
    switch (stall) {
    case Stall::StatusStuckAt0:
        encoder.setFault(SimFault::StatusStuckActive);
        break;
    case Stall::StatusStuckAt1:
        encoder.setFault(SimFault::StatusStuckIdle);
        break;
    case Stall::NeverDone:
        encoder.setPollsUntilDone(1000000);
        break;
    case Stall::HostBusy:
        encoder.setFault(SimFault::HostBusy);
        break;
    case Stall::BusNever55:
        encoder.setFault(SimFault::BusStatusNever55);
        break;
    case Stall::DriverRefuses:
        encoder.setFault(SimFault::QuerySupportedFails);
        break;
    case Stall::ActiveUnseenNeverDone:
        // From the status read after the free-wait's one poll, for every poll of the
        // active-wait; the done-wait's polls then see the command working.
        encoder.setFaultInStatusReads(SimFault::StatusStuckIdle, 1,
                                      dev.kind == SimDevice::Card ? 4000 : 1500);
        encoder.setPollsUntilDone(1000000);
        break;
    case Stall::ActiveUnseenBusNever55:
        encoder.setFault(SimFault::StatusStuckIdle);
        encoder.setFault(SimFault::BusStatusNever55);
        break;
    }
}

// The single transfers of the device's transport; results as 1 or 0.
inline int run(ExternalMemory& mem, const SimDevice& dev, Transfer transfer, uint8_t* destination)
{
    const uint8_t data[2] = {0x5A, 0xA5};
    const uint8_t on = 1;
    switch (transfer) {
    case Transfer::Read:
        return dev.singleRead(mem, 0x80, destination, 2);
    case Transfer::Write:
        return dev.singleWrite(mem, 0x80, data, 2);
    case Transfer::HostControl:
        return mem.write_host_control(0, &on, 1);
    }
    return -1;
}

inline QStringList texts(const std::vector<std::string>& accesses, size_t last)
{
    QStringList out;
    for (size_t i = accesses.size() - std::min(last, accesses.size()); i < accesses.size(); ++i)
        out << QString::fromStdString(accesses[i]);
    return out;
}

} // namespace timeout_table

// Runs the current row on the transport of `kind`.
inline void checkTimeoutRow(SimDevice::Kind kind)
{
    QFETCH(Transfer, transfer);
    QFETCH(Stall, stall);
    QFETCH(int, result);
    QFETCH(QStringList, log);
    QFETCH(int, calls);
    QFETCH(QStringList, tail);
    QFETCH(bool, carriedOut);
    QFETCH(QByteArray, destination);
    QFETCH(Failure, mark);

    SimDevice dev(kind);
    dev.encoder->setMemory(0x80, {0x11, 0x22});
    timeout_table::stall(dev, stall);
    LogCapture capture;
    uint8_t out[3] = {0xEE, 0xEE, 0xEE};
    ExternalMemory mem;
    QCOMPARE(timeout_table::run(mem, dev, transfer, out), result);
    QCOMPARE(mem.failure_kind(), mark);

    QStringList own = capture.lines();
    own.removeAll("QuerySupported KSPROPERTY_BDA_FLASH_VERIFY error");
    own.removeAll("QuerySupported KSPROPERTY_BDA_FLASH_PROGRAM error");
    QCOMPARE(own, log);
    QCOMPARE(dev.driverCalls(), calls);
    QCOMPARE(timeout_table::texts(dev.accesses(), size_t(tail.size())), tail);
    QCOMPARE(!dev.encoder->commands().empty(), carriedOut);
    // A write or host control that may have reached the processor says so, so that a failed
    // apply is told "partly applied": it did whenever the processor carried it out.
    if (transfer != Transfer::Read)
        QCOMPARE(mem.command_triggered(), carriedOut);
    if (transfer == Transfer::Read)
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(out), 3), destination);
}
