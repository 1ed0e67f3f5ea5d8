/*
 * Makes the values a cell holds, compares them, and turns error values into their texts and back.
 * Each factory starts from an empty value and sets the type together with the one union member
 * that type reads. Strings live in counted blocks outside the value, taken from a size-stepped
 * pool or the general allocator; the block's size alone decides which, both when it is made and
 * when its last holder drops it.
 */
#include "engine/value.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "engine/ascii.h"
#include "engine/errors.h"
#include "engine/node_pool.h"

namespace engine {

const char* error_text(ErrorValue e) {
  switch (e) {
  case ErrorValue::Null: return "#NULL!";
  case ErrorValue::Div0: return "#DIV/0!";
  case ErrorValue::Value: return "#VALUE!";
  case ErrorValue::Ref: return "#REF!";
  case ErrorValue::Name: return "#NAME?";
  case ErrorValue::Num: return "#NUM!";
  case ErrorValue::NA: return "#N/A";
  }
  return "#N/A";
}

// Tries each error's own text, so the two functions cannot disagree; out is left untouched on
// false.
bool parse_error_text(std::string_view text, ErrorValue& out) {
  if (text.empty() || text[0] != '#') return false;  // as every error's text starts
  static const ErrorValue all[] = {ErrorValue::Null, ErrorValue::Div0, ErrorValue::Value, ErrorValue::Ref,
                                   ErrorValue::Name, ErrorValue::Num, ErrorValue::NA};
  for (ErrorValue e : all) {
    std::string_view t = error_text(e);
    if (ascii_equal_ignoring_case(t, text)) {
      out = e;
      return true;
    }
  }
  return false;
}

CellValue CellValue::boolean(bool b) {
  CellValue v;
  v.type_ = CellType::Bool;
  v.b_ = b;
  return v;
}

CellValue CellValue::integer(int64_t i) {
  CellValue v;
  v.type_ = CellType::Int;
  v.i_ = i;
  return v;
}

CellValue CellValue::number(double d) {
  if (!std::isfinite(d)) throw_argument("A cell cannot hold NaN or an infinity");
  CellValue v;
  v.type_ = CellType::Double;
  v.d_ = d == 0 ? 0.0 : d;  // no negative zero
  return v;
}

namespace {

// Texts of up to this many bytes, head and NUL included, come from pools of 8-byte steps; longer
// ones from the general allocator, which adds little to them.
constexpr size_t kPooledText = 256;

// Head, characters and NUL, rounded up to 8: an empty text takes 16 bytes, one of 8 characters 24.
size_t text_bytes(size_t size) { return (sizeof(CellText) + size + 1 + 7) / 8 * 8; }

FixedPool& text_pool(size_t bytes) {
  static FixedPool* const* const pools = [] {
    static FixedPool* table[kPooledText / 8 + 1];
    // Starts at 2 because the smallest text takes 16 bytes; slots 0 and 1 stay null.
    for (size_t i = 2; i <= kPooledText / 8; ++i) table[i] = new FixedPool(i * 8, 8);
    return table;
  }();
  return *pools[bytes / 8];
}

void* take_text(size_t bytes) {
  if (ENGINE_NODE_POOL && bytes <= kPooledText) return text_pool(bytes).take();
  return ::operator new(bytes);
}

}  // namespace

CellText* CellText::make(std::string_view s) {
  if (s.size() >= UINT32_MAX) throw std::length_error("a cell's text past 4 GB");
  CellText* t = new (take_text(text_bytes(s.size()))) CellText(uint32_t(s.size()));
  // An empty view may have a null pointer, which memcpy must not get even for zero bytes.
  if (!s.empty()) std::memcpy(t->chars(), s.data(), s.size());
  t->chars()[s.size()] = '\0';
  return t;
}

void CellText::free_text(CellText* t) {
  // Read before the destructor ends the object's life; it must match the size given to take_text,
  // or the block goes back to the wrong place.
  size_t bytes = text_bytes(t->size_);
  t->~CellText();
  if (ENGINE_NODE_POOL && bytes <= kPooledText)
    text_pool(bytes).give(t);
  else
    ::operator delete(t);
}

CellValue CellValue::string(std::string_view s) {
  CellValue v;
  // Made before the type is set: if this throws, v is still Empty and its destructor drops
  // nothing.
  v.s_ = CellText::make(s);
  v.type_ = CellType::String;
  return v;
}

CellValue CellValue::string(CellText& text) {
  CellValue v;
  // Keep the pointer returned: it is a new copy when the count is full.
  v.s_ = text.share();
  v.type_ = CellType::String;
  return v;
}

CellValue CellValue::date_time(double serial) {
  if (!std::isfinite(serial)) throw_argument("A date cannot be NaN or an infinity");
  CellValue v;
  v.type_ = CellType::DateTime;
  v.d_ = serial;
  return v;
}

CellValue CellValue::error(ErrorValue e) {
  CellValue v;
  v.type_ = CellType::Error;
  v.e_ = e;
  return v;
}

// Types are compared first, so integer 1 and number 1.0 differ.
bool CellValue::operator==(const CellValue& o) const {
  if (type_ != o.type_) return false;
  switch (type_) {
  case CellType::Empty: return true;
  case CellType::Bool: return b_ == o.b_;
  case CellType::Int: return i_ == o.i_;
  case CellType::Double:
  case CellType::DateTime: return d_ == o.d_;
  // Values sharing one text are equal without reading its characters.
  case CellType::String: return s_ == o.s_ || s_->view() == o.s_->view();
  case CellType::Error: return e_ == o.e_;
  }
  return false;
}

}  // namespace engine
