// A small XML tree, built by the check that reads a part, and the attribute values the reader's
// files share.
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "engine/xlsx/reader.h"

namespace engine::files::xlsx {

// Builds a tree of nodes from start, text and end events, and reads attribute values as integers,
// numbers, flags and cell positions. The builder keeps a stack of the open elements, and its top
// receives new children and text. The integer readers differ in what they do with bad input:
// integer_of takes the digits it finds, checked_integer returns nothing, integer_noted still
// returns a number but records a note, and integer_or_refuse throws.
void TreeBuilder::start(sv name, const Attributes& attributes) {
  XmlNode n;
  n.name = std::string(name);
  n.attrs.reserve(attributes.size());
  for (const auto& [a, v] : attributes) n.attrs.emplace_back(std::string(a), std::string(v));
  if (open_.empty()) {
    root_ = std::move(n);
    // The stack now points into the builder itself, so moving or copying the builder while an
    // element is open would leave stale pointers.
    open_.push_back(&root_);
  } else {
    // A parent's children grow only while it is the innermost element open, so the pointers held stay.
    open_.back()->children.push_back(std::move(n));
    open_.push_back(&open_.back()->children.back());
  }
}

void TreeBuilder::end() {
  if (!open_.empty()) open_.pop_back();
}

void TreeBuilder::text(sv text) {
  // Text on either side of a child element runs together in the parent; text outside the root is
  // dropped.
  if (!open_.empty()) open_.back()->text.append(text);
}

int64_t integer_of(sv v) {
  size_t i = 0;
  while (i < v.size() && xml_space(v[i])) ++i;
  bool negative = false;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
  constexpr int64_t kSaturated = int64_t(1) << 62;
  int64_t n = 0;
  // Tested before multiplying, so n never overflows: past 2^62 it sticks there, and its negation
  // fits too. "12abc" gives 12, "abc" gives 0.
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = n > (kSaturated - (v[i] - '0')) / 10 ? kSaturated : n * 10 + (v[i] - '0');
  return negative ? -n : n;
}

std::optional<int64_t> checked_integer(sv v, int64_t lo, int64_t hi) {
  while (!v.empty() && xml_space(v.front())) v.remove_prefix(1);
  while (!v.empty() && xml_space(v.back())) v.remove_suffix(1);
  bool negative = false;
  if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
    negative = v[0] == '-';
    v.remove_prefix(1);
  }
  if (v.empty()) return std::nullopt;
  // The magnitude's bound on this side of zero, as an unsigned value (-INT64_MIN fits).
  const uint64_t bound = negative ? (lo >= 0 ? 0 : uint64_t(-(lo + 1)) + 1) : (hi < 0 ? 0 : uint64_t(hi));
  uint64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t d = uint64_t(c - '0');
    // d is compared first because bound - d would wrap. With bound 25, "26" stops at n = 2, d = 6,
    // since 2 > (25 - 6) / 10 = 1.
    if (d > bound || n > (bound - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  // Subtracting one before negating reaches INT64_MIN without overflow; zero is kept apart because
  // n - 1 would wrap.
  const int64_t value = negative ? (n == 0 ? 0 : -int64_t(n - 1) - 1) : int64_t(n);
  // The bound limits only the magnitude: "3" with lo = 5 gets this far.
  if (value < lo || value > hi) return std::nullopt;
  return value;
}

void note_corrected(std::vector<std::string>& out, sv item, sv name, sv value, sv rule, sv used) {
  if (out.size() >= kMaxCorrected) return;
  std::string what(item);
  if (!what.empty()) what += ' ';
  out.push_back(what + std::string(name) + "=\"" + std::string(value.substr(0, 64)) + "\" is not " + std::string(rule) +
                ": " + std::string(used) + " is read");
}

std::string index_rule(sv what, size_t count) {
  // A count of zero is worded apart, as count - 1 would wrap.
  return "the index of " + std::string(what) + (count ? ", from 0 to " + std::to_string(count - 1) : std::string(", which has none"));
}

int32_t integer_noted(sv v, int32_t lo, int32_t hi, sv item, sv name, std::vector<std::string>* out) {
  const int32_t read = integer_in(v, lo, hi);
  if (out && !checked_integer(v, lo, hi))
    note_corrected(*out, item, name, v, "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi),
                   std::to_string(read));
  return read;
}

bool written_number(sv text, double& v) {
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, v);
  // Refuses trailing characters, and the "inf" and "nan" that from_chars accepts. v may have
  // changed even when this returns false.
  return ec == std::errc() && stop == end && std::isfinite(v);
}

int64_t integer_or_refuse(sv v, int64_t lo, int64_t hi, const std::string& part, sv what) {
  if (auto n = checked_integer(v, lo, hi)) return *n;
  throw std::range_error("the part \"" + part + "\" holds the " + std::string(what) + " \"" + std::string(v) +
                         "\", which is not a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
}

bool truthy(const std::string& v) { return v == "1" || v == "true"; }

bool flag_value(const XmlNode& n) {
  const std::string* v = n.attr("val");
  // A missing val means true.
  return !v || truthy(*v);
}

bool parse_ref_cell(sv a, int32_t& row, int32_t& col) {
  CellPos p;
  if (!try_parse_cell_name(a, p)) return false;
  row = p.row;
  col = p.column;
  return true;
}

}  // namespace engine::files::xlsx
