/*
 * Sorts the values of one line into tables by kind and answers exact, numeric-text and approximate
 * searches with offsets from the line's start. The constructor only collects offsets and equality
 * keys; the const searches fill in the rest through mutable members, so threads sharing an index
 * need a lock. LookupCache finds indexes by sheet and area and counts their values in held_. A
 * changed cell has to be reported through cell_changed, and a pointer from line() must not be kept
 * across later calls that change the cache.
 */
#include "engine/formula/lookup.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "engine/formula/evaluator.h"
#include "engine/formula/text.h"
#include "engine/number_format.h"

namespace engine::formula {

namespace {

// The bits of a double made to order as unsigned integers do: negatives reversed; -0 is 0.
uint64_t number_key(double number) {
  // 0.0 and -0.0 compare equal but differ in the sign bit; with two keys, an exact search for 0
  // would miss a cell holding -0.
  const double d = number == 0 ? 0.0 : number;
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  // Negatives of greater magnitude have greater bits, so inverting reverses them; the top bit
  // lifts the others above. The keys of -2, -1 and 1 begin 3FFF, 400F and BFF0 in hexadecimal.
  return (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
}

// The keys' hashes: a 64-bit mix (the bits of whole numbers differ only in their high ones), and
// the standard one of texts.
size_t hash_of(uint64_t key) {
  key ^= key >> 30;
  key *= 0xbf58476d1ce4e5b9;
  key ^= key >> 27;
  key *= 0x94d049bb133111eb;
  return size_t(key ^ (key >> 31));
}
size_t hash_of(std::string_view key) { return std::hash<std::string_view>()(key); }

}  // namespace

bool text_reads_as(std::string_view text, double number, DateSystem system) {
  double d;
  return parse_number_text(text, system, d) && d == number;
}

LineIndex::LineIndex(Context& ctx, int sheet_id, const Area& line) : system_(ctx.date_system()) {
  ctx.for_each_cell(sheet_id, line, [&](int32_t r, int32_t c, const Scalar& v) {
    // In a single column or row one of the differences is 0: in B5:B100, B7 gives 2 + 0. The cells
    // have to arrive in line order, since approximate_search bisects these offsets.
    const uint32_t offset = uint32_t((r - line.first_row) + (c - line.first_column));
    if (v.is_number()) {
      numbers_.offsets.push_back(offset);
      numbers_.equal.push_back(number_key(v.number));
    } else if (v.is_string()) {
      texts_.offsets.push_back(offset);
      texts_.equal.push_back(fold_case(v.text));
    } else if (v.is_bool()) {
      logicals_.offsets.push_back(offset);
      logicals_.equal.push_back(uint64_t(v.boolean));
    }
  });
}

template <typename Key>
void LineIndex::hash_keys(Values<Key>& values) {
  // Filled from the end, so that each key's first position is its first in line order.
  const uint32_t n = uint32_t(values.equal.size());
  values.next.assign(n, kNone);
  values.hashed = true;
  // slots stays empty here, so first_position has to test for that before slot_of, whose mask
  // would wrap round.
  if (n == 0) return;
  size_t capacity = 2;
  while (capacity < 2 * size_t(n)) capacity *= 2;
  values.slots.assign(capacity, Slot{kNone, 0});
  for (uint32_t i = n; i-- > 0;) {
    const size_t hash = hash_of(values.equal[i]);
    Slot& slot = values.slots[slot_of(values, values.equal[i], hash)];
    // Keys 7, 9, 7 take 8 slots. Position 2 enters the slot of 7 first; position 0 then stores
    // next[0] = 2 and replaces it, so the chain reads 0, 2.
    values.next[i] = slot.position;  // kNone for a key not seen yet
    slot = {i, tag_of(hash)};
  }
}

template <typename Key, typename Probe>
size_t LineIndex::slot_of(const Values<Key>& values, const Probe& key, size_t hash) {
  const size_t mask = values.slots.size() - 1;
  const uint32_t tag = tag_of(hash);
  for (size_t s = hash & mask;; s = (s + 1) & mask) {
    const Slot& slot = values.slots[s];
    // The free-slot test comes first because kNone is no index into equal. The tag spares most key
    // comparisons but cannot replace them, as different keys may share one. At least half the
    // slots are free, so the probing ends.
    if (slot.position == kNone || (slot.tag == tag && values.equal[slot.position] == key)) return s;
  }
}

template <typename Key, typename Probe>
int64_t LineIndex::first_position(Values<Key>& values, const Probe& key) {
  if (!values.hashed) hash_keys(values);
  if (values.slots.empty()) return -1;
  const uint32_t i = values.slots[slot_of(values, key, hash_of(key))].position;
  return i == kNone ? -1 : int64_t(i);
}

template <typename Key>
void LineIndex::order(Values<Key>& values) {
  // Integer keys already sort as lookups compare them, so for those kinds only the flag is set.
  if constexpr (std::is_same_v<Key, std::string>) {
    values.order_keys.reserve(values.equal.size());
    OrderKeys keys;  // its buffers serve every text
    for (const std::string& e : values.equal) values.order_keys.emplace_back(keys.of_folded(e));
  }
  values.ordered = true;
}

template <typename Key>
int64_t LineIndex::approximate_in(Values<Key>& values, const typename Values<Key>::Run& key, bool ascending,
                                  int64_t length) {
  if (values.equal.empty()) return -1;
  if (!values.ordered) order(values);
  const int64_t found = approximate_search(length, values.offsets, ascending, [&](int64_t i) {
    if constexpr (std::is_same_v<Key, std::string>) {
      const int c = std::string_view(values.order_keys[size_t(i)]).compare(key);
      return c < 0 ? -1 : c > 0 ? 1
                                : 0;
    } else {
      const Key& k = values.equal[size_t(i)];
      return k < key ? -1 : key < k ? 1
                                    : 0;
    }
  });
  // The search returns an index among the values of this kind: with numbers at offsets 0, 2 and 5,
  // index 2 becomes offset 5.
  return found < 0 ? -1 : int64_t(values.offsets[size_t(found)]);
}

template <typename R, typename Fn>
R LineIndex::with_values(const Scalar& v, R none, Fn&& fn) const {
  if (v.is_number()) return fn(numbers_, number_key(v.number));
  if (v.is_string()) return fn(texts_, fold_case(v.text));
  if (v.is_bool()) return fn(logicals_, uint64_t(v.boolean));
  return none;
}

size_t LineIndex::size() const { return numbers_.equal.size() + texts_.equal.size() + logicals_.equal.size(); }

void LineIndex::equal_offsets(const Scalar& v, std::vector<uint32_t>& out) const {
  // Matches are appended to out, which is not cleared. The 0 returned only satisfies with_values,
  // which needs a result.
  with_values(v, 0, [&](auto& values, const auto& key) {
    const int64_t first = first_position(values, key);
    if (first >= 0)
      for (uint32_t i = uint32_t(first); i != kNone; i = values.next[i]) out.push_back(values.offsets[i]);
    return 0;
  });
}

void LineIndex::numeric_text_offsets(double number, std::vector<uint32_t>& out) const {
  if (!numeric_texts_read_) {
    // A flag rather than a test for an empty table, so that a line without numeric texts is not
    // parsed again at each call.
    numeric_texts_read_ = true;
    double d;
    for (size_t i = 0; i < texts_.equal.size(); ++i)  // the folded texts read as the texts do
      if (parse_number_text(texts_.equal[i], system_, d)) {
        numeric_texts_.offsets.push_back(texts_.offsets[i]);
        numeric_texts_.equal.push_back(number_key(d));
      }
  }
  const int64_t first = first_position(numeric_texts_, number_key(number));
  if (first >= 0)
    for (uint32_t i = uint32_t(first); i != kNone; i = numeric_texts_.next[i]) out.push_back(numeric_texts_.offsets[i]);
}

int64_t LineIndex::first_equal(const Scalar& v) const {
  return with_values(v, int64_t(-1), [&](auto& values, const auto& key) {
    const int64_t first = first_position(values, key);
    return first < 0 ? -1 : int64_t(values.offsets[size_t(first)]);
  });
}

int64_t LineIndex::approximate(const Scalar& v, bool ascending, int64_t length) const {
  if (v.is_number()) return approximate_in(numbers_, number_key(v.number), ascending, length);
  // The view has to stay valid throughout the search; a temporary made in this argument lasts
  // until the call has returned.
  if (v.is_string()) return approximate_in(texts_, std::string_view(text_order_key(v.text)), ascending, length);
  if (v.is_bool()) return approximate_in(logicals_, uint64_t(v.boolean), ascending, length);
  return -1;
}

bool LookupCache::Key::operator<(const Key& o) const {
  // All five fields take part, so A1:A100 and A1:A200 of one sheet keep separate indexes.
  if (sheet_id != o.sheet_id) return sheet_id < o.sheet_id;
  const Area& a = area;
  const Area& b = o.area;
  if (a.first_row != b.first_row) return a.first_row < b.first_row;
  if (a.first_column != b.first_column) return a.first_column < b.first_column;
  if (a.last_row != b.last_row) return a.last_row < b.last_row;
  return a.last_column < b.last_column;
}

const LineIndex* LookupCache::line(Context& ctx, int sheet_id, const Area& line) {
  if (int64_t(line.row_count()) * line.column_count() < kMinLength) return nullptr;
  const Key key{sheet_id, line};
  auto found = lines_.find(key);
  if (found != lines_.end()) return found->second.get();
  // The key stays in this set when cell_changed drops the index, so the next search rebuilds it at
  // once; after clear() a line has to be searched twice again.
  if (searched_once_.insert(key).second) return nullptr;  // the first search scans
  auto index = std::make_unique<LineIndex>(ctx, sheet_id, line);
  // Going over either limit drops every index, not just the oldest, and ends the life of pointers
  // returned earlier. The new index is not yet in lines_, so it survives.
  if (held_ + index->size() > kBudget || lines_.size() >= kMaxLines) clear();
  held_ += index->size();
  auto bound = bounds_.try_emplace(sheet_id, line).first;
  // The bounds only grow until clear(). A1:A100 and C1:C50 give A1:C100, so a change in B5 passes
  // the first test of cell_changed but drops nothing.
  Area& b = bound->second;
  b = {std::min(b.first_row, line.first_row), std::min(b.first_column, line.first_column),
       std::max(b.last_row, line.last_row), std::max(b.last_column, line.last_column)};
  return (lines_[key] = std::move(index)).get();
}

void LookupCache::clear() {
  lines_.clear();
  searched_once_.clear();
  bounds_.clear();
  held_ = 0;
}

void LookupCache::cell_changed(int sheet_id, int32_t row, int32_t column) {
  auto bound = bounds_.find(sheet_id);
  if (bound == bounds_.end() || !bound->second.contains(Area::cell(row, column))) return;
  for (auto it = lines_.begin(); it != lines_.end();) {
    if (it->first.sheet_id == sheet_id && it->first.area.contains(Area::cell(row, column))) {
      // The size has to be read before erase destroys the index.
      held_ -= it->second->size();
      it = lines_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine::formula
