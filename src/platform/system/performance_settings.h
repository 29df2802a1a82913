#pragma once
// How many threads draw a transition's frames. On a large screen one core
// cannot blend, fade and copy every row of a frame at display rate, so the
// rows are shared out over a small pool of threads. The user may change
// their number in <ConfigFolder()>diascope.conf:
//
//   [Performance]
//   Threads=4      threads that share a frame's rows, the caller's own
//                  included; 1 draws every frame on one thread
//
// A value that is missing, not a whole number or below 1 keeps the default:
// the cores available, at most 8. Values above 64 are taken as 64.
namespace diascope::platform {

inline constexpr const char* kPerformanceSection = "Performance";
inline constexpr const char* kThreadsValue = "Threads";
inline constexpr int kMostFrameThreads = 64;

// The user's thread count, or the default.
int ReadFrameThreads();

}  // namespace diascope::platform
