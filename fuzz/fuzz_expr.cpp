// libFuzzer target: any bytes as an expression.  The input up to the first
// NUL is the expression text; the bytes after it fill the fake record's
// fields.  Whatever compiles is evaluated every way the engine uses it.
// The whole input is also quoted the way the program quotes search texts,
// and that literal must compile and give back exactly the input.
#include <cstdint>
#include <cstring>
#include <string>

#include "db/expr.h"
#include "jokedb/filterexpr.h"

namespace {

struct Field {
  const char *name;
  ExprFieldKind kind;
  int width;
};

const Field kFields[] = {
    {"NUMB", ExprFieldKind::Number, 10}, {"TYPE", ExprFieldKind::Number, 4},
    {"SUBJ", ExprFieldKind::Number, 4},  {"TITL", ExprFieldKind::Char, 254},
    {"TEXT", ExprFieldKind::Memo, 10},   {"MEMO", ExprFieldKind::Memo, 10},
    {"WHEN", ExprFieldKind::Date, 8},    {"DONE", ExprFieldKind::Logical, 1},
};
constexpr int kCount = sizeof kFields / sizeof kFields[0];

class Fake : public ExprSchema, public ExprRecord {
 public:
  explicit Fake(std::string_view bytes) {
    // Each field takes its width from the bytes (blank-padded); the memos
    // take whatever is left.
    size_t at = 0;
    for (int i = 0; i < kCount; ++i) {
      if (kFields[i].kind == ExprFieldKind::Memo) continue;
      std::string v(static_cast<size_t>(kFields[i].width), ' ');
      for (int k = 0; k < kFields[i].width && at < bytes.size(); ++k) v[k] = bytes[at++];
      values_[i] = v;
    }
    memo_ = std::string(bytes.substr(at));
  }
  int FieldIndex(std::string_view name) const override {
    for (int i = 0; i < kCount; ++i) {
      std::string_view n = kFields[i].name;
      if (n.size() != name.size()) continue;
      bool same = true;
      for (size_t k = 0; k < n.size(); ++k)
        if ((name[k] & ~0x20) != n[k]) same = false;
      if (same) return i;
    }
    return -1;
  }
  ExprFieldKind FieldKind(int i) const override { return kFields[i].kind; }
  int FieldWidth(int i) const override { return kFields[i].width; }
  int FieldDecimals(int) const override { return 0; }
  std::string_view FieldBytes(int i) override { return values_[i]; }
  std::string_view FieldMemo(int) override { return memo_; }

 private:
  std::string values_[kCount];
  std::string memo_;
};

volatile size_t g_sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view all(reinterpret_cast<const char *>(data), size);
  size_t nul = all.find('\0');
  std::string_view text = all.substr(0, nul);
  std::string_view rest = nul == std::string_view::npos ? std::string_view() : all.substr(nul + 1);
  Fake fake(rest);
  int error = 0;
  std::string message;
  {
    std::string literal = QuoteLiteral(std::string(all));
    auto q = Expr::Compile(literal, fake, &error, &message);
    if (!q || q->ResultType() != ExprType::Char || q->Text(fake) != all) __builtin_trap();
  }
  auto e = Expr::Compile(text, fake, &error, &message);
  if (!e) {
    if (error >= 0 || message.empty()) __builtin_trap();  // refusals carry a code
    return 0;
  }
  if (error != 0) __builtin_trap();
  std::string key;
  for (int round = 0; round < 2; ++round) {
    switch (e->ResultType()) {
      case ExprType::Logical: g_sink += e->IsTrue(fake); break;
      case ExprType::Number: g_sink += static_cast<size_t>(e->Number(fake) != 0); break;
      case ExprType::Char: g_sink += e->Text(fake).size(); break;
    }
    e->BuildKey(fake, &key);
    g_sink += key.size();
  }
  int field = -1;
  double value = 0;
  if (e->MatchesFieldEqualsNumber(&field, &value) && (field < 0 || field >= kCount)) __builtin_trap();
  auto f = Expr::CompileFilter(text, fake, &error);
  if (f && f->ResultType() != ExprType::Logical) __builtin_trap();
  return 0;
}
