// Values a cell holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// The spreadsheet error values.
enum class ErrorValue : uint8_t { Null, Div0, Value, Ref, Name, Num, NA };

// "#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A".
const char* error_text(ErrorValue e);
// Case-insensitive; false if the text is no error value.
bool parse_error_text(std::string_view text, ErrorValue& out);

enum class CellType : uint8_t {
  Empty,
  Bool,
  Int,       // a whole number put as an integer
  Double,
  String,
  DateTime,  // a date and time, held as a serial number of the workbook's date system
  Error,
};

class CellValue {
 public:
  CellValue() = default;
  static CellValue boolean(bool b);
  static CellValue integer(int64_t i);
  static CellValue number(double d);  // throws EngineError for NaN and infinities
  static CellValue string(std::string s);
  static CellValue date_time(double serial);
  static CellValue error(ErrorValue e);

  CellType type() const { return type_; }
  bool is_empty() const { return type_ == CellType::Empty; }
  bool is_numeric() const { return type_ == CellType::Int || type_ == CellType::Double || type_ == CellType::DateTime; }

  bool as_bool() const { return b_; }
  int64_t as_int() const { return i_; }
  // Int, Double and DateTime as a double (a DateTime gives its serial); 0 otherwise.
  double as_double() const;
  const std::string& as_string() const { return s_; }
  ErrorValue as_error() const { return e_; }

  bool operator==(const CellValue& o) const;
  bool operator!=(const CellValue& o) const { return !(*this == o); }

 private:
  CellType type_ = CellType::Empty;
  bool b_ = false;
  int64_t i_ = 0;
  double d_ = 0;
  ErrorValue e_ = ErrorValue::NA;
  std::string s_;
};

}  // namespace engine
