// Values a cell holds.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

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

// A string a cell holds: never changed once made, and counted, so that the copies of a value (a
// sheet and its copy, the cells a file names one shared string from) hold its characters once.
// The count and the size stand before the characters, with a NUL after them, in one allocation
// rounded to 8 bytes: "item 123456" takes 24 bytes.
class CellText {
 public:
  // A new text, held once. Throws std::length_error past 4 GB.
  static CellText* make(std::string_view s);
  // This text held once more, or a copy of it held once when its count is full.
  CellText* share() {
    uint32_t n = refs_.load(std::memory_order_relaxed);
    if (n == UINT32_MAX) return make(view());
    refs_.fetch_add(1, std::memory_order_relaxed);
    return this;
  }
  // Lets go of one hold; the last one frees the text.
  void drop() {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) free_text(this);
  }
  std::string_view view() const { return {chars(), size_}; }

 private:
  CellText(uint32_t size) : size_(size) {}
  const char* chars() const { return reinterpret_cast<const char*>(this + 1); }
  char* chars() { return reinterpret_cast<char*>(this + 1); }
  static void free_text(CellText* t);

  std::atomic<uint32_t> refs_{1};
  uint32_t size_;
};
static_assert(sizeof(CellText) == 8, "a text's head is 8 bytes");

// 16 bytes: a string lives in a block of its own (shared by the value's copies), so that the
// cells of the other kinds stay small. The bytes beside the type belong to the value's owner: a
// Cell keeps its formula kind and style there. They are no part of the value: copies, moves and
// comparisons leave them where they are.
class CellValue {
 public:
  CellValue() : i_(0) {}
  CellValue(const CellValue& o) : type_(o.type_), i_(o.i_) {
    if (type_ == CellType::String) s_ = o.s_->share();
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
  static CellValue string(std::string_view s);
  // A string value sharing a text (held once more).
  static CellValue string(CellText& text);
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
  // "" for a value that is no string. The characters are the value's: they last while it holds them.
  std::string_view as_string() const { return type_ == CellType::String ? s_->view() : std::string_view(); }
  ErrorValue as_error() const { return type_ == CellType::Error ? e_ : ErrorValue::NA; }

  bool operator==(const CellValue& o) const;
  bool operator!=(const CellValue& o) const { return !(*this == o); }

 private:
  void release() {
    if (type_ == CellType::String) s_->drop();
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
    CellText* s_;  // held; set only for a String
  };
};

}  // namespace engine
