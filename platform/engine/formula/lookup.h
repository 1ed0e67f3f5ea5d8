// Indexes that lookups and criteria build over one line of cells (a column or a row of a
// referenced area), kept by the workbook until a cell of the line changes.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/address.h"
#include "engine/datetime.h"
#include "engine/formula/scalar.h"

namespace engine::formula {

class Context;

// Whether a text reads as the number, as a criterion's equality reads a text of its line
// (parse_number_text in the date system): the text "5" and "5.0" meet COUNTIF's 5 and "5".
bool text_reads_as(std::string_view text, double number, DateSystem system);

// The search of an approximate lookup (MATCH of type 1 or -1, VLOOKUP, HLOOKUP and LOOKUP), as
// Excel makes it: a binary search over the n places of the line, whose k-th value of the kind
// sought stands at `places[k]` (ascending; other kinds and empty cells are passed over). Each step
// probes the middle of [low, high], rounded down, or the last value of the kind before it within
// [low, high] (none there: the search goes on after the middle). A value equal to the one sought
// ends the search at the last of the equal values that follow it (a run found by doubling steps);
// one not past it (not greater, or not smaller in descending data) is kept and the search goes on
// after the middle, and before the probe otherwise. In an unsorted line this finds what those
// steps meet. `compare(k)` orders the k-th value against the one sought (< 0, 0, > 0). The index
// k of the value found, or -1.
template <typename Places, typename Compare>
int64_t approximate_search(int64_t n, const Places& places, bool ascending, Compare&& compare) {
  const int64_t m = int64_t(places.size());
  int64_t low = 0, high = n - 1, found = -1;
  while (low <= high) {
    const int64_t middle = low + (high - low) / 2;
    // the last value of the kind at or before the middle
    const int64_t k = int64_t(std::upper_bound(places.begin(), places.end(), middle) - places.begin()) - 1;
    if (k < 0 || int64_t(places[size_t(k)]) < low) {
      low = middle + 1;
      continue;
    }
    const int c = compare(k);
    if (c == 0) {
      int64_t last = k, step = 1;
      while (last + step < m && compare(last + step) == 0) last += step, step *= 2;
      for (step /= 2; step > 0; step /= 2)
        if (last + step < m && compare(last + step) == 0) last += step;
      return last;
    }
    if (ascending ? c < 0 : c > 0) {
      found = k;
      low = middle + 1;
    } else {
      high = int64_t(places[size_t(k)]) - 1;
    }
  }
  return found;
}

// The values of one line, read once. Numbers, texts and logical values are kept apart, since a
// lookup compares a value only with its own kind. Each kind has a key that is equal exactly when
// lookups find two values equal: numbers and logical values a 64-bit integer that also orders
// them as lookups do (numbers by value, FALSE before TRUE), texts their folded form (equal exactly
// when compare_text finds them equal), ordered by their order keys (text_order_key). Exact matches
// go through a hash of the keys, open addressing over a flat array of positions; approximate ones
// are the binary search of approximate_search over the values of the kind sought, in line order.
// The texts' order keys are made on the first approximate search, the hash on the first exact one.
class LineIndex {
 public:
  LineIndex(Context& ctx, int sheet_id, const Area& line);
  LineIndex(const LineIndex&) = delete;
  LineIndex& operator=(const LineIndex&) = delete;
  // The first offset in the line that holds v, or -1.
  int64_t first_equal(const Scalar& v) const;
  // Every offset that holds v, in order.
  void equal_offsets(const Scalar& v, std::vector<uint32_t>& out) const;
  // Every offset of a text that reads as the number (text_reads_as), in order.
  void numeric_text_offsets(double number, std::vector<uint32_t>& out) const;
  // The offset approximate_search finds among the values of v's kind in the line's first `length`
  // places, or -1.
  int64_t approximate(const Scalar& v, bool ascending, int64_t length) const;
  size_t size() const;

 private:
  // Open addressing, a power of two at least twice the positions: each distinct key's first
  // position (kNone in a free slot) beside the high half of the key's hash.
  struct Slot {
    uint32_t position, tag;
  };
  // Key: the equality key; the running keys are numbers' own keys, texts' views of their order keys.
  template <typename Key>
  struct Values {
    using Run = std::conditional_t<std::is_same_v<Key, std::string>, std::string_view, Key>;
    std::vector<uint32_t> offsets;  // in line order
    std::vector<Key> equal;         // the equality key of each
    std::vector<Slot> slots;
    std::vector<uint32_t> next;           // the next position with the same key, or kNone
    std::vector<std::string> order_keys;  // texts: text_order_key of each
    bool hashed = false, ordered = false;
  };
  static constexpr uint32_t kNone = UINT32_MAX;
  template <typename Key>
  static void hash_keys(Values<Key>& values);
  // The slot holding the key's first position, or the free slot where it would go.
  template <typename Key, typename Probe>
  static size_t slot_of(const Values<Key>& values, const Probe& key, size_t hash);
  template <typename Key, typename Probe>
  static int64_t first_position(Values<Key>& values, const Probe& key);
  template <typename Key>
  static void order(Values<Key>& values);
  template <typename Key>
  static int64_t approximate_in(Values<Key>& values, const typename Values<Key>::Run& key, bool ascending,
                                int64_t length);
  static uint32_t tag_of(size_t hash) { return uint32_t(uint64_t(hash) >> 32); }
  // fn(values, equality key) over v's kind; `none` for other kinds.
  template <typename R, typename Fn>
  R with_values(const Scalar& v, R none, Fn&& fn) const;
  // Mutable: the hash and the running keys are made on demand by a const search.
  mutable Values<uint64_t> numbers_, logicals_;
  mutable Values<std::string> texts_;
  // The texts that read as numbers, by their numbers: made on the first numeric_text_offsets.
  mutable Values<uint64_t> numeric_texts_;
  mutable bool numeric_texts_read_ = false;
  DateSystem system_;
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
