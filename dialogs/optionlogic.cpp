/*
 * Judges the text typed into the option dialogs and builds the strings to store, without window
 * calls or shared state. Numbers stay text throughout, so a long run of digits cannot overflow.
 * CheckStartupChoice fills its strings even when it refuses, so accepted must be tested first.
 */
#include "dialogs/optionlogic.h"

int MisformedCharacters(const std::string &text) {
  int bad = 0;
  for (char c : text)
    if (c < '0' || c > '9') ++bad;
  return bad;
}

bool FoldWidthFits(const std::string &digits) {
  size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return true;
  const std::string significant = digits.substr(first);
  // At equal length, digits sort as text in number order: "0065536" becomes "65536", which is
  // above "65535" and fails, while "9999" passes on length alone.
  return significant.size() < 5 || (significant.size() == 5 && significant <= "65535");
}

namespace {

// "007" as "7", "00" as "0"; "" stays "".
std::string WithoutLeadingZeros(const std::string &digits) {
  size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return digits.empty() ? digits : "0";
  return digits.substr(first);
}

}  // namespace

StartupOutcome CheckStartupChoice(const StartupChoice &choice) {
  StartupOutcome out;
  const bool haveDatabase = !choice.database.empty();
  out.optGenRand = choice.tellAtStart && haveDatabase ? "1" : "0";
  if (choice.tellAtStart && !haveDatabase) ++out.noDatabase;
  if (choice.tellEvery) {
    if (!haveDatabase) ++out.noDatabase;
    out.misformedMinutes = MisformedCharacters(choice.minutes);
    // Empty minutes contain no bad character, so the digit count alone would let them through.
    out.minutesMissing = choice.minutes.empty();
    // Stored without leading zeros: the timer takes "0" as off and any
    // other text by its number, so "00" would tell a joke every minute.
    out.optAutoRand = WithoutLeadingZeros(choice.minutes);
    out.restartTimer = true;
  } else {
    out.optAutoRand = "0";
  }
  out.accepted = out.noDatabase == 0 && out.misformedMinutes == 0 && !out.minutesMissing;
  if (!out.accepted) out.restartTimer = false;
  return out;
}

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Trim(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

}  // namespace

std::string StoredSettingText(const std::string &typed) {
  std::string name = Trim(typed);
  // The size test stops a lone quote from matching itself; blanks inside the removed pair stay.
  if (name.size() >= 2 && (name[0] == '"' || name[0] == '\'') && name.back() == name[0])
    name = name.substr(1, name.size() - 2);
  return name;
}
