#pragma once
// The one time-out that GUI and thread tests wait with (QTRY_*, QSignalSpy::wait), in ms.
inline constexpr int kTestWaitMs = 10000;
