#pragma once
// How the tests wait.
//
// kTestWaitMs bounds a wait for work that takes no time of its own: a thread reaching a point,
// a signal, a window being shown, a reply on loop-back. It lies far above what that takes,
// however loaded the machine.
//
// Work that takes its own time (polls that sleep between reads, receive time-outs, a stream
// that flows in real time) takes longer the busier the machine, so it is waited for by what it
// does: waitWhileWorking and the VEK_TRY_* macros wait as long as a count of the work's doing
// (driver accesses, packets, bytes recorded) goes on changing, and give up only when it has
// stood still for kTestStallMs. A hang fails there; work that goes on for ever is ended by
// CTest's time-out.
//
// The sanitizer builds run several times slower, so both wait longer there
// (VEK_TEST_WAIT_FACTOR); a test that passes waits only as long as its work takes.

#include <QDeadlineTimer>
#include <QTest>

#ifndef VEK_TEST_WAIT_FACTOR
#define VEK_TEST_WAIT_FACTOR 1
#endif
inline constexpr int kTestWaitMs = 10000 * VEK_TEST_WAIT_FACTOR;
// Four times the longest stretch in which the work under test does nothing countable: one
// receive time-out of the network link (5 s).
inline constexpr int kTestStallMs = 20000 * VEK_TEST_WAIT_FACTOR;

// Processes events until `done()` holds, as long as `progress()` changes at least once in
// every kTestStallMs. True when done.
template <typename Done, typename Progress> bool waitWhileWorking(Done done, Progress progress)
{
    auto seen = progress();
    QDeadlineTimer stall(kTestStallMs);
    while (!done()) {
        if (stall.hasExpired()) {
            qWarning("the work stood still for %d ms", kTestStallMs);
            return false;
        }
        QTest::qWait(10);
        const auto now = progress();
        if (now != seen) {
            seen = now;
            stall.setRemainingTime(kTestStallMs);
        }
    }
    return true;
}

// QTRY_VERIFY and QTRY_COMPARE for work that takes its own time: they wait while `progress`,
// an expression that counts what the work does, keeps changing (see waitWhileWorking), then
// check as QVERIFY and QCOMPARE do.
#define VEK_TRY_VERIFY(condition, progress)                                                        \
    do {                                                                                           \
        waitWhileWorking([&] { return bool(condition); }, [&] { return (progress); });             \
        QVERIFY(condition);                                                                        \
    } while (false)
#define VEK_TRY_COMPARE(actual, expected, progress)                                                \
    do {                                                                                           \
        waitWhileWorking([&] { return (actual) == (expected); }, [&] { return (progress); });      \
        QCOMPARE(actual, expected);                                                                \
    } while (false)
