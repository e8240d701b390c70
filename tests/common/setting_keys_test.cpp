// The table of settings keys (common/setting_keys.h), natively.
#include "common/setting_keys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

// A second insert of the same name returns false, which reveals a duplicate.
TEST(SettingKeysTest, EveryKeyIsDeclaredOnceWithADefaultOfItsKind) {
  std::set<std::string> names;
  for (const SettingKey *key : kAllSettingKeys) {
    ASSERT_NE(key->name, nullptr);
    EXPECT_TRUE(names.insert(key->name).second) << key->name << " declared twice";
    ASSERT_NE(key->def, nullptr) << key->name;
    if (key->kind == SettingKind::Int) {
      char *end = nullptr;
      std::strtol(key->def, &end, 10);
      // Both halves are needed: strtol stops at the terminator of an empty string too, so the end
      // check alone would accept "" as a number.
      EXPECT_TRUE(*key->def && *end == '\0') << key->name << " has the default \"" << key->def << "\"";
    }
  }
  EXPECT_EQ(names.size(), sizeof kAllSettingKeys / sizeof kAllSettingKeys[0]);
}

// Defaults are kept as text, numbers included, so they are compared as strings. The sort default
// "109" is the command that HeaderIndexOfSort maps to the first header button, index 0.
TEST(SettingKeysTest, DefaultsOfTheProgram) {
  struct Case {
    const SettingKey &key;
    const char *name, *def;
  } cases[] = {
      {Key::AppLeft, "APPLEFT", "10"},
      {Key::AppTop, "APPTOP", "10"},
      {Key::AppWidth, "APPWIDTH", "500"},
      {Key::AppHeight, "APPHEIGHT", "300"},
      {Key::Sort, "Sort", "109"},
      {Key::OptDefDB, "OptDefDB", ""},
      {Key::OptGenRand, "OptGenRand", "0"},
      {Key::OptAutoRand, "OptAutoRand", "0"},
      {Key::LineLen, "LineLen", "60"},
      {Key::DispWidth, "DISPWIDTH", "512"},
      {Key::DispHeight, "DISPHEIGHT", "300"},
  };
  for (const Case &c : cases) {
    EXPECT_STREQ(c.key.name, c.name);
    EXPECT_STREQ(c.key.def, c.def) << c.name;
  }
}

}  // namespace
