#include "engine/value.h"

#include <cmath>

#include "engine/errors.h"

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

bool parse_error_text(std::string_view text, ErrorValue& out) {
  if (text.empty() || text[0] != '#') return false;  // as every error's text starts
  static const ErrorValue all[] = {ErrorValue::Null, ErrorValue::Div0, ErrorValue::Value, ErrorValue::Ref,
                                   ErrorValue::Name, ErrorValue::Num, ErrorValue::NA};
  for (ErrorValue e : all) {
    std::string_view t = error_text(e);
    if (t.size() != text.size()) continue;
    bool same = true;
    for (size_t i = 0; i < t.size() && same; ++i) {
      char c = text[i];
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
      same = c == t[i];
    }
    if (same) {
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

CellValue CellValue::string(std::string s) {
  CellValue v;
  v.s_ = new_text(std::move(s));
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

const std::string& CellValue::as_string() const {
  static const std::string empty;
  return type_ == CellType::String ? *s_ : empty;
}

bool CellValue::operator==(const CellValue& o) const {
  if (type_ != o.type_) return false;
  switch (type_) {
  case CellType::Empty: return true;
  case CellType::Bool: return b_ == o.b_;
  case CellType::Int: return i_ == o.i_;
  case CellType::Double:
  case CellType::DateTime: return d_ == o.d_;
  case CellType::String: return *s_ == *o.s_;
  case CellType::Error: return e_ == o.e_;
  }
  return false;
}

}  // namespace engine
