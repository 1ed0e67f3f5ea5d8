// Text in any encoding iconv knows, converted to UTF-8 (text_io.cpp): whole, or piece by piece as a
// file is read. The text reader and the screen of XML parts in other encodings convert through it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace engine::files {

// `in`, in the encoding iconv names `encoding`, as UTF-8 onto `out`; false when iconv does not know
// the encoding (`bad` is then npos) or a byte sequence is not valid in it (`bad` its offset).
bool text_to_utf8(std::string_view in, const std::string& encoding, std::string& out, size_t& bad);
// Text in an encoding iconv knows, as UTF-8 piece by piece: the pieces read as the whole text reads.
class TextDecoder {
 public:
  explicit TextDecoder(const std::string& encoding);
  ~TextDecoder();
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;
  bool ok() const;
  // Appends the UTF-8 of `piece` (the text's last when `last`) to `out`; false at bytes the encoding
  // does not allow, or a sequence cut short at the end.
  bool feed(std::string_view piece, bool last, std::string& out);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace engine::files
