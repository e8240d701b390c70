/*
 * Builds jokes from word lists and writes them through the engine into a new table, with a
 * tab-separated copy beside it. WriteJokeTable has GenerateJoke fill one record per index; that
 * seeds an Rng from the index and draws type, subject, title, text and notes from it in turn. As
 * each draw moves the same state on, adding or dropping a draw, or changing the length or order of
 * a word list, alters the jokes made. A joke depends on its index and shape but not on the count,
 * so a shorter table is the beginning of a longer one.
 */
#include "bench/jokegen.h"

#include <cstdio>
#include <vector>

#include "db/engine.h"

namespace {

// SplitMix64, seeded by the joke's index: the same joke whatever else is
// generated.
struct Rng {
  uint64_t state;
  // The seed is mixed first: plain SplitMix64 streams of neighbouring seeds
  // are the same stream shifted by one.
  explicit Rng(uint64_t seed) : state(Mix(seed ^ 0x2545F4914F6CDD1DULL)) {}
  // Each step can be undone (a shift folded in by xor, a product with an odd number), so different
  // seeds give different starting states.
  static uint64_t Mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // The state keeps the plain running sum; the mixing goes into the result alone.
  uint64_t Next() { return Mix(state += 0x9E3779B97F4A7C15ULL); }
  // Gives 0 to n - 1; n must not be 0, as it is the divisor.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
  // The length comes from the array's type, so a list can grow without a count to keep in step.
  template <size_t N>
  const char *Pick(const char *const (&list)[N]) {
    return list[Below(N)];
  }
};

// Words in these lists must hold no tab or backslash: the tab-separated copy escapes line breaks
// and nothing else.
const char *const kAnimals[] = {
    "dog",     "cat",      "parrot",  "horse",  "duck",    "elephant", "penguin", "goldfish",
    "chicken", "kangaroo", "octopus", "snail",  "giraffe", "moose",    "bear",    "rabbit",
    "cow",     "sheep",    "goat",    "turtle", "monkey",  "owl",      "frog",    "pig",
    "camel",   "lobster",  "hamster", "badger", "beaver",  "sloth",    "poodle",  "mouse"};
const char *const kPeople[] = {"priest",     "rabbi",    "lawyer",     "doctor",    "plumber",   "teacher",
                               "programmer", "farmer",   "sailor",     "astronaut", "barber",    "dentist",
                               "judge",      "mechanic", "baker",      "magician",  "librarian", "pilot",
                               "detective",  "chef",     "accountant", "tourist",   "waiter",    "golfer",
                               "poet",       "pirate",   "cowboy",     "salesman"};
const char *const kPlaces[] = {"bar",       "library", "church",  "bank",   "zoo",    "hospital",
                               "courtroom", "bakery",  "airport", "museum", "garage", "circus",
                               "theatre",   "laundry", "diner",   "barn",   "office", "ship",
                               "station",   "kitchen", "cinema",  "gym",    "hotel",  "market"};
const char *const kThings[] = {
    "sandwich", "umbrella", "violin",   "bicycle",   "parking ticket", "banana",  "hat",
    "ladder",   "mirror",   "suitcase", "telescope", "toothbrush",     "cabbage", "map",
    "clock",    "trumpet",  "pie",      "lawnmower", "candle",         "fork",    "cheese"};
const char *const kAdjectives[] = {"old",    "tired",  "clever", "grumpy",  "tiny",   "nervous",
                                   "lucky",  "polite", "sleepy", "curious", "rich",   "lazy",
                                   "famous", "shy",    "giant",  "honest",  "loud",   "angry",
                                   "silly",  "proud",  "hungry", "brave",   "lonely", "busy"};
const char *const kVerbs[] = {"asks",  "tells", "shows", "sells",    "gives",
                              "hands", "owes",  "lends", "promises", "bets"};

// Raises a lower-case ASCII first letter ('a' 97 becomes 'A' 65) and leaves other text as it is.
std::string Capital(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 32);
  return s;
}

// Takes two draws, one for the list and one for the word; an animal comes up one time in three.
std::string Someone(Rng &r) {
  // Most jokes are about people, some about animals.
  if (r.Below(3) == 0) return r.Pick(kAnimals);
  return r.Pick(kPeople);
}

std::string Title(Rng &r) {
  // Both are drawn before the form is chosen, though b is used in case 3 alone; drawing it only
  // there would shift the later draws.
  std::string a = Someone(r), b = Someone(r);
  switch (r.Below(8)) {
    case 0: return Capital("a " + a + " walks into a " + r.Pick(kPlaces));
    case 1: return "Why did the " + a + " cross the road?";
    // The std::string is needed because two character pointers cannot be added.
    case 2: return Capital(std::string("the ") + r.Pick(kAdjectives) + " " + a);
    case 3: return Capital("a " + a + ", a " + b + " and a " + Someone(r));
    // Numbers run from 1 to 50, so titles can repeat; it is numb that tells the jokes of a table
    // apart.
    case 4: return Capital(a + " jokes") + " #" + std::to_string(r.Below(50) + 1);
    case 5: return Capital("the " + a + " and the " + r.Pick(kThings));
    case 6: return Capital("how many " + a + "s does it take to change a light bulb?");
    default: return Capital(std::string("the ") + a + " at the " + r.Pick(kPlaces));
  }
}

std::string Sentence(Rng &r) {
  std::string a = Someone(r), b = Someone(r);
  switch (r.Below(7)) {
    case 0:
      return Capital("a " + a + " walks into a " + r.Pick(kPlaces) + " with a " + r.Pick(kThings) +
                     " under one arm.");
    case 1:
      return Capital("the " + std::string(r.Pick(kAdjectives)) + " " + a + " " + r.Pick(kVerbs) + " the " +
                     b + " about the " + r.Pick(kThings) + ".");
    // Begins with a quotation mark, which Capital would leave alone, so the capital is written
    // out.
    case 2: return "\"Why the " + std::string(r.Pick(kThings)) + "?\" asks the " + b + ".";
    case 3:
      return "\"Because,\" says the " + a + ", \"the " + std::string(r.Pick(kAnimals)) + " ate my " +
             r.Pick(kThings) + "!\"";
    case 4:
      return Capital("nobody at the " + std::string(r.Pick(kPlaces)) + " had ever seen a " +
                     r.Pick(kAdjectives) + " " + a + " before.");
    case 5:
      return "The " + b + " thinks for a moment and " + r.Pick(kVerbs) + " the " + a + " a " +
             r.Pick(kThings) + ".";
    default:
      return Capital("the next day the " + a + " comes back to the " + std::string(r.Pick(kPlaces)) +
                     " and orders two.");
  }
}

}  // namespace

void GenerateJoke(uint32_t i, JokeRecord *out, const JokeShape &shape) {
  // The seed and numb are both i + 1: index 0 gives joke number 1.
  Rng r(i + 1);
  out->numb = static_cast<int32_t>(i + 1);
  out->type = static_cast<int16_t>(r.Below(25));
  out->subj = static_cast<int16_t>(r.Below(10));
  out->titl = Title(r);
  // The caller may pass the same record again, so the previous joke's text has to go before
  // sentences are added.
  out->text.clear();
  // A few hundred bytes of text.
  size_t target = shape.textMin + r.Below(shape.textMax > shape.textMin ? shape.textMax - shape.textMin : 1);
  // The default shape gives a target of 200 to 599. Sentences are added whole: with a target of
  // 400 and 390 bytes so far, one more goes in and the text ends beyond 400. When textMax is not
  // above textMin, Below(1) adds 0 but still takes its draw.
  while (out->text.size() < target) {
    // One joint in four is a line break, the others a space; the separators count towards the
    // target.
    if (!out->text.empty()) out->text += r.Below(4) == 0 ? "\r\n" : " ";
    out->text += Sentence(r);
  }
  out->memo.clear();
  // One draw of 0..99 either way; the default shape keeps the draw of 0..4
  // its tables were generated with, so they stay the same jokes.
  const bool notes =
      shape.notesPercent == 20 ? r.Below(5) == 0 : r.Below(100) < shape.notesPercent;
  // The year runs from 1950 to 2019. A joke without notes keeps the empty memo set above.
  if (notes)
    out->memo =
        "Heard from a " + std::string(r.Pick(kPeople)) + " in " + std::to_string(1950 + r.Below(70)) + ".";
}

std::string WriteJokeTable(const std::string &dir, uint32_t count, const JokeShape &shape) {
  const std::string dbf = dir + "/jokes.dbf", dbt = dir + "/jokes.dbt", tsv = dir + "/jokes.tsv";
  // An old table is removed first, and a failure because there is none is ignored. The
  // tab-separated file needs no removal, since opening it for writing empties it.
  std::remove(dbf.c_str());
  std::remove(dbt.c_str());
  EngineContext ctx;
  EngineStart(&ctx);
  EngineStartFinish(&ctx);
  TableHandle *t = CreateJokeTable(&ctx, dbf.c_str());
  if (!t) return "cannot create " + dbf + " (" + std::to_string(ctx.error_code) + ")";
  JokeFields f;
  // The field handles are looked up once here and serve each record in the loop.
  if (!BindJokeFields(t, &f)) {
    TableClose(t);
    return "the new table has not the joke layout";
  }
  // Binary mode keeps each line end a single newline byte on Windows too.
  FILE *out = std::fopen(tsv.c_str(), "wb");
  if (!out) {
    TableClose(t);
    return "cannot create " + tsv;
  }
  auto tsvField = [out](const std::string &s) {
    for (char c : s) {
      // The generated texts hold no tabs; line breaks are written escaped.
      if (c == '\r')
        std::fputs("\\r", out);
      else if (c == '\n')
        std::fputs("\\n", out);
      else
        std::fputc(c, out);
    }
  };
  JokeRecord j;
  std::string error;
  TableBulkAppend(t, 1);
  // The first error ends the loop, and its message is the one returned.
  for (uint32_t i = 0; i < count && error.empty(); ++i) {
    GenerateJoke(i, &j, shape);
    if (TableAppendStart(t, 0) != 0) {
      error = "append failed";
      break;
    }
    TableBlank(t);
    FieldAssignLong(f.numb, j.numb);
    FieldAssignInt(f.type, j.type);
    FieldAssignInt(f.subj, j.subj);
    FieldAssignString(f.titl, j.titl.c_str());
    MemoAssign(f.text, j.text.c_str());
    // Without notes the memo is not assigned and stays as TableBlank left it.
    if (!j.memo.empty()) MemoAssign(f.memo, j.memo.c_str());
    if (TableAppend(t) != 0) error = "append failed (" + std::to_string(ctx.error_code) + ")";
    // The cast matches %ld whichever type int32_t is; type and subj are promoted to int for %d.
    std::fprintf(out, "%ld\t%d\t%d\t", static_cast<long>(j.numb), j.type, j.subj);
    tsvField(j.titl);
    std::fputc('\t', out);
    tsvField(j.text);
    std::fputc('\t', out);
    tsvField(j.memo);
    std::fputc('\n', out);
  }
  // Ending bulk mode can fail too, because records are held back and written in large pieces. The
  // call stands left of && so that it runs even after an earlier error; the same goes for fclose
  // and TableClose below.
  if (TableBulkAppend(t, 0) != 0 && error.empty()) error = "append failed (" + std::to_string(ctx.error_code) + ")";
  if (std::fclose(out) != 0 && error.empty()) error = "cannot write " + tsv;
  if (TableClose(t) != 0 && error.empty()) error = "cannot close " + dbf;
  // Comes after the table is closed and after the last use of ctx.error_code in a message.
  EngineShutdown(&ctx);
  return error;
}
