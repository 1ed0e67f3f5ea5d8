// Indexes that lookups and criteria build over one line of cells (a column or a row of a
// referenced area), kept by the workbook until a cell of the line changes.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/address.h"
#include "engine/formula/scalar.h"

namespace engine::formula {

class Context;

// How lookups order values of one kind: numbers by value (equal only when exactly equal), texts
// as compare_text does, FALSE before TRUE. Values of different kinds are never compared.
std::string lookup_key(const Scalar& v);

// The values of one line, read once. Numbers, texts and logical values are kept apart, since a
// lookup compares a value only with its own kind. Exact matches go through a hash of the values'
// equality keys (texts folded: equal exactly when compare_text finds them equal), open addressing
// over a flat array of positions; approximate ones
// search the running maximum (or minimum) of the values' order keys in line order, which finds what
// a scan from the start finds when it stops at the first value past the one sought. The order keys
// are made on the first approximate search.
class LineIndex {
 public:
  LineIndex(Context& ctx, int sheet_id, const Area& line);
  LineIndex(const LineIndex&) = delete;
  LineIndex& operator=(const LineIndex&) = delete;
  // The first offset in the line that holds v, or -1.
  int64_t first_equal(const Scalar& v) const;
  // Every offset that holds v, in order.
  void equal_offsets(const Scalar& v, std::vector<uint32_t>& out) const;
  // ascending: the last offset before the first value greater than v, if its value is not
  // greater; descending: the same with smaller. -1 when there is none.
  int64_t approximate(const Scalar& v, bool ascending) const;
  size_t size() const;

 private:
  struct Values {
    std::vector<uint32_t> offsets;    // in line order
    std::vector<std::string> equal;   // equality key of each (equality_key)
    // Open addressing, a power of two at least twice the positions: each distinct key's first
    // position (kNone in a free slot) beside the high half of the key's hash.
    struct Slot {
      uint32_t position, tag;
    };
    std::vector<Slot> slots;
    std::vector<uint32_t> next;       // the next position with the same key, or kNone
    std::vector<std::string> keys;    // lookup_key of each, once an approximate search needs them
    std::vector<uint32_t> run_max, run_min;  // position of the largest (smallest) key so far
    bool ordered = false;
  };
  static constexpr uint32_t kNone = UINT32_MAX;
  // The key that is equal for values of one kind exactly when lookups find them equal.
  static std::string equality_key(const Scalar& v);
  static void order(Values& values, bool texts);
  // The slot holding the key's first position, or the free slot where it would go.
  static size_t slot_of(const Values& values, std::string_view key, size_t hash);
  static int64_t first_position(const Values& values, std::string_view key);
  static uint32_t tag_of(size_t hash) { return uint32_t(uint64_t(hash) >> 32); }
  Values* values_of(const Scalar& v) const;
  // Mutable: the order keys are made on demand by a const search.
  mutable Values numbers_, texts_, logicals_;
};

// The line indexes of a workbook. A line is indexed when it is searched a second time (a lookup
// over a line once is faster as a scan); the lines and the values indexed stay within a budget.
class LookupCache {
 public:
  // Lines shorter than this are scanned.
  static constexpr int64_t kMinLength = 64;
  // The index of a line, or null when the line is scanned this time.
  const LineIndex* line(Context& ctx, int sheet_id, const Area& line);
  void clear();
  // A cell's value changed: the indexes of lines holding it are dropped.
  void cell_changed(int sheet_id, int32_t row, int32_t column);

 private:
  struct Key {
    int sheet_id;
    Area area;
    bool operator<(const Key& o) const;
  };
  static constexpr size_t kBudget = size_t(1) << 21;  // values held by all indexes together
  static constexpr size_t kMaxLines = 1024;           // lines indexed at once
  std::map<Key, std::unique_ptr<LineIndex>> lines_;
  std::set<Key> searched_once_;
  std::map<int, Area> bounds_;  // per sheet, an area holding its indexed lines
  size_t held_ = 0;
};

}  // namespace engine::formula
