/*
 * Turns the results of polling into text: passes, one-shot reads, writes and the summary go to
 * stdout, while warnings and the frame trace go to stderr, so the JSON stream stays parseable. The
 * JSON flag given at construction selects the form; in JSON form each event is one object on its
 * own line with an "event" member, and the start banner is left out. The Trace methods print
 * unconditionally, so a caller asks Tracing() first. Nothing here changes the polling state; the
 * counters and requests come in from the caller, and both forms draw their wording for result
 * codes from ResultMeaning.
 */
#include "tools/report.h"

#include <sys/time.h>

#include <cstdio>
#include <ctime>
#include <type_traits>

#include "mirror/register_areas.h"
#include "tools/variable_spec.h"

namespace rk27poll {
namespace {

// Escapes quotes, backslashes and control characters, and passes other bytes through unchanged, so
// text that is UTF-8 stays UTF-8.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

template <typename T>
std::string JsonArray(const std::vector<T>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ",";
    // The flags of a vector<bool> would come out of std::to_string as 0 and 1; this branch gives
    // them the JSON literals instead.
    if constexpr (std::is_same_v<T, bool>) {
      out += items[i] ? "true" : "false";
    } else {
      out += std::to_string(items[i]);
    }
  }
  return out + "]";
}

std::string Fixed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// One output line, flushed at once so that a reader sees each pass as it ends.
void Emit(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Bytes are separated by single spaces with none in front, as in "01 03 FF"; an empty buffer gives
// an empty string.
std::string Hex(const char* bytes, int length) {
  std::string out;
  char byte[4];
  for (int i = 0; i < length; ++i) {
    // The cast keeps a byte of 0x80 or more from being sign-extended, which would print eight
    // digits and overrun the two-digit field. A space, two digits and the terminator fill the
    // buffer exactly.
    std::snprintf(byte, sizeof byte, i ? " %02X" : "%02X", static_cast<unsigned char>(bytes[i]));
    out += byte;
  }
  return out;
}

// "14:03:07.042", the wall clock as line traces show it.
void TraceLine(const std::string& text) {
  timeval now{};
  gettimeofday(&now, nullptr);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // Integer division cuts microseconds to whole milliseconds, so 42999 prints as 042.
  std::fprintf(stderr, "%02d:%02d:%02d.%03ld %s\n", local.tm_hour, local.tm_min, local.tm_sec,
               static_cast<long>(now.tv_usec / 1000), text.c_str());
}

// Adds the code only where it explains something, as in "given up (41 no reply)". Code() returns 1
// when no piece holds a failure code, so a request that is still pending shows its outcome name
// alone.
std::string OutcomeText(const TrackedRequest& request) {
  const Outcome outcome = request.Result();
  std::string text = OutcomeName(outcome);
  if (outcome != Outcome::kDone && outcome != Outcome::kSuperseded && request.Code() != 1) {
    text += " (" + std::to_string(request.Code()) + " " + ResultMeaning(request.Code()) + ")";
  }
  return text;
}

// Returns a fragment that begins with a comma, so it must follow at least one member of an object
// that the caller has opened and will close.
std::string OutcomeJson(const TrackedRequest& request) {
  return ",\"status\":" + JsonString(OutcomeName(request.Result())) +
         ",\"code\":" + std::to_string(request.Code()) +
         ",\"meaning\":" + JsonString(ResultMeaning(request.Code()));
}

}  // namespace

// The three exact codes are tested first; then each range takes kAreaCount codes from its base.
// The base itself gives the plain meaning, and a later code appends its distance as the owner: 11
// is "invalid reply", and 13 is "invalid reply, owner 2" provided kAreaCount is above 2. A new
// base must stay at least kAreaCount away from its neighbours, because the first matching range
// wins.
std::string ResultMeaning(int code) {
  struct Range {
    int base;
    const char* meaning;
  };
  static const Range kRanges[] = {
      {11, "invalid reply"},
      {41, "no reply"},
      {71, "wrong length"},
      {111, "invalid reply on another link"},
      {141, "no reply on another link"},
      {171, "wrong length on another link"},
  };
  if (code == 0) return "retrying";
  if (code == 1) return "accepted";
  if (code == 100) return "accepted on another link";
  for (const Range& range : kRanges) {
    const int k = code - range.base;
    if (k >= 0 && k < rk27::kAreaCount) {
      return k == 0 ? range.meaning : std::string(range.meaning) + ", owner " + std::to_string(k);
    }
  }
  return "unknown code";
}

// The station prefix appears only when variables carry their own stations, since the same unit
// name can then occur on several of them.
std::string Report::UnitLabel(int station, int areaType, int index) const {
  const std::string name = UnitName(areaType, index);
  return perVarStation_ ? std::to_string(station) + "/" + name : name;
}

void Report::Started(const std::string& device, const std::string& lineText, int readRequests) {
  if (json_) return;
  Emit("rk27poll on " + device + " (" + lineText + "), " + std::to_string(readRequests) +
       " read requests planned");
}

// Prints one line per unit, counting up from index. Callers without freshness information pass a
// null stale; otherwise it must have at least as many entries as values. An empty values vector
// prints nothing.
void Report::ValueLines(int station, int areaType, int index, const std::vector<uint32_t>& values,
                        const std::vector<bool>* stale) {
  const bool bits = rk27::IsBitArea(areaType);
  const bool wide = areaType == rk27::kAreaCV32;
  char line[96];
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string name = UnitLabel(station, areaType, index + static_cast<int>(i));
    const char* mark = stale && (*stale)[i] ? "  stale" : "";
    if (bits) {
      std::snprintf(line, sizeof line, "  %-12s %11u%s", name.c_str(), values[i], mark);
    } else {
      // The zero padding follows the width of the unit, eight hex digits for CV32 and four for
      // other word areas; bit areas get no hex column.
      std::snprintf(line, sizeof line, wide ? "  %-12s %11u  0x%08X%s" : "  %-12s %11u  0x%04X%s",
                    name.c_str(), values[i], values[i], mark);
    }
    Emit(line);
  }
}

// A failed pass still lists its variables, with the stale flags telling which units the last read
// did not refresh. The JSON form carries the same flags as an array parallel to values.
void Report::Pass(int number, bool ok, double ms, const std::vector<CyclicVariable>& variables) {
  if (!json_) {
    Emit("pass " + std::to_string(number) + ": " + (ok ? "ok" : "failed") + ", " + Fixed(ms) +
         " ms");
    for (const CyclicVariable& v : variables) {
      ValueLines(v.station, v.spec.areaType, v.spec.index, v.values, &v.stale);
    }
    return;
  }
  std::string line = "{\"event\":\"pass\",\"pass\":" + std::to_string(number) +
                     ",\"ok\":" + (ok ? "true" : "false") + ",\"ms\":" + Fixed(ms) +
                     ",\"variables\":[";
  // The name is the variable's text as specified, which covers the whole range, whereas the text
  // form labels each unit separately.
  for (size_t i = 0; i < variables.size(); ++i) {
    const CyclicVariable& v = variables[i];
    line += std::string(i ? "," : "") + "{\"name\":" + JsonString(v.spec.text) +
            ",\"station\":" + std::to_string(v.station) + ",\"values\":" + JsonArray(v.values) +
            ",\"stale\":" + JsonArray(v.stale) + "}";
  }
  Emit(line + "]}");
}

void Report::Once(const TrackedRequest& once, const std::vector<uint32_t>& values) {
  if (json_) {
    Emit("{\"event\":\"once\",\"name\":" + JsonString(once.text) +
         ",\"station\":" + std::to_string(once.station) + OutcomeJson(once) + ",\"notified\":" +
         std::to_string(once.notified) + ",\"values\":" + JsonArray(values) + "}");
    return;
  }
  // The outcome comes first, so a read that yields no values still leaves a line.
  Emit("once " + once.text + ": " + OutcomeText(once));
  ValueLines(once.station, once.areaType, once.index, values, nullptr);
}

void Report::Write(const TrackedRequest& write) {
  if (json_) {
    Emit("{\"event\":\"write\",\"name\":" + JsonString(write.text) +
         ",\"station\":" + std::to_string(write.station) + OutcomeJson(write) + "}");
    return;
  }
  Emit("write " + write.text + ": " + OutcomeText(write));
}

void Report::Summary(const std::string& device, const PollStats& stats,
                     const rk27sim::SimCounters* sim, int exitStatus) {
  // Every exchange that was not accepted counts as an error, including those later retried with
  // success. With 200 exchanges and 190 accepted, errors is 10 and loss is 5.0 percent.
  const long errors = stats.exchanges - stats.accepted;
  // The guards here and below give 0 for a run stopped before its first exchange or pass, instead
  // of dividing by zero.
  const double loss = stats.exchanges ? 100.0 * errors / stats.exchanges : 0;
  const double meanMs = stats.passes ? stats.passMs / stats.passes : 0;
  if (json_) {
    std::string line =
        "{\"event\":\"summary\",\"passes\":" + std::to_string(stats.passes) +
        ",\"failed_passes\":" + std::to_string(stats.failedPasses) +
        ",\"exchanges\":" + std::to_string(stats.exchanges) +
        ",\"retries\":" + std::to_string(stats.retries) +
        ",\"failures\":" + std::to_string(stats.givenUp) + ",\"mean_pass_ms\":" + Fixed(meanMs) +
        ",\"bytes_out\":" + std::to_string(stats.bytesOut) +
        ",\"bytes_in\":" + std::to_string(stats.bytesIn) +
        ",\"frames_sent\":" + std::to_string(stats.exchanges) +
        ",\"frames_received\":" + std::to_string(stats.accepted) +
        ",\"errors\":" + std::to_string(errors) + ",\"loss_percent\":" + Fixed(loss) +
        ",\"exit_status\":" + std::to_string(exitStatus);
    // A null sim means there are no simulator counters; the member is then omitted rather than
    // filled with zeros.
    if (sim) {
      line += ",\"sim\":{\"requests\":" + std::to_string(sim->requests) +
              ",\"replies\":" + std::to_string(sim->replies) +
              ",\"dropped\":" + std::to_string(sim->dropped) +
              ",\"delayed\":" + std::to_string(sim->delayed) +
              ",\"truncated\":" + std::to_string(sim->truncated) +
              ",\"corrupted\":" + std::to_string(sim->corrupted) +
              ",\"duplicated\":" + std::to_string(sim->duplicated) +
              ",\"exceptions\":" + std::to_string(sim->exceptions) +
              ",\"rejected\":" + std::to_string(sim->rejected) + "}";
    }
    Emit(line + "}");
    return;
  }
  Emit(std::to_string(stats.passes) + " passes (" + std::to_string(stats.failedPasses) +
       " failed), " + std::to_string(stats.exchanges) + " exchanges, " +
       std::to_string(stats.retries) + " retries, " + std::to_string(stats.givenUp) +
       " failures, mean pass " + Fixed(meanMs) + " ms, " +
       std::to_string(stats.bytesOut + stats.bytesIn) + " bytes on the line (" +
       std::to_string(stats.bytesOut) + " out, " + std::to_string(stats.bytesIn) + " in)");
  if (sim) {
    Emit("simulator: " + std::to_string(sim->requests) + " requests, " +
         std::to_string(sim->replies) + " replies, " + std::to_string(sim->dropped) + " dropped, " +
         std::to_string(sim->delayed) + " delayed, " + std::to_string(sim->truncated) +
         " truncated, " + std::to_string(sim->corrupted) + " corrupted, " +
         std::to_string(sim->duplicated) + " duplicated, " + std::to_string(sim->exceptions) +
         " exceptions, " + std::to_string(sim->rejected) + " rejected");
  }
  // The closing block repeats the exchange counters as sent, received and lost frames. The exit
  // status appears only in the JSON form.
  Emit("--- " + device + " poll statistics ---");
  Emit(std::to_string(stats.exchanges) + " frames sent, " + std::to_string(stats.accepted) +
       " received, " + std::to_string(errors) + " errors, " + Fixed(loss) + "% loss");
}

void Report::Warning(const std::string& text) {
  std::fprintf(stderr, "rk27poll: %s\n", text.c_str());
}

void Report::TraceDiscarded(const QByteArray& bytes) {
  TraceLine("   discarded " + Hex(bytes.constData(), bytes.size()));
}

// Prints the frame beside the request it was built from, so the bytes can be compared with the
// intended area, address, count and station.
void Report::TraceOut(const VarInfo& request, const char* bytes, int length) {
  const int areaType = request.areaType;
  // The area type is checked before it indexes kAreas; an unknown one is printed as its number.
  const std::string target =
      rk27::IsArea(areaType)
          ? std::string(rk27::kAreas[areaType].name) + " index " + std::to_string(request.address)
          : "area " + std::to_string(areaType);
  TraceLine("-> " + Hex(bytes, length) + "   [" + (request.kind == 1 ? "write " : "read ") +
            target + " count " + std::to_string(request.count) + " station " +
            std::to_string(request.station) + "]");
}

// A negative expected means that any length will do, and 0 means that no reply is due. The zero
// case matters only when nothing arrived; bytes that come regardless are shown with "0 expected".
void Report::TraceIn(const QByteArray& reply, int expected) {
  const std::string wanted = expected < 0 ? "any length" : std::to_string(expected) + " expected";
  if (reply.isEmpty()) {
    TraceLine(expected == 0 ? "<- (no reply expected)" : "<- (nothing, " + wanted + ")");
    return;
  }
  TraceLine("<- " + Hex(reply.constData(), reply.size()) + "   [" + std::to_string(reply.size()) +
            " bytes, " + wanted + "]");
}

void Report::TraceResult(int code) {
  TraceLine("   result " + std::to_string(code) + " " + ResultMeaning(code));
}

}  // namespace rk27poll
