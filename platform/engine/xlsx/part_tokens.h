// How a reader takes a part of the package: through the screen's open of it, as text the screen
// handed on or as it inflates (PartReader), read as XML tokens in one pass (PartTokens).
#pragma once

#include <zip.h>

#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/xlsx/line_ends.h"
#include "engine/xlsx/reader.h"
#include "engine/xlsx/xml_names.h"
#include "engine/xlsx/xml_scan.h"

namespace engine::files::xlsx {

// The one way the readers reach the parts of a package once the screen has passed it: through the
// screen's open of the package, a part as the text the screen handed on or as it inflates. It owns the
// parts the screen left to their readers (PartTexts::deferred), so that none is read before it is
// screened:
// - a part read as a tree (`read_checked`) is checked by the pass that builds the tree;
// - a part read whole (`whole`, `read_entry`) is screened first, as the screen screens a part;
// - a part read in pieces (`pieces`) comes with its check, which its reader feeds as it inflates;
// - `read` runs the load and then screens every deferred part the screen checks first (a sheet or
//   the shared strings: screened_first) that no read has checked; when the load fails it screens
//   those first, so that a package is refused as the screen would refuse it. The other parts are
//   checked only when they are read: one no reader takes never makes the package unreadable.
// No reader opens an entry of the package itself: every read of a part goes through one of these.
class PartReader {
 public:
  // `content`: the package's bytes, which the screen read; `shown` names the file in errors; the
  // notes of the parts screened here and what a part read as it inflates has clamped go to `warnings`.
  PartReader(std::string_view content, PartTexts& texts, const std::string& shown = "the stream",
             std::vector<FileWarning>* warnings = nullptr);
  PartReader(const PartReader&) = delete;
  PartReader& operator=(const PartReader&) = delete;

  template <class Load>
  void read(Load&& load) {
    try {
      load();
    } catch (...) {
      settle_failed();
      throw;
    }
    screen(unchecked());  // parts no reader read, checked as the screen checks every part
  }

  // The entry names of the package, in order.
  const std::vector<std::string>& names() const { return names_; }
  // A part read whole: its text, screened first when it was deferred; null when the screen holds no
  // text of it (it is then read from the package: read_entry).
  // With `sink`, the part is handed to it in the pass that checks it (or, checked already, in a pass
  // of its own).
  const std::string* whole(const std::string& part, XmlSink* sink = nullptr) const;
  // The first `limit` bytes of a part as it inflates (a deferred one screened first) into `bytes`;
  // false when the package has no such part.
  bool read_entry(const std::string& part, std::string& bytes, uint64_t limit) const;
  // A part read once, checked as it is read (the screen's refusals) and handed to `sink` in the same
  // pass; false when the package has no such part. A part left to its reader is checked then.
  bool read_checked(const std::string& part, XmlSink& sink) const;
  // A part read in pieces: the text the screen handed on, or its entry opened to inflate, with what
  // its reader must check of it as it inflates when the screen left it to its reader.
  struct EntryCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
  };
  struct Pieces {
    const std::string* held = nullptr;
    std::unique_ptr<zip_file_t, EntryCloser> file;
    bool check = false;  // deferred: fed to a PartCheck up to its end, then `passed`
    bool note = false;   // what its check clamps is noted (its first read)
    uint64_t size = 0, entry = 0;
    struct zip* package = nullptr;  // where a check reads again of a part refused
  };
  Pieces pieces(const std::string& part) const;
  // A part read in pieces was checked to its end.
  void passed(const std::string& part) const { checked_.insert(part); }
  // The text of a part read for the last time is let go of: a part as the package holds it is
  // inflated again should it be read, one the screen rewrote stays.
  void let_go(const std::string& part);
  const std::string& shown() const { return shown_; }
  void note(const std::string& what) const;

 private:
  struct zip* handle() const;
  void screen(const std::vector<std::string>& parts) const;
  std::vector<std::string> unchecked() const;
  void settle_failed() const;

  std::string_view content_;
  PartTexts& texts_;
  std::string shown_;
  std::vector<FileWarning>* warnings_;
  std::vector<std::string> names_;
  mutable std::set<std::string> checked_;
};

// One part of a package as it inflates, read as XML tokens. A token is held whole (a text or a tag
// as long as the part allows); the bytes before it are let go of.
class PartTokens {
  static constexpr size_t kChunk = 128 * 1024;

 public:
  enum Kind { End,
              Start,
              Close,
              Text,
              Other };
  struct Attr {
    sv name, prefix;  // local name, and its prefix ("" for none)
    std::string value;
  };
  // What is read of a part. Format: the elements and attributes of the format's namespaces, a part
  // that is no well-formed XML refused. Markup: every element and attribute whatever its namespace,
  // and markup as programs write it read on (a reference that names nothing as its text, an
  // attribute without quotes or without a value, a declaration passed over, a part that ends inside
  // markup ended there): the legacy drawings, written as the HTML of their time, and a kept part
  // rewritten in place.
  enum Reading { Format,
                 Markup };

  PartTokens(const PartReader& package, const std::string& part, Reading reading = Format)
      : part_(part), markup_(reading == Markup) {
    PartReader::Pieces source = package.pieces(part);
    if (source.held)
      held_ = *source.held;
    else
      file_ = std::move(source.file);
    // A part the screen left to be read as it inflates: checked here as it is read (what was clamped
    // noted on its first read), and read as the screen would have rewritten it (UTF-8, line ends
    // normalised, spans and areas clamped).
    if (source.check) {
      deferred_ = &package;
      checking_ = true;
      noting_ = source.note;
      declared_size_ = source.size;
      entry_ = source.entry;
      zip_ = source.package;
    }
  }
  // A text read as a part's tokens (a part kept whole, read again where it is written); `part`
  // names it in errors.
  PartTokens(sv text, const std::string& part, Reading reading) : part_(part), held_(text), markup_(reading == Markup) {}

  // The next token of an element the reader knows, or of the text in one; its views hold until the
  // next call. Elements of another namespace are skipped with all they hold, outside an extension
  // list (whose content is named as the extensions it holds); so are attributes of another
  // namespace and the namespace declarations. Elements and attributes of no namespace are read.
  Kind next() {
    while (true) {
      const Kind k = read();
      if (k == Start && deferred_ && taken_out()) continue;
      if (k == End || k == Text || k == Other || !foreign_ || ext_depth_ > 0) return k;
      if (k == Close || self_closing_) continue;  // nothing below it to skip
      for (int open = 1; open > 0;) {
        const Kind inner = read();
        if (inner == End) return End;
        if (inner == Start && !self_closing_) ++open;
        if (inner == Close) --open;
      }
    }
  }

  sv name() const { return name_; }

  // The rest of a part being checked, read through the check (what it refuses is raised): a reader
  // that stops before the end still refuses the part as the screen does.
  void finish_check() {
    while (checking_ && !eof_) {
      start_ = pos_ = buf_.size();
      fill();
    }
  }

 private:
  // The screen's clamps, on a start tag of a part read as it inflates: a span past the sheet is
  // clamped; true for an array formula over too many cells, which is skipped with its text.
  bool taken_out() {
    if (name_ == "col") {
      for (size_t i = 0; i < attr_count_; ++i) {
        Attr& a = attrs_[i];
        if ((a.name != "min" && a.name != "max") || !span_beyond_sheet(a.value)) continue;
        if (noting_) deferred_->note(span_clamped_note(part_, a.name, a.value));
        a.value = clamped_span();
      }
      return false;
    }
    if (name_ != "f") return false;
    const std::string* type = attr("t");
    const std::string* ref = attr("ref");
    if (!type || *type != "array" || !ref || !array_too_large(*ref)) return false;
    if (noting_) deferred_->note(array_taken_out_note(part_, *ref));
    for (int open = self_closing_ ? 0 : 1; open > 0;) {
      const Kind inner = read();
      if (inner == End) break;
      if (inner == Start && !self_closing_) ++open;
      if (inner == Close) --open;
    }
    return true;
  }

  // The next token as the part holds it, with the namespaces in scope kept.
  Kind read() {
    if (kind_ == Start && self_closing_) close_scope();  // the empty element before ends here
    attr_count_ = 0;
    text_.clear();
    self_closing_ = false;
    start_ = pos_;
    if (!have(1)) return kind_ = End;
    if (buf_[pos_] != '<') {
      size_t lt = find_from(pos_, '<');
      raw_end_ = lt == sv::npos ? buf_.size() : lt;
      decode(sv(buf_).substr(pos_, raw_end_ - pos_), text_);
      pos_ = raw_end_;
      return kind_ = Text;
    }
    if (starts("<!--")) return skip_to("-->", Other);
    if (starts("<![CDATA[")) {
      size_t end = find_text(pos_ + 9, "]]>");
      if (end == sv::npos) return ended();
      text_.assign(buf_, pos_ + 9, end - pos_ - 9);
      pos_ = raw_end_ = end + 3;
      return kind_ = Text;
    }
    if (starts("<?")) return skip_to("?>", Other);
    if (starts("<!")) {
      if (markup_) return skip_to(">", Other);
      fault("holds a declaration that XLSX parts never hold");
    }
    // A tag: up to its '>' outside quoted values.
    size_t end = tag_end(pos_ + 1);
    if (end == sv::npos) return ended();
    sv tag = sv(buf_).substr(pos_ + 1, end - pos_ - 1);
    raw_end_ = end + 1;
    if (!tag.empty() && tag[0] == '/') {
      size_t n = 1;
      while (n < tag.size() && !xml_space(tag[n])) ++n;
      name_ = local_name(tag.substr(1, n - 1));
      foreign_ = !known_element(name_prefix(tag.substr(1, n - 1)));
      pos_ = raw_end_;
      close_scope();
      return kind_ = Close;
    }
    if (!tag.empty() && tag.back() == '/') {
      self_closing_ = true;
      tag.remove_suffix(1);
    }
    size_t i = 0;
    while (i < tag.size() && !xml_space(tag[i])) ++i;
    name_ = local_name(tag.substr(0, i));
    const sv element_prefix = name_prefix(tag.substr(0, i));
    if (name_.empty()) {
      if (!markup_) fault("is not well-formed XML (a tag without a name)");
      pos_ = raw_end_;
      return kind_ = Other;
    }
    declared_.clear();
    while (true) {
      while (i < tag.size() && xml_space(tag[i])) ++i;
      if (i >= tag.size()) break;
      size_t n0 = i;
      while (i < tag.size() && tag[i] != '=' && !xml_space(tag[i])) ++i;
      sv an = tag.substr(n0, i - n0);
      while (i < tag.size() && xml_space(tag[i])) ++i;
      const bool valued = i < tag.size() && tag[i] == '=';
      if (!valued && !markup_) fault("is not well-formed XML (an attribute without a value)");
      if (valued) ++i;
      while (valued && i < tag.size() && xml_space(tag[i])) ++i;
      const bool quoted = valued && i < tag.size() && (tag[i] == '"' || tag[i] == '\'');
      if (!quoted && !markup_) fault("is not well-formed XML (an attribute value without quotes)");
      // The value up to its closing quote (of markup without quotes, up to a space), in one look at
      // each byte: most hold nothing to decode.
      const char q = quoted ? tag[i++] : ' ';
      size_t close = i;
      bool plain = true;
      for (; close < tag.size() && (quoted ? tag[close] != q : valued && !xml_space(tag[close])); ++close)
        if (const char c = tag[close]; c == '&' || c == '\t' || c == '\n' || c == '\r') plain = false;
      if (close == tag.size() && quoted && !markup_) fault("is not well-formed XML (an attribute value that does not end)");
      const size_t next = std::min(close + (quoted ? 1 : 0), tag.size());
      if (markup_ && attr_count_ == kMaxAttributes) {  // unchecked markup: the attributes past the limit passed over
        i = next;
        continue;
      }
      if (attr_count_ == attrs_.size()) attrs_.emplace_back();
      Attr& a = attrs_[attr_count_++];
      a.name = local_name(an);
      a.prefix = name_prefix(an);
      if (plain)
        a.value.assign(tag.data() + i, close - i);
      else
        a.value.clear(), decode<true>(tag.substr(i, close - i), a.value);
      i = next;
      if (an == "xmlns" || a.prefix == "xmlns") {  // a declaration, in scope from this element on
        declared_.emplace_back(an == "xmlns" ? std::string() : std::string(a.name), std::move(a.value));
        --attr_count_;
      }
    }
    pos_ = raw_end_;
    open_scope(element_prefix);
    return kind_ = Start;
  }

 public:
  const std::string& part() const { return part_; }
  bool self_closing() const { return self_closing_; }
  const std::string& text() const { return text_; }
  // The bytes of the token as the part holds them, and where they start in what was read of it.
  sv raw() const { return sv(buf_).substr(start_, raw_end_ - start_); }
  size_t offset() const { return dropped_ + start_; }
  const std::string* attr(sv n) const {
    for (size_t i = 0; i < attr_count_; ++i)
      if (attrs_[i].name == n) return &attrs_[i].value;
    return nullptr;
  }
  size_t attr_count() const { return attr_count_; }
  const Attr& attr_at(size_t i) const { return attrs_[i]; }
  // The local names of the attributes of other namespaces the start tag had (the first few).
  const std::vector<std::string>& foreign_attributes() const { return foreign_attributes_; }
  // `after`: the part named after what is wrong.
  [[noreturn]] void fault(const std::string& what, bool after = false) const {
    if (after) throw std::runtime_error(what + ", in the part \"" + part_ + "\"");
    throw std::runtime_error("the part \"" + part_ + "\" " + what);
  }

 private:
  // Whether `n` bytes stand from pos_ (reading on as needed).
  bool have(size_t n) {
    while (buf_.size() - pos_ < n)
      if (!fill()) return false;
    return true;
  }
  bool starts(sv s) { return have(s.size()) && sv(buf_).substr(pos_, s.size()) == s; }
  // Reads the next piece; the bytes before the current token go first.
  bool fill() {
    if (eof_) return false;
    if (start_ > 0) {
      buf_.erase(0, start_);
      dropped_ += start_;
      pos_ -= start_;
      start_ = 0;
    }
    size_t old = buf_.size();
    const size_t room = file_ ? kChunk : std::min(held_.size(), kChunk);  // a small held part: no chunk cleared
    buf_.resize(old + room);
    zip_int64_t n = file_ ? zip_fread(file_.get(), &buf_[old], kChunk) : take_held(&buf_[old]);
    if (n < 0) {
      buf_.resize(old);
      fault(std::string("cannot be inflated (") + zip_file_strerror(file_.get()) + ")");
    }
    buf_.resize(old + size_t(n));
    if (deferred_) as_screened(old, n == 0);
    if (n == 0) eof_ = true;
    return n > 0;
  }
  // The piece from `from` of a part read as it inflates: checked, in UTF-8, its line ends normalised
  // as XML reads them (CR LF and a lone CR as LF).
  void as_screened(size_t from, bool last) {
    if (checking_) {
      checking_ = false;  // until the piece passes: a part refused is not read on
      const sv piece = sv(buf_).substr(from);
      inflated_ += piece.size();
      const auto damaged = [&](const char* what) {
        fail(ErrorKind::FileFormat, "open", deferred_->shown(),
             "the XLSX file is damaged (truncated or corrupted): the part \"" + part_ + "\" " + what);
      };
      if (inflated_ > declared_size_) damaged("inflates to more than its declared size");
      if (!check_) check_.emplace(deferred_->shown(), part_.c_str(), piece, zip_, entry_, declared_size_);
      const sv utf8 = check_->feed(piece, last);
      if (utf8.data() != piece.data()) {  // decoded elsewhere
        buf_.resize(from);
        buf_.append(utf8);
      }
      if (last && inflated_ != declared_size_) damaged("inflates to less than its declared size");
      if (last) deferred_->passed(part_);
      checking_ = !last;
    }
    line_ends_.normalise(buf_, from, last);
  }
  // The next piece of a part held as text.
  zip_int64_t take_held(char* to) {
    const size_t n = std::min(held_.size(), kChunk);
    std::memcpy(to, held_.data(), n);
    held_.remove_prefix(n);
    return zip_int64_t(n);
  }
  size_t find_from(size_t from, char c) {
    while (true) {
      size_t at = buf_.find(c, from);
      if (at != std::string::npos) return at;
      from = buf_.size();
      size_t before = pos_;
      if (!fill()) return sv::npos;
      from -= before - pos_;
    }
  }
  size_t find_text(size_t from, sv s) {
    while (true) {
      size_t at = buf_.find(s, from);
      if (at != std::string::npos) return at;
      from = buf_.size() >= s.size() ? buf_.size() - s.size() + 1 : 0;
      size_t before = pos_;
      if (!fill()) {
        if (markup_) return sv::npos;
        fault("is not well-formed XML (it ends inside a markup)");
      }
      from -= std::min(from, before - pos_);
    }
  }
  Kind skip_to(sv s, Kind k) {
    size_t end = find_text(pos_ + 2, s);
    if (end == sv::npos) return ended();
    pos_ = raw_end_ = end + s.size();
    return kind_ = k;
  }
  // Markup that does not end ends the part (read as markup).
  Kind ended() {
    pos_ = raw_end_ = buf_.size();
    return kind_ = End;
  }
  size_t tag_end(size_t from) {
    char quote = 0;
    for (size_t i = from;; ++i) {
      if (i >= buf_.size()) {
        size_t before = pos_;
        if (!fill()) {
          if (markup_) return sv::npos;
          fault("is not well-formed XML (it ends inside a tag)");
        }
        i -= before - pos_;
        from -= before - pos_;
      }
      char c = buf_[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        return i;
      } else if (c == '<' && !markup_) {
        fault("is not well-formed XML ('<' inside a tag)");
      }
    }
  }
  // Text with its references replaced by what they name; of an attribute's value, as XML 1.0
  // normalises one too: each tab, line feed and carriage return written in it is a space (line ends
  // were normalised before, so a CR LF is one), while those a reference names stay.
  template <bool Attribute = false>
  void decode(sv in, std::string& out) const {
    const auto literal = [&out](sv text) {
      const size_t from = out.size();
      out.append(text);
      if constexpr (Attribute)
        for (size_t k = from; k < out.size(); ++k)
          if (out[k] == '\t' || out[k] == '\n' || out[k] == '\r') out[k] = ' ';
    };
    for (size_t i = 0; i < in.size();) {
      size_t amp = in.find('&', i);
      if (amp == sv::npos) {
        literal(in.substr(i));
        return;
      }
      literal(in.substr(i, amp - i));
      // A reference that names nothing: refused, or (markup) its text.
      const auto as_text = [&](const std::string& what) {
        if (!markup_) fault(what);
        literal("&");
        i = amp + 1;
      };
      const size_t semi = in.substr(0, std::min(in.size(), amp + 13)).find(';', amp);
      if (semi == sv::npos) {
        as_text("is not well-formed XML (a reference that does not end)");
        continue;
      }
      sv ref = in.substr(amp + 1, semi - amp - 1);
      if (ref == "lt")
        out += '<';
      else if (ref == "gt")
        out += '>';
      else if (ref == "amp")
        out += '&';
      else if (ref == "quot")
        out += '"';
      else if (ref == "apos")
        out += '\'';
      else if (ref.size() > 1 && ref[0] == '#') {
        bool hex = ref[1] == 'x';
        sv digits = ref.substr(hex ? 2 : 1);
        uint32_t cp = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || cp == 0 || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
          as_text("is not well-formed XML (a character reference that names no character)");
          continue;
        }
        unicode::put_utf8(out, cp);
      } else {
        as_text("is not well-formed XML (the entity \"" + std::string(ref) + "\" is not defined)");
        continue;
      }
      i = semi + 1;
    }
  }

  std::string part_;
  std::unique_ptr<zip_file_t, PartReader::EntryCloser> file_;
  sv held_;                               // what is left of a part held as text
  bool markup_ = false;                   // read as Markup
  size_t dropped_ = 0;                    // the bytes let go of before buf_
  const PartReader* deferred_ = nullptr;  // of a part the screen left to its reader
  bool checking_ = false;                 // it is checked as it inflates, up to its end
  bool noting_ = false;                   // its clamps are noted (its first read)
  LineEnds line_ends_;
  uint64_t declared_size_ = 0, inflated_ = 0, entry_ = 0;
  std::optional<PartCheck> check_;
  struct zip* zip_ = nullptr;  // the package, for the check
  std::string buf_;
  size_t pos_ = 0, start_ = 0, raw_end_ = 0;
  bool eof_ = false;
  Kind kind_ = End;
  sv name_;
  bool self_closing_ = false;
  std::vector<Attr> attrs_;
  size_t attr_count_ = 0;
  std::string text_;

  // Namespaces: the declarations in scope, by prefix (the newest last), each with the depth of the
  // element that made it, so that a lookup costs the same however many are in scope.
  struct Binding {
    size_t depth;
    bool known;  // a namespace of the format whose elements and attributes are read
  };
  const Binding* binding(sv prefix) const {
    key_.assign(prefix);
    const auto found = bindings_.find(key_);
    return found == bindings_.end() || found->second.empty() ? nullptr : &found->second.back();
  }
  // An element of no namespace (no default declared) is read; one of a prefix not declared is not.
  bool known_element(sv prefix) const {
    if (markup_) return true;
    const Binding* b = binding(prefix);
    return b ? b->known : prefix.empty();
  }
  // Attributes of no prefix are of no namespace; "xml" is always declared.
  bool known_attribute(sv prefix) const {
    if (markup_ || prefix.empty() || prefix == "xml") return true;
    const Binding* b = binding(prefix);
    return b && b->known;
  }
  static bool known_namespace(sv uri) {
    for (sv k : kReadNamespaces)
      if (uri == k) return true;
    return false;
  }
  // A start tag read: its declarations come into scope, the attributes of other namespaces go.
  void open_scope(sv element_prefix) {
    ++depth_;
    for (auto& [prefix, uri] : declared_) {
      std::vector<Binding>& in_scope = bindings_[prefix];
      in_scope.push_back({depth_, known_namespace(uri)});
      declared_order_.push_back(&in_scope);
    }
    foreign_ = !known_element(element_prefix);
    size_t kept = 0;
    foreign_attributes_.clear();
    for (size_t i = 0; i < attr_count_; ++i)
      if (known_attribute(attrs_[i].prefix)) {
        if (kept != i) std::swap(attrs_[kept], attrs_[i]);
        ++kept;
      } else if (foreign_attributes_.size() < kMaxForeignNamed) {
        foreign_attributes_.emplace_back(attrs_[i].name);
      }
    attr_count_ = kept;
    if (!foreign_ && name_ == "extLst" && ext_depth_ == 0 && !self_closing_) ext_depth_ = depth_;
  }
  // An element ends: its declarations go out of scope.
  void close_scope() {
    while (!declared_order_.empty() && declared_order_.back()->back().depth == depth_) {
      declared_order_.back()->pop_back();
      declared_order_.pop_back();
    }
    if (ext_depth_ == depth_) ext_depth_ = 0;
    if (depth_ > 0) --depth_;
  }
  static constexpr size_t kMaxForeignNamed = 16;
  std::vector<std::string> foreign_attributes_;                     // of the tag being read
  std::vector<std::pair<std::string, std::string>> declared_;       // of the tag being read: prefix, URI
  std::unordered_map<std::string, std::vector<Binding>> bindings_;  // by prefix ("" for the default)
  std::vector<std::vector<Binding>*> declared_order_;               // each declaration in scope, in order
  mutable std::string key_;                                         // of the prefix looked up
  size_t depth_ = 0, ext_depth_ = 0;                                // open elements; the depth of the open extension list (0: none)
  bool foreign_ = false;                                            // the element of the current Start or Close is of another namespace
};

// A part read by `read` (given its tokens); a read that stops before the end still checks the rest.
template <class Read>
void read_part_checked(const PartReader& package, const std::string& part, Read&& read) {
  PartTokens t(package, part);
  try {
    read(t);
  } catch (...) {
    t.finish_check();
    throw;
  }
}

}  // namespace engine::files::xlsx
