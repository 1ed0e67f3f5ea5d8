// The XML emitter of the XLSX writer: elements, attributes and text, streamed to a sink in pieces.
// It holds the writer's only escape. A text is UTF-8; what XML 1.0 cannot hold (control characters
// but tab, LF and CR; U+FFFE, U+FFFF; bytes that are no UTF-8, lone surrogates among them) is written
// as _xHHHH_ where the format reads that escape (`Text::Escaped`, the string types of cell texts,
// runs and comments, where a CR is _x000D_ too; and the attributes of the escaped-string kind,
// `xattr`), and elsewhere refused with an EngineError naming the item and the character. Where the
// escape is read, a literal _xHHHH_ is written with its underscore escaped (_x005F_xHHHH_).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine::files::xlsx {

// What becomes of a character XML cannot hold.
enum class Text {
  Refused,  // an EngineError (Argument) naming the item and the character
  Escaped,  // written as _xHHHH_ (and the underscore of a literal _xHHHH_ as _x005F_)
};

// The first character of `text` that XML cannot hold as it stands, as its code point (a byte that
// starts no UTF-8 character, or a surrogate, as itself), with its offset; npos when none.
struct BadChar {
  size_t at = std::string_view::npos;
  uint32_t code = 0;
  explicit operator bool() const { return at != std::string_view::npos; }
};
BadChar find_bad_char(std::string_view text);

// Throws the error of `item` holding the character `bad` ("The header of sheet 'A' holds the
// character U+0001, which a file cannot hold").
[[noreturn]] void throw_bad_char(std::string_view item, BadChar bad);

// Refuses `text` for `item` when it holds a character XML cannot hold.
inline void check_text(std::string_view item, std::string_view text) {
  if (BadChar bad = find_bad_char(text)) throw_bad_char(item, bad);
}

// Refuses `text` for `item` when it holds a character that even an escaped-string attribute (xattr)
// cannot hold.
void check_xstring(std::string_view item, std::string_view text);
// The same for the text of an element of a string type (Text::Escaped): what its escape refuses,
// refused without writing it.
void check_escaped_text(std::string_view item, std::string_view text);

class XmlWriter {
 public:
  using Sink = std::function<void(const char* data, size_t size)>;

  // Output is kept in a buffer and handed to `sink` in pieces of about `chunk` bytes, and by flush().
  explicit XmlWriter(Sink sink, size_t chunk = 1 << 16);
  XmlWriter(const XmlWriter&) = delete;
  XmlWriter& operator=(const XmlWriter&) = delete;
  ~XmlWriter();  // does not flush: a writer given up on writes nothing more

  // The declaration every part starts with.
  XmlWriter& declaration();

  // <name; then attributes; then text(), child elements or end(). An element with no content ends
  // as <name/>.
  XmlWriter& start(std::string_view name);
  XmlWriter& attr(std::string_view name, std::string_view value, std::string_view item = "an attribute");
  XmlWriter& attr(std::string_view name, const char* value, std::string_view item = "an attribute") {
    return attr(name, std::string_view(value), item);
  }
  XmlWriter& attr(std::string_view name, const std::string& value, std::string_view item = "an attribute") {
    return attr(name, std::string_view(value), item);
  }
  template <typename T, typename = std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>>
  XmlWriter& attr(std::string_view name, T value) {
    return int_attr(name, int64_t(value));
  }
  XmlWriter& attr(std::string_view name, bool value) = delete;  // say "1"/"0" or "true"/"false"
  // An attribute of the format's escaped-string kind (ST_Xstring: sheet, style, font and defined
  // names, number format codes, validation and filter texts, link texts), which readers decode.
  XmlWriter& xattr(std::string_view name, std::string_view value, std::string_view item = "an attribute");
  XmlWriter& int_attr(std::string_view name, int64_t value);
  XmlWriter& double_attr(std::string_view name, double value);  // shortest text that reads back the same
  XmlWriter& bool_attr(std::string_view name, bool value) { return attr(name, value ? "1" : "0"); }

  // Character data of the open element; `rule` decides characters XML cannot hold.
  XmlWriter& text(std::string_view value, Text rule, std::string_view item = "a text");
  // Markup written as it stands (a part's content kept from a file, already well-formed).
  XmlWriter& raw(std::string_view markup);

  // Ends the innermost open element (as <name/> when it has no content).
  XmlWriter& end();
  // start(name), text(value), end().
  XmlWriter& element(std::string_view name, std::string_view value, Text rule, std::string_view item = "a text") {
    return start(name).text(value, rule, item).end();
  }
  // <name val="value"/>, the shape of most leaf elements.
  XmlWriter& val(std::string_view name, std::string_view value, std::string_view item = "an attribute") {
    return start(name).attr("val", value, item).end();
  }
  XmlWriter& int_val(std::string_view name, int64_t value) { return start(name).int_attr("val", value).end(); }
  // <name val="value"/> of the escaped-string kind (a font's name, an external sheet's).
  XmlWriter& xval(std::string_view name, std::string_view value, std::string_view item = "an attribute") {
    return start(name).xattr("val", value, item).end();
  }

  // Hands what is buffered to the sink; ends nothing.
  void flush();
  // Ends every open element and flushes.
  void finish();

  size_t depth() const { return open_.size(); }

 private:
  void close_start_tag();
  void put(std::string_view s) { buffer_.append(s.data(), s.size()); }
  void maybe_flush() {
    if (buffer_.size() >= chunk_) flush();
  }

  Sink sink_;
  size_t chunk_;
  std::string buffer_;
  std::string open_;           // names of the open elements, each ended by '\0'
  bool in_start_tag_ = false;  // "<name attr=..." written, ">" not yet
};

// The escape itself, for a caller that must build a text before it is written (a formula's
// cached string result, say). Appends `value` to `out` as element text under `rule`.
void append_escaped_text(std::string& out, std::string_view value, Text rule, std::string_view item);
// Appends `value` as an attribute value (between quotes): tab, LF and CR as character references;
// under Text::Escaped of the escaped-string kind (as `xattr`).
void append_escaped_attr(std::string& out, std::string_view value, std::string_view item, Text rule = Text::Refused);

}  // namespace engine::files::xlsx
