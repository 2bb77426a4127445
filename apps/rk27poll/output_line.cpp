/*
 * Puts whole lines on a stream and formats the times and numbers that the outputs print. Warn goes
 * through Line, and both clock texts read the system clock anew at each call.
 */
#include "rk27poll/output_line.h"

#include <sys/time.h>

#include <QDateTime>
#include <ctime>

#include "host/printable.h"

namespace rk27poll {
namespace {

constexpr double kMicrosPerMilli = 1000.0;
constexpr long kMicrosPerMs = 1000;

}  // namespace

void Line(std::FILE* stream, const std::string& text) {
  std::fputs(text.c_str(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

void Warn(const std::string& text) {
  Line(stderr, "rk27poll: " + rk27host::Printable(text));
}

std::string WallClock() {
  timeval now{};
  gettimeofday(&now, nullptr);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  char text[32];
  // The microseconds are cut down, not rounded: 42999 prints as .042, and 999999 stays at .999
  // instead of spilling into a fourth digit.
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03ld", local.tm_hour, local.tm_min,
                local.tm_sec, static_cast<long>(now.tv_usec / kMicrosPerMs));
  return text;
}

std::string UtcTime() {
  return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
}

std::string Fixed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

double Ms(std::chrono::microseconds duration) {
  return static_cast<double>(duration.count()) / kMicrosPerMilli;
}

}  // namespace rk27poll
