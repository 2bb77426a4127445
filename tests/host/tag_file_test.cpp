// Tag lists: the fields read, the defaults, and every error naming the source, tag and field.
#include "host/tag_file.h"

#include <gtest/gtest.h>

namespace rk27host {
namespace {

// The two tags give their station in different ways, Level in its own field and Run as the "3/"
// prefix of its address; both must end up in address.station.
TEST(TagFile, ReadsEveryFieldAndTheDefaults) {
  std::vector<Tag> tags;
  std::string error;
  ASSERT_TRUE(ParseTags(R"({"tags": [
      {"name": "Level", "address": "D100@s16", "scale": 0.1, "offset": -5, "unit": "m",
       "writable": true, "description": "tank", "station": 2},
      {"name": "Run", "address": "3/Y2"}]})",
                        "plant.json", &tags, &error))
      << error;
  // A fatal check, since the lines below index tags[0] and tags[1] and would read past the end of
  // a shorter list.
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[0].name, "Level");
  EXPECT_EQ(tags[0].address.type, ValueType::kS16);
  EXPECT_EQ(tags[0].address.station, 2);
  // Raw 100 x 0.1 - 5 = 5. The ToRaw call below goes the other way, (5 + 5) / 0.1 = 100, so a
  // value survives the round trip.
  EXPECT_DOUBLE_EQ(tags[0].Engineering(100), 5);
  double raw = 0;
  EXPECT_TRUE(tags[0].ToRaw(5, &raw, &error)) << error;
  EXPECT_EQ(raw, 100);
  EXPECT_EQ(tags[0].unit, "m");
  EXPECT_TRUE(tags[0].writable);
  EXPECT_EQ(tags[0].description, "tank");
  EXPECT_EQ(tags[1].address.station, 3);
  EXPECT_EQ(tags[1].scale, 1);
  EXPECT_EQ(tags[1].offset, 0);
  EXPECT_FALSE(tags[1].writable);
  // FindTag returns a pointer into the list it was given, so the result lasts only as long as the
  // vector is neither destroyed nor reallocated. Names match by case: "run" finds nothing, which
  // is a null pointer, not an error.
  EXPECT_EQ(FindTag(tags, "Run"), &tags[1]);
  EXPECT_EQ(FindTag(tags, "run"), nullptr);
}

// Limits are independent of each other: a tag may give both, only one, or a state if it is a bit.
// A limit left out tests as false, and a deadband left out is 0.
TEST(TagFile, ReadsAlarmLimits) {
  std::vector<Tag> tags;
  std::string error;
  ASSERT_TRUE(ParseTags(R"({"tags": [
      {"name": "Level", "address": "D100", "alarm": {"high": 9.5, "low": 0.5, "deadband": 0.2}},
      {"name": "Hot", "address": "D101", "alarm": {"high": 80}},
      {"name": "Fault", "address": "X5", "alarm": {"state": true}},
      {"name": "Plain", "address": "D102"}]})",
                        "plant.json", &tags, &error))
      << error;
  ASSERT_EQ(tags.size(), 4u);
  EXPECT_EQ(tags[0].alarm.high, 9.5);
  EXPECT_EQ(tags[0].alarm.low, 0.5);
  EXPECT_EQ(tags[0].alarm.deadband, 0.2);
  EXPECT_FALSE(tags[0].alarm.state);
  EXPECT_EQ(tags[1].alarm.high, 80);
  EXPECT_FALSE(tags[1].alarm.low);
  EXPECT_EQ(tags[1].alarm.deadband, 0);
  EXPECT_EQ(tags[2].alarm.state, true);
  // Any() is how a tag without an alarm object is told from one with limits.
  EXPECT_FALSE(tags[3].alarm.Any());
}

// A tag goes by its position, counted from 1, while it has no usable name, and by its name after
// that. Hence a missing name reports "tag 1", but a missing address reports "tag 'A'".
TEST(TagFile, ErrorsNameTheFileTheTagAndTheField) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "p.json: not JSON"},
      {"[]", "p.json: expected an object with a \"tags\" array"},
      {R"({"tags": {}})", "expected an object with a \"tags\" array"},
      {R"({"tags": [5]})", "p.json: tag 1: is not an object"},
      {R"({"tags": [{"address": "D0"}]})", "p.json: tag 1, field 'name': is missing"},
      {R"({"tags": [{"name": 7, "address": "D0"}]})", "tag 1, field 'name': must be a string"},
      {R"({"tags": [{"name": "a b", "address": "D0"}]})",
       "tag 1, field 'name': must be a non-empty"},
      {R"({"tags": [{"name": "A=1", "address": "D0"}]})", "field 'name': must be a non-empty"},
      {R"({"tags": [{"name": "A\u001b[2J", "address": "D0"}]})", "'A\\x1B[2J' is not"},
      {R"({"tags": [{"name": "In", "address": "X5", "writable": true}]})",
       "tag 'In', field 'writable': X inputs cannot be written"},
      {R"({"tags": [{"name": "A"}]})", "p.json: tag 'A', field 'address': is missing"},
      {R"({"tags": [{"name": "A", "address": "D9000"}]})", "tag 'A', field 'address': 'D9000'"},
      {R"({"tags": [{"name": "A", "address": "D0", "scale": 0}]})", "field 'scale': must not be 0"},
      {R"({"tags": [{"name": "A", "address": "D0", "scale": "2"}]})",
       "field 'scale': must be a number"},
      {R"({"tags": [{"name": "A", "address": "D0", "writable": 1}]})",
       "field 'writable': must be true or false"},
      {R"({"tags": [{"name": "A", "address": "D0", "station": 0}]})",
       "field 'station': must be a whole number from 1 to 247"},
      {R"({"tags": [{"name": "A", "address": "D0", "station": 1.5}]})",
       "field 'station': must be a whole number"},
      {R"({"tags": [{"name": "A", "address": "2/D0", "station": 3}]})",
       "field 'station': differs from the station in the address"},
      {R"({"tags": [{"name": "A", "address": "D0", "units": "m"}]})",
       "tag 'A', field 'units': unknown field"},
      {R"({"tags": [{"name": "A", "address": "D0", "alarm": 5}]})",
       "tag 'A', field 'alarm': must be an object"},
      {R"({"tags": [{"name": "A", "address": "D0", "alarm": {}}]})",
       "field 'alarm': gives no limit"},
      {R"({"tags": [{"name": "A", "address": "D0", "alarm": {"hi": 5}}]})",
       "field 'alarm.hi': unknown field"},
      {R"({"tags": [{"name": "A", "address": "D0", "alarm": {"high": "5"}}]})",
       "field 'alarm.high': must be a number"},
      {R"({"tags": [{"name": "A", "address": "D0", "alarm": {"high": 1, "low": 1}}]})",
       "field 'alarm.low': must be below high"},
      {R"({"tags": [{"name": "A", "address": "D0", "alarm": {"high": 1, "deadband": -1}}]})",
       "field 'alarm.deadband': must not be negative"},
      {R"({"tags": [{"name": "A", "address": "D0", "alarm": {"state": true}}]})",
       "field 'alarm.state': is for a single bit"},
      {R"({"tags": [{"name": "A", "address": "X0", "alarm": {"high": 1}}]})",
       "field 'alarm.high': a bit's alarm is its state"},
      {R"({"tags": [{"name": "A", "address": "X0", "alarm": {"state": 1}}]})",
       "field 'alarm.state': must be true or false"},
      {R"({"tags": [{"name": "A", "address": "D0"}, {"name": "A", "address": "D1"}]})",
       "p.json: tag 'A', field 'name': 'A' is used by an earlier tag"},
  };
  for (const auto& c : cases) {
    std::vector<Tag> tags;
    std::string error;
    EXPECT_FALSE(ParseTags(c.first, "p.json", &tags, &error)) << c.first;
    // The piece may sit anywhere in the message, so only the rows that spell out "p.json: " check
    // that the source is named.
    EXPECT_NE(error.find(c.second), std::string::npos) << c.first << " -> " << error;
    // A failure hands out no partial list. The last row shows why this matters: its first tag is
    // valid and only the second, a duplicate name, fails, yet the caller must get neither.
    EXPECT_TRUE(tags.empty());
  }
}

// ReadTagFile puts the path where ParseTags puts its source name. Position 0 pins the path to the
// start of the message, while whatever follows "cannot read" is left open.
TEST(TagFile, AMissingFileIsNamed) {
  std::vector<Tag> tags;
  std::string error;
  EXPECT_FALSE(ReadTagFile("/nonexistent/plant.json", &tags, &error));
  EXPECT_EQ(error.find("/nonexistent/plant.json: cannot read"), 0u) << error;
}

}  // namespace
}  // namespace rk27host
