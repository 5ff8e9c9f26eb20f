#pragma once
// The one time-out that GUI and thread tests wait with (QTRY_*, QSignalSpy::wait), in ms. The
// sanitizer builds run several times slower, so they wait longer (VEK_TEST_WAIT_FACTOR); a
// test that passes waits only as long as its work takes.
#ifndef VEK_TEST_WAIT_FACTOR
#define VEK_TEST_WAIT_FACTOR 1
#endif
inline constexpr int kTestWaitMs = 10000 * VEK_TEST_WAIT_FACTOR;
