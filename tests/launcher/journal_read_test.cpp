// Reading string members of journal event fields.
#include <gtest/gtest.h>

#include "launcher/journal_read.h"

namespace {

TEST(JournalRead, StringMembers) {
  const struct {
    std::string fields, name;
    bool found;
    std::string value;
  } cases[] = {
      {"\"text\":\"turn left\"", "text", true, "turn left"},
      {"\"wav\":\"a.wav\",\"text\":\"x\"", "text", true, "x"},
      {"\"n\":12,\"text\":\"after a number\"", "text", true, "after a number"},
      {"\"o\":{\"text\":\"inner\"},\"text\":\"outer\"", "text", true, "outer"},
      {"\"a\":[1,\"],\",{\"b\":2}],\"text\":\"after an array\"", "text", true, "after an array"},
      {"\"text\":\"q\\\"\\\\\\/\\n\\t\"", "text", true, "q\"\\/\n\t"},
      {"\"text\":\"\\u6c99\\u7530\"", "text", true, "\xe6\xb2\x99\xe7\x94\xb0"},
      {"\"text\":\"\\ud83d\\ude97\"", "text", true, "\xf0\x9f\x9a\x97"},
      {" \"text\" : \"spaced\" ", "text", true, "spaced"},
      {"\"textual\":\"no\"", "text", false, ""},
      {"\"text\":12", "text", false, ""},
      {"\"text\":\"unended", "text", false, ""},
      {"\"text\":\"\\x\"", "text", false, ""},
      {"\"text\":\"\\u12\"", "text", false, ""},
      {"\"a\" 1,\"text\":\"x\"", "text", false, ""},
      {"\"a\":}", "text", false, ""},
      {"", "text", false, ""},
  };
  for (const auto& c : cases) {
    std::string v;
    EXPECT_EQ(launcher::JsonStringMember(c.fields, c.name, &v), c.found) << c.fields;
    if (c.found) {
      EXPECT_EQ(v, c.value) << c.fields;
    }
  }
}

}  // namespace
