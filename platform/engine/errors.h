// Errors of the spreadsheet engine. Every operation checks its input before it changes anything,
// so an EngineError always leaves the model as it was.
#pragma once

#include <stdexcept>
#include <string>

namespace engine {

enum class ErrorKind {
  Argument,            // malformed input: a cell name, a sheet name, a formula text
  ArgumentOutOfRange,  // a row, column, index or size outside its range
  InvalidOperation,    // well-formed input the model's state refuses (a duplicate name, an overlap)
  FileNotFound,        // a file to open does not exist
  DirectoryNotFound,   // the folder of a path does not exist
  IO,                  // reading or writing failed (permissions, a full disk, a failing stream)
  FileFormat,          // content that is no spreadsheet, damaged, or of a format not supported
};

class EngineError : public std::runtime_error {
 public:
  EngineError(ErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  ErrorKind kind() const noexcept { return kind_; }
  // The CLR exception type the interop layer raises for this error.
  const char* clr_type() const noexcept {
    switch (kind_) {
    case ErrorKind::Argument: return "System.ArgumentException";
    case ErrorKind::ArgumentOutOfRange: return "System.ArgumentOutOfRangeException";
    case ErrorKind::InvalidOperation: return "System.InvalidOperationException";
    case ErrorKind::FileNotFound: return "System.IO.FileNotFoundException";
    case ErrorKind::DirectoryNotFound: return "System.IO.DirectoryNotFoundException";
    case ErrorKind::IO: return "System.IO.IOException";
    case ErrorKind::FileFormat: return "Orvane.Tabrix.TabrixException";
    }
    return "System.Exception";
  }

 private:
  ErrorKind kind_;
};

[[noreturn]] inline void throw_argument(const std::string& message) {
  throw EngineError(ErrorKind::Argument, message);
}
[[noreturn]] inline void throw_out_of_range(const std::string& message) {
  throw EngineError(ErrorKind::ArgumentOutOfRange, message);
}
[[noreturn]] inline void throw_invalid(const std::string& message) {
  throw EngineError(ErrorKind::InvalidOperation, message);
}

}  // namespace engine
