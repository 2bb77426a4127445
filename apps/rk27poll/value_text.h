// How a polled value is named and shown in tables and CSV: by its tag's name (with an index for
// a tag of several values) or by the reference that reads that one value, and as the PLC's value
// at the precision its tag's scale resolves.
#ifndef RK27POLL_VALUE_TEXT_H
#define RK27POLL_VALUE_TEXT_H

#include <string>

#include "rk27poll/output.h"

namespace rk27poll {

// "Tank1Level", "Levels[2]", "D202@f32", "2/D101" (with --per-station).
std::string ValueLabel(const PollOptions& options, const ItemValues& values, int i);

// Value i as shown: a tag's engineering value, with its unit when `withUnit`, a reference's in
// its type ("0x00FF", "3.5"); empty when never read.
std::string ValueText(const PollOptions& options, const ItemValues& values, int i,
                      bool withUnit = true);

// Value i is the PLC's value now: read, and its last read neither failed nor in doubt.
bool IsGood(const ItemValues& values, int i);

}  // namespace rk27poll

#endif
