// The generic reader's and writer's step for one bound attribute (attribute_binding.h).
#include "engine/xlsx/attribute_binding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/number_format.h"
#include "engine/xlsx/reader.h"
#include "engine/xlsx/xml_writer.h"

namespace engine::files::xlsx {

namespace {

// The declared default as a number; false where there is none.
bool declared_number(std::string_view fallback, double& out) {
  if (fallback.empty()) return false;
  const auto [end, ec] = std::from_chars(fallback.data(), fallback.data() + fallback.size(), out);
  // The whole text must be a number: "15pt" fails although its 15 was parsed. The output may hold
  // that 15 even so, which is why callers must look at the result before using it.
  return ec == std::errc() && end == fallback.data() + fallback.size();
}

std::string whole_text(double v) { return std::to_string(int64_t(v)); }

}  // namespace

void ItemNotes::corrected(std::string_view name, std::string_view value, const std::string& rule, const std::string& used) {
  note_corrected(out, item, name, value, rule, used);
}

double declared_value(const BoundSpec& spec) {
  double v = 0;
  return declared_number(spec.fallback, v) ? v : 0;
}

// Without a numeric default this is false even for 0, so such an attribute gets written whatever
// its value.
bool at_declared_default(const BoundSpec& spec, double value) {
  double v = 0;
  return declared_number(spec.fallback, v) && value == v;
}

// On entry value holds the field's present value. It stays unless the text supplies another, so
// the notes can name it as what is used.
bool read_bound_value(const BoundSpec& b, const std::string& text, double& value, BoundNotes& notes) {
  switch (b.kind) {
  case Bound::Flag:
    value = truthy(text) ? 1 : 0;
    return true;
  case Bound::Word:
    for (size_t i = 0; i < b.word_count; ++i)
      if (text == b.words[i]) {
        value = double(i);
        return true;
      }
    return false;
  case Bound::Whole: {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // With a range of 0 to 10, "7.5" is read as 7 and taken, while "12" is not and the field keeps
    // its value.
    const bool taken = end != text.c_str() && v >= b.lo && v <= b.hi;
    if (taken) value = double(v);
    if (!checked_integer(text, int64_t(b.lo), int64_t(b.hi)))
      notes.corrected(b.name, text, "a whole number from " + whole_text(b.lo) + " to " + whole_text(b.hi), whole_text(value));
    return taken;
  }
  case Bound::Clamped: {
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    // The comparison of d with itself keeps out a NaN. With a range of 10 to 400, "12.9" gives 12
    // and "1000" gives 400; text without a number leaves the value alone, though the result is
    // still true.
    if (end != text.c_str() && d == d) value = std::floor(std::clamp(d, b.lo, b.hi));
    if (!checked_integer(text, int64_t(b.lo), int64_t(b.hi)))
      notes.corrected(b.name, text, "a whole number from " + number_to_text(b.lo) + " to " + number_to_text(b.hi),
                      number_to_text(value));
    return true;
  }
  case Bound::Number:
    if (double v = 0; written_number(text, v) && v >= b.lo && v <= b.hi) {
      value = v;
      return true;
    }
    // A field below the range holds none: the default is read.
    notes.corrected(b.name, text, "a number from " + number_to_text(b.lo) + " to " + number_to_text(b.hi),
                    value < b.lo ? "the default" : number_to_text(value));
    return false;
  case Bound::Text:
  case Bound::Computed:
    break;
  }
  return false;
}

void read_bound_whole(const BoundSpec& spec, const std::string& text, int32_t lo, int32_t hi, int32_t& to, BoundNotes& notes) {
  // The copy is needed because a spec of kind Computed would be turned down by read_bound_value
  // without being read.
  BoundSpec whole = spec;
  whole.kind = Bound::Whole, whole.lo = lo, whole.hi = hi;
  if (double value = to; read_bound_value(whole, text, value, notes)) to = int32_t(value);
}

void write_bound_value(XmlWriter& out, const BoundSpec& b, double value) {
  switch (b.kind) {
  case Bound::Flag:
    if ((value != 0) != truthy(std::string(b.fallback))) out.bool_attr(b.name, value != 0);
    break;
  case Bound::Word:
    // The range is tested before the value is used as an index; a place outside the words writes
    // nothing.
    if (value >= 0 && value < double(b.word_count) && b.words[size_t(value)] != b.fallback) out.attr(b.name, b.words[size_t(value)]);
    break;
  case Bound::Whole:
  case Bound::Clamped: {
    // Clamped values are rounded and Whole ones truncated, and the default is compared after that:
    // a clamped 99.7 becomes 100 and is left out where 100 is the default.
    const int64_t whole = b.kind == Bound::Clamped ? int64_t(std::llround(std::clamp(value, b.lo, b.hi))) : int64_t(value);
    if (!at_declared_default(b, double(whole))) out.int_attr(b.name, whole);
    break;
  }
  case Bound::Number:
    if (!at_declared_default(b, value)) out.double_attr(b.name, value);
    break;
  case Bound::Text:
  case Bound::Computed:
    break;
  }
}

void write_bound_text(XmlWriter& out, const BoundSpec& b, const std::string& value, std::string_view item) {
  if (!value.empty() && value != b.fallback) out.attr(b.name, value, item);
}

void write_given_text(XmlWriter& out, const BoundSpec& b, const std::optional<std::string>& value, std::string_view item) {
  // The test for a missing default comes first so that a given but empty text is still written;
  // comparing alone would find it equal to the empty fallback and drop it.
  if (value && (b.fallback.empty() || *value != b.fallback)) out.attr(b.name, *value, item);
}

}  // namespace engine::files::xlsx
