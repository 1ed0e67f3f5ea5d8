// A single value as formulas see it: empty, number, text, logical or error.
#pragma once

#include <string>

#include "engine/value.h"

namespace engine::formula {

// The type tag says which field holds the value. Each factory sets the tag and at most that one
// field and leaves the rest at their defaults, so check the type before reading number, boolean,
// error or text.
struct Scalar {
  enum class Type : uint8_t { Empty,
                              Number,
                              String,
                              Bool,
                              Error };
  Type type = Type::Empty;
  double number = 0;
  bool boolean = false;
  ErrorValue error = ErrorValue::NA;
  std::string text;

  static Scalar empty() { return {}; }
  static Scalar num(double d) {
    Scalar s;
    s.type = Type::Number;
    s.number = d;
    return s;
  }
  static Scalar str(std::string t) {
    Scalar s;
    s.type = Type::String;
    s.text = std::move(t);
    return s;
  }
  static Scalar logical(bool b) {
    Scalar s;
    s.type = Type::Bool;
    s.boolean = b;
    return s;
  }
  static Scalar err(ErrorValue e) {
    Scalar s;
    s.type = Type::Error;
    s.error = e;
    return s;
  }
  bool is_empty() const { return type == Type::Empty; }
  bool is_number() const { return type == Type::Number; }
  bool is_string() const { return type == Type::String; }
  bool is_bool() const { return type == Type::Bool; }
  bool is_error() const { return type == Type::Error; }
};

// Cell values to scalars and back: Int, Double and DateTime are numbers.
inline Scalar to_scalar(const CellValue& v) {
  // A DateTime becomes its plain serial number and an Int a double. The scalar has no mark for
  // either, so code that turns it back into a cell value cannot tell from the scalar alone that it
  // was a date or an integer.
  switch (v.type()) {
  case CellType::Empty: return Scalar::empty();
  case CellType::Bool: return Scalar::logical(v.as_bool());
  case CellType::Int:
  case CellType::Double:
  case CellType::DateTime: return Scalar::num(v.as_double());
  case CellType::String: return Scalar::str(std::string(v.as_string()));
  case CellType::Error: return Scalar::err(v.as_error());
  }
  // Reached only for a type without a case above; such a value counts as empty.
  return Scalar::empty();
}
CellValue to_cell_value(const Scalar& s);

}  // namespace engine::formula
