// What a tag file says about how hosts show a tag: its group, and a bit's own texts.
#include <gtest/gtest.h>

#include "host/tag_file.h"

namespace rk27host {
namespace {

// Texts are indexed by the bit's value, so "Off" stands for 0 and "Running" for 1. A tag giving
// neither field gets an empty group and no texts.
TEST(TagFileViews, ReadsGroupsAndABitsTexts) {
  std::vector<Tag> tags;
  std::string error;
  ASSERT_TRUE(ParseTags(R"({"tags": [
      {"name": "Burner", "address": "Y0", "group": "Boiler", "texts": ["Off", "Running"]},
      {"name": "Level", "address": "D100"}]})",
                        "plant.json", &tags, &error))
      << error;
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[0].group, "Boiler");
  // The parentheses around the vector are needed: the preprocessor would otherwise split the
  // macro's arguments at the comma inside the braces.
  EXPECT_EQ(tags[0].texts, (std::vector<std::string>{"Off", "Running"}));
  EXPECT_EQ(tags[1].group, "");
  EXPECT_TRUE(tags[1].texts.empty());
}

// Texts need a single bit, so M0 accepts them while D0 and M0:8 do not. A wrong count, a
// non-string and a blank text share one message; two equal texts get their own, as they could not
// tell 0 from 1.
TEST(TagFileViews, ErrorsNameTheTagAndTheField) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"tags": [{"name": "A", "address": "D0", "group": 3}]})",
       "tag 'A', field 'group': must be a string"},
      {R"({"tags": [{"name": "A", "address": "D0", "texts": ["a", "b"]}]})",
       "tag 'A', field 'texts': is for a single bit"},
      {R"({"tags": [{"name": "A", "address": "M0:8", "texts": ["a", "b"]}]})",
       "field 'texts': is for a single bit"},
      {R"({"tags": [{"name": "A", "address": "M0", "texts": ["a"]}]})",
       "field 'texts': must be two texts, for 0 and for 1"},
      {R"({"tags": [{"name": "A", "address": "M0", "texts": "a,b"}]})",
       "field 'texts': must be two texts"},
      {R"({"tags": [{"name": "A", "address": "M0", "texts": ["a", 1]}]})",
       "field 'texts': must be two texts"},
      {R"({"tags": [{"name": "A", "address": "M0", "texts": ["a", " "]}]})",
       "field 'texts': must be two texts"},
      {R"({"tags": [{"name": "A", "address": "M0", "texts": ["a", "a"]}]})",
       "field 'texts': must differ"},
  };
  for (const auto& c : cases) {
    std::vector<Tag> tags;
    std::string error;
    EXPECT_FALSE(ParseTags(c.first, "p.json", &tags, &error)) << c.first;
    // The input is printed with the error, since the rows share one loop and a failure would not
    // otherwise show which it was.
    EXPECT_NE(error.find(c.second), std::string::npos) << c.first << " -> " << error;
  }
}

}  // namespace
}  // namespace rk27host
