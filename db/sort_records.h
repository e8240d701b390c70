// Putting records in the order of a sort key: the bytes of the keys compared
// as memcmp does, a key that is the beginning of another first, records with
// equal keys in record order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "db/dbf_header.h"
#include "db/expr.h"

struct TableImpl;

// Eight key bytes as a number that compares as they do.
inline uint64_t BigEndianWord(const unsigned char *p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
}

// The bytes of a key made of pieces of fixed widths (Expr::KeyPieces),
// written straight from a stored record: the same bytes as Expr::BuildKey
// gives, without the evaluator, and only those asked for.  Every record's
// key is Length() bytes long.
class KeyPlan {
 public:
  // False when key is not made of such pieces (the plan is then unusable);
  // fields is the layout of the table key was compiled against.
  bool Make(const Expr &key, const std::vector<DbfField> &fields);
  size_t Length() const { return length_; }
  // The record Write and Common read, until the next Start.
  void Start(const uint8_t *record);
  // Writes bytes from .. to - 1 of the record's key to out (to at most
  // Length()).
  void Write(size_t from, size_t to, unsigned char *out);
  // How many of bytes from .. from + n - 1 of the record's key are the same
  // as the n bytes of other, from the first on.  A piece is looked at only
  // where all before it agree.
  size_t Common(size_t from, const unsigned char *other, size_t n);
  // When the key begins with a text field of its own (TITL, UPPER(TITL)):
  // where the field lies in the record, its width, and the case table its
  // bytes go through (null: none).
  bool StartsWithField(size_t *offset, size_t *width, const unsigned char **map) const;

 private:
  struct Piece {
    ExprKeyPiece::Kind kind;
    size_t at = 0, width = 0;      // where in the key, how many bytes
    int fieldOffset = 0, fieldLength = 0;
    int strWidth = 0, decimals = 0;
    const unsigned char *map = nullptr;
    std::string text;
    bool made = false;  // Str, NumberKey: text holds the record's bytes
  };
  const std::string &Made(Piece &p);
  std::vector<Piece> pieces_;
  size_t length_ = 0;
  const uint8_t *record_ = nullptr;
};

// Puts the record numbers of *recs (in record order, none deleted unless the
// caller wants them) in the order of key.  e4stopped when the context's
// progress function stopped it (its first pass over the records is reported
// as the second half of a build).
// limits bounds what the sort keeps beside its items; the same order comes
// out whatever they are (smaller ones cost more passes over the records).
struct SortLimits {
  size_t guideBytes = size_t(8) << 20;  // the guides' bytes, each round
  size_t heads = size_t(1) << 17;       // beginnings given a guide in the first round
  // The distinct values of a key's leading field a ranked sort may keep
  // (0: none is tried).
  size_t rankBytes = size_t(16) << 20;
};
int SortRecords(TableImpl &t, Expr &key, std::vector<uint32_t> *recs, const SortLimits &limits = SortLimits());
