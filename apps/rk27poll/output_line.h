// How rk27poll's outputs write: whole lines, flushed at once so that a reader sees each event as
// it happens, and the wall clock as passes and traces show it.
#ifndef RK27POLL_OUTPUT_LINE_H
#define RK27POLL_OUTPUT_LINE_H

#include <chrono>
#include <cstdio>
#include <string>

namespace rk27poll {

void Line(std::FILE* stream, const std::string& text);

// "rk27poll: TEXT" on stderr, control characters escaped: messages quote what came from outside.
void Warn(const std::string& text);

// "14:03:07.042", local time.
std::string WallClock();

// "2026-12-30T14:03:07.042Z", for records read by programs.
std::string UtcTime();

// "12.3", durations and rates in the summary's one decimal.
std::string Fixed(double value);

// A duration in milliseconds.
double Ms(std::chrono::microseconds duration);

}  // namespace rk27poll

#endif
