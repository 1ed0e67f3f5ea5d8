// Values a cell holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "engine/node_pool.h"

namespace engine {

class Cell;

// The spreadsheet error values.
enum class ErrorValue : uint8_t { Null,
                                  Div0,
                                  Value,
                                  Ref,
                                  Name,
                                  Num,
                                  NA };

// "#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A".
const char* error_text(ErrorValue e);
// Case-insensitive; false if the text is no error value.
bool parse_error_text(std::string_view text, ErrorValue& out);

enum class CellType : uint8_t {
  Empty,
  Bool,
  Int,  // a whole number put as an integer
  Double,
  String,
  DateTime,  // a date and time, held as a serial number of the workbook's date system
  Error,
};

// 16 bytes: a string lives in a block of its own, so that the cells of the other kinds stay small.
// The bytes beside the type belong to the value's owner: a Cell keeps its formula kind and style
// there. They are no part of the value: copies, moves and comparisons leave them where they are.
class CellValue {
 public:
  CellValue() : i_(0) {}
  CellValue(const CellValue& o) : type_(o.type_), i_(o.i_) {
    if (type_ == CellType::String) s_ = new_text(*o.s_);
  }
  CellValue(CellValue&& o) noexcept : type_(o.type_), i_(o.i_) { o.type_ = CellType::Empty; }
  CellValue& operator=(const CellValue& o) {
    if (this != &o) *this = CellValue(o);
    return *this;
  }
  CellValue& operator=(CellValue&& o) noexcept {
    if (this != &o) {
      release();
      type_ = o.type_;
      i_ = o.i_;
      o.type_ = CellType::Empty;
    }
    return *this;
  }
  ~CellValue() { release(); }

  static CellValue boolean(bool b);
  static CellValue integer(int64_t i);
  static CellValue number(double d);  // throws EngineError for NaN and infinities
  static CellValue string(std::string s);
  static CellValue date_time(double serial);
  static CellValue error(ErrorValue e);

  CellType type() const { return type_; }
  bool is_empty() const { return type_ == CellType::Empty; }
  bool is_numeric() const { return type_ == CellType::Int || type_ == CellType::Double || type_ == CellType::DateTime; }

  bool as_bool() const { return type_ == CellType::Bool && b_; }
  int64_t as_int() const { return type_ == CellType::Int ? i_ : 0; }
  // Int, Double and DateTime as a double (a DateTime gives its serial); 0 otherwise.
  double as_double() const {
    return type_ == CellType::Int ? double(i_) : type_ == CellType::Double || type_ == CellType::DateTime ? d_
                                                                                                          : 0;
  }
  // "" for a value that is no string.
  const std::string& as_string() const;
  ErrorValue as_error() const { return type_ == CellType::Error ? e_ : ErrorValue::NA; }

  bool operator==(const CellValue& o) const;
  bool operator!=(const CellValue& o) const { return !(*this == o); }

 private:
  // Strings come from the node pool: a std::string takes 32 bytes there, 48 from the general
  // allocator.
  template <typename S>
  static std::string* new_text(S&& s) {
    NodeAllocator<std::string> pool;
    std::string* p = pool.allocate(1);
    try {
      return new (p) std::string(std::forward<S>(s));
    } catch (...) {
      pool.deallocate(p, 1);
      throw;
    }
  }
  void release() {
    if (type_ != CellType::String) return;
    s_->~basic_string();
    NodeAllocator<std::string>().deallocate(s_, 1);
  }

  friend class Cell;

  CellType type_ = CellType::Empty;
  uint8_t owner_byte_ = 0;
  uint8_t owner_mark_ = 0;
  uint32_t owner_word_ = 0;
  union {
    bool b_;
    int64_t i_;
    double d_;
    ErrorValue e_;
    std::string* s_;  // owned; set only for a String
  };
};

}  // namespace engine
