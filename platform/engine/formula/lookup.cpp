#include "engine/formula/lookup.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "engine/formula/evaluator.h"
#include "engine/formula/text.h"

namespace engine::formula {

std::string lookup_key(const Scalar& v) {
  switch (v.type) {
    case Scalar::Type::Number: {
      // The bits of the double, made to order as unsigned bytes do: negatives reversed.
      double d = v.number == 0 ? 0.0 : v.number;
      uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      bits = (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
      std::string key(8, '\0');
      for (int i = 0; i < 8; ++i) key[size_t(i)] = char(bits >> (56 - 8 * i));
      return key;
    }
    case Scalar::Type::String: return text_order_key(v.text);
    case Scalar::Type::Bool: return std::string(1, v.boolean ? '\1' : '\0');
    default: return std::string();
  }
}

std::string LineIndex::equality_key(const Scalar& v) {
  return v.is_string() ? fold_case(v.text) : lookup_key(v);
}

LineIndex::LineIndex(Context& ctx, int sheet_id, const Area& line) {
  ctx.for_each_cell(sheet_id, line, [&](int32_t r, int32_t c, const Scalar& v) {
    Values* into = v.is_number() ? &numbers_ : v.is_string() ? &texts_ : v.is_bool() ? &logicals_ : nullptr;
    if (!into) return;
    into->offsets.push_back(uint32_t((r - line.first_row) + (c - line.first_column)));
    into->equal.push_back(equality_key(v));
  });
  for (Values* values : {&numbers_, &texts_, &logicals_}) {
    // Filled from the end, so that each key's first position is its first in line order.
    const uint32_t n = uint32_t(values->equal.size());
    values->next.assign(n, kNone);
    if (n == 0) continue;
    size_t capacity = 2;
    while (capacity < 2 * size_t(n)) capacity *= 2;
    values->slots.assign(capacity, Values::Slot{kNone, 0});
    for (uint32_t i = n; i-- > 0;) {
      const size_t hash = std::hash<std::string_view>()(values->equal[i]);
      Values::Slot& slot = values->slots[slot_of(*values, values->equal[i], hash)];
      values->next[i] = slot.position;  // kNone for a key not seen yet
      slot = {i, tag_of(hash)};
    }
  }
}

size_t LineIndex::slot_of(const Values& values, std::string_view key, size_t hash) {
  const size_t mask = values.slots.size() - 1;
  const uint32_t tag = tag_of(hash);
  for (size_t s = hash & mask;; s = (s + 1) & mask) {
    const Values::Slot& slot = values.slots[s];
    if (slot.position == kNone || (slot.tag == tag && values.equal[slot.position] == key)) return s;
  }
}

int64_t LineIndex::first_position(const Values& values, std::string_view key) {
  if (values.slots.empty()) return -1;
  const uint32_t i = values.slots[slot_of(values, key, std::hash<std::string_view>()(key))].position;
  return i == kNone ? -1 : int64_t(i);
}

void LineIndex::order(Values& values, bool texts) {
  const uint32_t n = uint32_t(values.equal.size());
  auto& keys = values.keys;
  keys.reserve(n);
  for (const std::string& e : values.equal) keys.push_back(texts ? folded_order_key(e) : e);
  values.run_max.resize(n);
  values.run_min.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    values.run_max[i] = i && keys[values.run_max[i - 1]] >= keys[i] ? values.run_max[i - 1] : i;
    values.run_min[i] = i && keys[values.run_min[i - 1]] <= keys[i] ? values.run_min[i - 1] : i;
  }
  values.ordered = true;
}

size_t LineIndex::size() const { return numbers_.equal.size() + texts_.equal.size() + logicals_.equal.size(); }

LineIndex::Values* LineIndex::values_of(const Scalar& v) const {
  if (v.is_number()) return &numbers_;
  if (v.is_string()) return &texts_;
  if (v.is_bool()) return &logicals_;
  return nullptr;
}

void LineIndex::equal_offsets(const Scalar& v, std::vector<uint32_t>& out) const {
  const Values* values = values_of(v);
  if (!values) return;
  const int64_t first = first_position(*values, equality_key(v));
  if (first < 0) return;
  for (uint32_t i = uint32_t(first); i != kNone; i = values->next[i]) out.push_back(values->offsets[i]);
}

int64_t LineIndex::first_equal(const Scalar& v) const {
  const Values* values = values_of(v);
  if (!values) return -1;
  const int64_t first = first_position(*values, equality_key(v));
  return first < 0 ? -1 : int64_t(values->offsets[size_t(first)]);
}

int64_t LineIndex::approximate(const Scalar& v, bool ascending) const {
  Values* values = values_of(v);
  if (!values || values->equal.empty()) return -1;
  if (!values->ordered) order(*values, values == &texts_);
  const std::string key = lookup_key(v);
  const auto& keys = values->keys;
  const auto& run = ascending ? values->run_max : values->run_min;
  // The running maximum rises (the minimum falls): the first value past v is where it passes v.
  auto past = ascending ? std::upper_bound(run.begin(), run.end(), key,
                                           [&](const std::string& k, uint32_t i) { return k < keys[i]; })
                        : std::upper_bound(run.begin(), run.end(), key,
                                           [&](const std::string& k, uint32_t i) { return keys[i] < k; });
  if (past == run.begin()) return -1;
  return int64_t(values->offsets[size_t(past - run.begin()) - 1]);
}

bool LookupCache::Key::operator<(const Key& o) const {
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
  if (searched_once_.insert(key).second) return nullptr;  // the first search scans
  auto index = std::make_unique<LineIndex>(ctx, sheet_id, line);
  if (held_ + index->size() > kBudget || lines_.size() >= kMaxLines) clear();
  held_ += index->size();
  auto bound = bounds_.try_emplace(sheet_id, line).first;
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
      held_ -= it->second->size();
      it = lines_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine::formula
