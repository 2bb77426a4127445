// An option's --help line: names on the left, the help from its column, no line past the width.
#include "cli/help_layout.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace rk27cli {
namespace {

// Help starts after 12 characters and a line holds up to 30. The flag decides whether an option
// without a short name is indented to line up with the long names of those that have one: six
// spaces instead of two.
constexpr HelpLayout kNarrow{12, 30, false};
constexpr HelpLayout kAligned{12, 30, true};

struct Case {
  const char* what;
  // 0 stands for an option without a short name.
  char shortName;
  const char* longName;
  const char* valueName;
  const char* help;
  HelpLayout layout;
  const char* expected;
};

TEST(HelpLayout, OptionLinesWrapAtTheWidthAndContinueAtTheColumn) {
  const std::vector<Case> cases = {
      {"short and long", 'b', "baud", "N", "baud rate", kNarrow, "  -b, --baud N baud rate\n"},
      {"long only", 0, "pty", "", "a terminal", kNarrow, "  --pty     a terminal\n"},
      {"long only, lined up", 0, "pty", "", "a terminal", kAligned, "      --pty a terminal\n"},
      {"wrapped", 0, "drop", "P", "no reply to the request at all, ever", kNarrow,
       "  --drop P  no reply to the\n"
       "            request at all,\n"
       "            ever\n"},
      {"a left side past the column: one space, and the width still holds", 0, "wrong-framing", "P",
       "garbled as read at twice the rate", kNarrow,
       "  --wrong-framing P garbled as\n"
       "            read at twice the\n"
       "            rate\n"},
      {"a word wider than a line stands alone, without an empty line before or after", 0, "x", "",
       "a 0123456789012345678901234 b", kNarrow,
       "  --x       a\n"
       "            0123456789012345678901234\n"
       "            b\n"},
  };
  // The exact comparison pins the layout; the loop below checks the width separately, so a wrong
  // expected text cannot hide an overlong line.
  for (const Case& c : cases) {
    const std::string line = OptionLine(c.shortName, c.longName, c.valueName, c.help, c.layout);
    EXPECT_EQ(line, c.expected) << c.what;
    std::istringstream lines(line);
    for (std::string text; std::getline(lines, text);) {
      // Looks for a space from the help column on. Without one the line holds a single word, which
      // cannot be broken: the 25-digit word makes a line of 37 characters and is exempt from the
      // limit of 30.
      if (text.find(' ', c.layout.column) == std::string::npos) continue;  // one word alone
      EXPECT_LE(text.size(), c.layout.width) << c.what << ": " << text;
    }
  }
}

}  // namespace
}  // namespace rk27cli
