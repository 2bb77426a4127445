// rk27poll's output for a site: rows named by tag (with an index for a tag of several values) or
// by the reference that reads the value, values at the precision their scale resolves, a time
// on every pass, CSV rows under a header; writes typed in hex and bin; bad input refused with
// its message and exit status.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "core/register_areas.h"
#include "e2e/poll_helpers.h"
#include "e2e/poll_process.h"
#include "e2e/sim_on_pty.h"
#include "e2e/temp_tag_file.h"
#include "simulator/address_map.h"

namespace rk27::e2e {
namespace {

// One tag list serves several tests. Each scale or offset makes a wrong conversion or a wrong
// number of decimals visible: Heater holds raw 624, so 624 * 0.1 - 50 reads 12.4. Wide is not
// polled. It is there for the write refusals, where its offset of 0.5 puts 0 just below the lowest
// value an unsigned raw number can give.
constexpr const char* kTags = R"({"tags": [
    {"name": "Flow", "address": "D10@u32", "scale": 0.001, "unit": "m3"},
    {"name": "Pulses", "address": "CV200"},
    {"name": "Heater", "address": "D20", "scale": 0.1, "offset": -50, "unit": "%",
     "writable": true},
    {"name": "Levels", "address": "D30:3@s16", "scale": 0.01, "unit": "m"},
    {"name": "Temp", "address": "D40@f32", "unit": "degC"},
    {"name": "Wide", "address": "D50@u32", "offset": 0.5, "writable": true}]})";

// Stores a 32-bit counter as two registers of station 1, low word at the lower address. The index
// counts from the start of the 32-bit counter area, so index 0 is the counter the tags call CV200.
void SetCounter(SimOnPty* sim, int index, uint32_t value) {
  const int low = SimOnPty::Address(rk27sim::kCv32Area, index);
  sim->Plc().SetRegister(1, low, static_cast<uint16_t>(value & 0xFFFF));
  sim->Plc().SetRegister(1, low + 1, static_cast<uint16_t>(value >> 16));
}

// The same low-word-first order for two consecutive D registers. A value at D10 also takes D11, so
// indexes given here must lie at least two apart.
void SetLong(SimOnPty* sim, int index, uint32_t value) {
  sim->SetWord(1, kAreaD, index, static_cast<uint16_t>(value & 0xFFFF));
  sim->SetWord(1, kAreaD, index + 1, static_cast<uint16_t>(value >> 16));
}

// The plant of these tests: each tag and reference holds a value whose precision matters.
void FillPlant(SimOnPty* sim) {
  SetLong(sim, 10, 1234567);  // Flow 1234.567 m3
  // The largest 32-bit value, so a signed reading or one rounded to single precision would show.
  SetCounter(sim, 0, 4294967295u);
  sim->SetWord(1, kAreaD, 20, 624);  // Heater 12.4 %
  sim->SetWord(1, kAreaD, 30, 150);
  sim->SetWord(1, kAreaD, 31, 0xFFFF);  // -0.01 m
  sim->SetWord(1, kAreaD, 32, 0);
  // Split into 0x5225 in D40 and 0x449A in D41; with the words swapped the float would be a
  // different number.
  SetLong(sim, 40, 0x449A5225);  // 1234.567f
  // One register polled two ways: 65531 as a plain word and -5 as s16. D1 is left unset and is
  // expected to read 0.
  sim->SetWord(1, kAreaD, 0, 0xFFFB);
}

// The caller's arguments go last, so an option given again, such as the -o of the silent station
// case, follows the one set here.
std::vector<std::string> Args(const SimOnPty& sim, const TagFile& tags,
                              const std::vector<std::string>& rest) {
  std::vector<std::string> args = {sim.Path(), "--tags", tags.Path(), "-l",    "0",
                                   "-o",       "2",      "-b",        "115200"};
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

// The order here is the order of the CSV columns. Seven names give ten values, because Levels
// expands to three and D0:2 to two.
const std::vector<std::string> kPolled = {"Flow", "Pulses", "Heater", "Levels",
                                          "Temp", "D0@s16", "D0:2"};

TEST(PollOutputTest, TablesNameEachValueWithItsPrecisionAndTimeEachPass) {
  SimOnPty sim({1});
  FillPlant(&sim);
  const TagFile tags(kTags);
  std::vector<std::string> rest = {"--cycles", "2"};
  rest.insert(rest.end(), kPolled.begin(), kPolled.end());
  const PollRun run = RunPoll(Args(sim, tags, rest));

  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  std::string text;
  for (const std::string& line : run.lines) text += line + "\n";
  // Each row ends with its newline, so extra digits or a missing unit at the end fail the search.
  // Levels keeps two decimals even for 1.50 and 0.00, since its scale is 0.01, and only the
  // untyped words carry their hex form.
  const char* rows[] = {
      "  Flow           1234.567 m3\n",   "  Pulses         4294967295\n",
      "  Heater         12.4 %\n",        "  Levels[0]      1.50 m\n",
      "  Levels[1]      -0.01 m\n",       "  Levels[2]      0.00 m\n",
      "  Temp           1234.567 degC\n", "  D0@s16         -5\n",
      "  D0             65531  0xFFFB\n", "  D1             0  0x0000\n",
  };
  for (const char* row : rows) EXPECT_NE(text.find(row), std::string::npos) << row << text;
  // The clock time varies from run to run, so only its form is checked, down to the milliseconds.
  const QRegularExpression head(R"(pass [12] at \d\d:\d\d:\d\d\.\d\d\d: ok, )");
  int heads = 0;
  for (const std::string& line : run.lines)
    heads += head.match(QString::fromStdString(line)).hasMatch();
  EXPECT_EQ(heads, 2) << text;
}

TEST(PollOutputTest, AUnitCannotSteerTheTerminal) {
  SimOnPty sim({1});
  const TagFile tags(R"({"tags": [{"name": "Level", "address": "D0", "unit": "m\u001b[2J"}]})");
  const PollRun run = RunPoll(Args(sim, tags, {"-1", "Level"}));

  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  std::string text;
  for (const std::string& line : run.lines) text += line + "\n";
  // The ESC must come out as the four visible characters \x1B, leaving the rest of the unit as
  // harmless text.
  EXPECT_NE(text.find("  Level          0 m\\x1B[2J\n"), std::string::npos) << text;
}

TEST(PollOutputTest, CsvHasAHeaderAndARowPerPassWithUnknownValuesEmpty) {
  SimOnPty sim({1});
  FillPlant(&sim);
  const TagFile tags(kTags);
  // Tags with several values get an index per column, while D0:2 is split into its registers D0
  // and D1.
  const std::string header =
      "time,Flow,Pulses,Heater,Levels[0],Levels[1],Levels[2],Temp,D0@s16,D0,D1";
  const struct {
    std::vector<std::string> options;
    std::string cells;  // after the time
    int status;
  } cases[] = {
      {{}, "1234.567,4294967295,12.4,1.50,-0.01,0.00,1234.567,-5,65531,0", 0},
      // Station 2 never answers: nothing is known, so nothing is shown as if it were.
      {{"-a", "2", "-o", "0.05", "--retries", "0"}, ",,,,,,,,,", 1},
  };
  for (const auto& c : cases) {
    std::vector<std::string> rest = {"--csv", "--cycles", "2"};
    rest.insert(rest.end(), c.options.begin(), c.options.end());
    rest.insert(rest.end(), kPolled.begin(), kPolled.end());
    const PollRun run = RunPoll(Args(sim, tags, rest));

    EXPECT_EQ(run.exitStatus, c.status) << run.errors;
    // A header and two passes: the header is not repeated, and a pass without any answer still
    // gets its row. The check stops the test here because the lines are indexed below.
    ASSERT_EQ(run.lines.size(), 3u) << run.errors;
    EXPECT_EQ(run.lines[0], header);
    // Anchoring makes the whole line count, so a surplus cell fails, and escaping keeps the
    // decimal points literal. The silent station's nine commas stand for ten empty cells.
    const QRegularExpression row(QRegularExpression::anchoredPattern(
        R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z,)" +
        QRegularExpression::escape(QString::fromStdString(c.cells))));
    for (size_t i = 1; i < run.lines.size(); ++i)
      EXPECT_TRUE(row.match(QString::fromStdString(run.lines[i])).hasMatch()) << run.lines[i];
    // The statistics go to stderr, which keeps stdout pure CSV.
    EXPECT_NE(run.errors.find("poll statistics"), std::string::npos) << run.errors;
  }
}

// The digits are chosen so that a wrong radix shows: 10 in hex must store 16 and 101 in binary
// must store 5. The prefixes 0x and 0b are optional there, and a u16 write takes 0x10 as hex too.
TEST(PollOutputTest, HexAndBinWritesAreReadInTheirRadix) {
  SimOnPty sim({1});
  const PollRun run =
      RunPoll(PollArgs(sim.Path(), {"--write", "D10@hex=10", "--write", "D11@bin=101", "--write",
                                    "D12:2@hex=BEEF,0x7", "--write", "D14@bin=0b11", "--write",
                                    "CV200@hex=FFFFFFFF", "--write", "D16@u16=0x10"}));

  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  const std::pair<int, uint16_t> words[] = {{10, 0x10}, {11, 5}, {12, 0xBEEF},
                                            {13, 7},    {14, 3}, {16, 0x10}};
  // The registers are read from the simulator itself, so this checks what arrived on the line
  // rather than what rk27poll reported.
  for (const auto& w : words) EXPECT_EQ(sim.Word(1, kAreaD, w.first), w.second) << w.first;
  EXPECT_EQ(sim.Counter(1, 0), 0xFFFFFFFFu);
}

TEST(PollOutputTest, BadInputIsRefusedWithItsMessageAndExitStatus) {
  const TagFile tags(kTags);
  // The tag list is refused as a whole when loaded: the command only polls D0 and never uses the
  // faulty tag. The same goes for the control character in the next list.
  const TagFile input(R"({"tags": [{"name": "Fault", "address": "X5", "writable": true}]})");
  const TagFile control(R"({"tags": [{"name": "Pump\u001b[2J", "address": "Y0"}]})");
  // Heater is a u16, so its limits are 0 * 0.1 - 50 = -50 and 65535 * 0.1 - 50 = 6503.5. Writing
  // 12.45 would need raw 624.5, which lies between 624 (12.4) and 625 (12.5), and is refused
  // rather than rounded. The last case has valid arguments and fails on connecting, hence status 3
  // instead of 2.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string message;  // the whole first line of stderr
  } cases[] = {
      {{"--tags", tags.Path(), "sim", "--write", "Heater=-60"},
       2,
       "rk27poll: 'Heater=-60': '-60' is out of range for Heater: -50 to 6503.5 %"},
      {{"--tags", tags.Path(), "sim", "--write", "Heater=12.45"},
       2,
       "rk27poll: 'Heater=12.45': '12.45' cannot be held exactly by u16; the nearest are 12.4 "
       "and 12.5 %"},
      {{"--tags", tags.Path(), "sim", "--write", "Wide=0"},
       2,
       "rk27poll: 'Wide=0': '0' is out of range for Wide: 0.5 to 4294967295.5"},
      {{"sim", "--write", "D0@hex=1G"},
       2,
       "rk27poll: 'D0@hex=1G': '1G' is not a hex number (digits 0-9 and A-F, 0x optional)"},
      {{"sim", "--write", "D0@bin=12"},
       2,
       "rk27poll: 'D0@bin=12': '12' is not a binary number (digits 0 and 1, 0b optional)"},
      {{"--tags", input.Path(), "sim", "D0"},
       2,
       "rk27poll: " + input.Path() + ": tag 'Fault', field 'writable': X inputs cannot be written"},
      {{"--tags", control.Path(), "sim", "D0"},
       2,
       "rk27poll: " + control.Path() +
           ": tag 1, field 'name': must be a non-empty name without spaces, control characters or "
           "any of =,/@: 'Pump\\x1B[2J' is not"},
      {{"sim", "D\x1b[2J"}, 2, "rk27poll: 'D\\x1B[2J': D needs an address number, e.g. D100"},
      {{"--tags", "/dev/zero", "sim", "D0"},
       2,
       "rk27poll: /dev/zero: larger than 16777216 bytes, too large for a tag list"},
      {{"sim", "--block-size", "1", "CV200"},
       2,
       "rk27poll: 'CV200': 32-bit counters are read with a block size of 2 or more"},
      {{"mbap://plc:", "D0"},
       2,
       "rk27poll: 'mbap://plc:' is not mbap://HOST[:PORT] (a port of 1 to 65535, 502 when left "
       "out; an IPv6 address in brackets)"},
      {{"mbap://plc:0", "D0"}, 2, "rk27poll: 'mbap://plc:0' is not mbap://HOST[:PORT]"},
      {{"tcp://[::1]", "D0"}, 2, "rk27poll: 'tcp://[::1]' is not tcp://HOST:PORT"},
      {{"sim", "D0", "--watch"},
       2,
       "rk27poll: --watch draws the table again in place and needs a terminal on stdout; for a "
       "file or a pipe use --csv or --json"},
      {{"sim", "D0", "--csv", "--json"},
       2,
       "rk27poll: --json, --csv and --watch are different outputs: give one; see --help"},
      {{"--scan", "1", "--csv", "sim"},
       2,
       "rk27poll: --scan lists stations, not passes: it takes no --csv or --watch; see --help"},
      {{"mbap://127.0.0.1:1", "D0"}, 3, "rk27poll: mbap://127.0.0.1:1: connection refused"},
  };
  for (const auto& c : cases) {
    const PollRun run = RunPoll(c.args);
    EXPECT_EQ(run.exitStatus, c.status) << c.message;
    EXPECT_EQ(run.errors.substr(0, run.errors.find('\n')).substr(0, c.message.size()), c.message);
    // A refused command prints nothing on stdout, so a script reading it never takes an error for
    // data.
    EXPECT_TRUE(run.lines.empty()) << c.message;
  }
}

}  // namespace
}  // namespace rk27::e2e
