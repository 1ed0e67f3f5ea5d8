// The sheet parts and the shared strings part, each read once here as it inflates, in pieces: the
// cells go to the records liborcus's import fills (liborcus is given these parts empty: it would
// inflate each whole part and keep what it parsed beside what it reported), the rest of a sheet
// part to the sheet's items (sheet_read.cpp).
#include <zip.h>
#include <zlib.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "engine/number_format.h"
#include "engine/xlsx/attribute_survey.h"
#include "engine/xlsx/import.h"

namespace engine::files::xlsx {

namespace {

constexpr size_t kChunk = 128 * 1024;

struct EntryCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

sv local_name(sv qname) {
  size_t colon = qname.rfind(':');
  return colon == sv::npos ? qname : qname.substr(colon + 1);
}

// One part of a package as it inflates, read as XML tokens. A token is held whole (a text or a tag
// as long as the part allows); the bytes before it are let go of.
class PartTokens {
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

  PartTokens(const PartReader& package, const std::string& part) : part_(part) {
    if (const std::string* text = package.text(part)) {
      held_ = *text;
      return;
    }
    file_.reset(zip_fopen(package.handle(), part.c_str(), 0));
    if (!file_) fault("cannot be inflated");
    // A part the screen left to be read as it inflates: checked here as it is read (what was clamped
    // noted on its first read), and read as the screen would have rewritten it (UTF-8, line ends
    // normalised, spans and areas clamped).
    if (package.deferred(part)) {
      zip_stat_t st;
      zip_stat_init(&st);
      if (zip_stat(package.handle(), part.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_INDEX))
        fault("cannot be inflated");
      deferred_ = &package;
      checking_ = true;
      noting_ = !package.checked(part);
      declared_size_ = st.size;
      entry_ = st.index;
    }
  }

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
      text_.assign(buf_, pos_ + 9, end - pos_ - 9);
      pos_ = raw_end_ = end + 3;
      return kind_ = Text;
    }
    if (starts("<?")) return skip_to("?>", Other);
    if (starts("<!")) fault("holds a declaration that XLSX parts never hold");
    // A tag: up to its '>' outside quoted values.
    size_t end = tag_end(pos_ + 1);
    sv tag = sv(buf_).substr(pos_ + 1, end - pos_ - 1);
    raw_end_ = end + 1;
    if (!tag.empty() && tag[0] == '/') {
      size_t n = 1;
      while (n < tag.size() && !xml_space(tag[n])) ++n;
      name_ = local_name(tag.substr(1, n - 1));
      foreign_ = !known_element(prefix_of(tag.substr(1, n - 1)));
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
    const sv element_prefix = prefix_of(tag.substr(0, i));
    if (name_.empty()) fault("is not well-formed XML (a tag without a name)");
    declared_.clear();
    while (true) {
      while (i < tag.size() && xml_space(tag[i])) ++i;
      if (i >= tag.size()) break;
      size_t n0 = i;
      while (i < tag.size() && tag[i] != '=' && !xml_space(tag[i])) ++i;
      sv an = tag.substr(n0, i - n0);
      while (i < tag.size() && xml_space(tag[i])) ++i;
      if (i >= tag.size() || tag[i] != '=') fault("is not well-formed XML (an attribute without a value)");
      ++i;
      while (i < tag.size() && xml_space(tag[i])) ++i;
      if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) fault("is not well-formed XML (an attribute value without quotes)");
      char q = tag[i++];
      size_t close = tag.find(q, i);
      if (close == sv::npos) fault("is not well-formed XML (an attribute value that does not end)");
      if (attr_count_ == attrs_.size()) attrs_.emplace_back();
      Attr& a = attrs_[attr_count_++];
      a.name = local_name(an);
      a.prefix = prefix_of(an);
      a.value.clear();
      decode(tag.substr(i, close - i), a.value);
      i = close + 1;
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
  // The bytes of the token as the part holds them.
  sv raw() const { return sv(buf_).substr(start_, raw_end_ - start_); }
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
      pos_ -= start_;
      start_ = 0;
    }
    size_t old = buf_.size();
    buf_.resize(old + kChunk);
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
      if (!check_) check_.emplace(deferred_->shown(), part_.c_str(), piece, deferred_->handle(), entry_, declared_size_);
      const sv utf8 = check_->feed(piece, last);
      if (utf8.data() != piece.data()) {  // decoded elsewhere
        buf_.resize(from);
        buf_.append(utf8);
      }
      if (last && inflated_ != declared_size_) damaged("inflates to less than its declared size");
      if (last) deferred_->mark_checked(part_);
      checking_ = !last;
    }
    if (line_end_held_ && (buf_.size() > from || last)) {  // a CR ended the piece before
      line_end_held_ = false;
      if (buf_.size() == from || buf_[from] != '\n') buf_.insert(from, 1, '\n');
    }
    size_t cr = buf_.find('\r', from);
    if (cr == std::string::npos) return;
    size_t kept = cr;
    for (size_t i = cr; i < buf_.size(); ++i) {
      if (buf_[i] != '\r') {
        buf_[kept++] = buf_[i];
      } else if (i + 1 < buf_.size()) {
        if (buf_[i + 1] != '\n') buf_[kept++] = '\n';  // of CR LF, the LF stays
      } else if (last) {
        buf_[kept++] = '\n';
      } else {
        line_end_held_ = true;
      }
    }
    buf_.resize(kept);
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
      if (!fill()) fault("is not well-formed XML (it ends inside a markup)");
      from -= std::min(from, before - pos_);
    }
  }
  Kind skip_to(sv s, Kind k) {
    size_t end = find_text(pos_ + 2, s);
    pos_ = raw_end_ = end + s.size();
    return kind_ = k;
  }
  size_t tag_end(size_t from) {
    char quote = 0;
    for (size_t i = from;; ++i) {
      if (i >= buf_.size()) {
        size_t before = pos_;
        if (!fill()) fault("is not well-formed XML (it ends inside a tag)");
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
      } else if (c == '<') {
        fault("is not well-formed XML ('<' inside a tag)");
      }
    }
  }
  // Text with its references replaced by what they name.
  void decode(sv in, std::string& out) const {
    for (size_t i = 0; i < in.size();) {
      size_t amp = in.find('&', i);
      if (amp == sv::npos) {
        out.append(in.substr(i));
        return;
      }
      out.append(in.substr(i, amp - i));
      size_t semi = in.find(';', amp);
      if (semi == sv::npos || semi - amp > 12) fault("is not well-formed XML (a reference that does not end)");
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
            (cp >= 0xD800 && cp <= 0xDFFF))
          fault("is not well-formed XML (a character reference that names no character)");
        put_utf8(out, cp);
      } else {
        fault("is not well-formed XML (the entity \"" + std::string(ref) + "\" is not defined)");
      }
      i = semi + 1;
    }
  }

  std::string part_;
  std::unique_ptr<zip_file_t, EntryCloser> file_;
  sv held_;                               // what is left of a part held as text
  const PartReader* deferred_ = nullptr;  // of a part the screen left to its reader
  bool checking_ = false;                 // it is checked as it inflates, up to its end
  bool noting_ = false;                   // its clamps are noted (its first read)
  bool line_end_held_ = false;            // a CR ended the last piece
  uint64_t declared_size_ = 0, inflated_ = 0, entry_ = 0;
  std::optional<PartCheck> check_;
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
  static sv prefix_of(sv qname) {
    const size_t colon = qname.find(':');
    return colon == sv::npos ? sv() : qname.substr(0, colon);
  }
  const Binding* binding(sv prefix) const {
    key_.assign(prefix);
    const auto found = bindings_.find(key_);
    return found == bindings_.end() || found->second.empty() ? nullptr : &found->second.back();
  }
  // An element of no namespace (no default declared) is read; one of a prefix not declared is not.
  bool known_element(sv prefix) const {
    const Binding* b = binding(prefix);
    return b ? b->known : prefix.empty();
  }
  // Attributes of no prefix are of no namespace; "xml" is always declared.
  bool known_attribute(sv prefix) const {
    if (prefix.empty() || prefix == "xml") return true;
    const Binding* b = binding(prefix);
    return b && b->known;
  }
  static bool known_namespace(sv uri) {
    for (sv k : {"http://schemas.openxmlformats.org/spreadsheetml/2006/main",
                 "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
                 "http://schemas.openxmlformats.org/markup-compatibility/2006",
                 // an extension the reader keeps: the sheet's unique id (xr:uid)
                 "http://schemas.microsoft.com/office/spreadsheetml/2014/revision",
                 "http://purl.oclc.org/ooxml/spreadsheetml/main", "http://purl.oclc.org/ooxml/officeDocument/relationships"})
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

// The text and the runs of a rich text element (<si>, <is>), fed the tokens below it: the texts of
// its <t> elements outside phonetic runs, each with its escapes decoded, and each run's properties.
class RichText {
 public:
  // A run's properties are a dozen elements at most; more are not read (a hostile part could hold
  // millions).
  static constexpr size_t kMaxRunProperties = 64;

  std::string text;
  std::vector<RawRun> runs;  // empty for plain text
  // Where the run properties without a model are named (item -> kind), once each; none: not named.
  std::map<std::string, std::string>* passed_over = nullptr;
  const char* holder = "si";  // the element holding the text: si in the shared strings, is in a cell

  void clear() {
    text.clear();
    runs.clear();
    depth_ = skip_at_ = props_at_ = run_at_ = 0;
    nested_ = in_t_ = unmodelled_ = false;
  }
  void start(const PartTokens& t, bool empty) {
    const sv n = t.name();
    if (skip_at_ == 0 && props_at_ == 0) {
      if (n == "rPh" && !empty) skip_at_ = depth_ + 1;
      // The phonetic guide of a text (its runs and their settings) has no model.
      if ((n == "rPh" || n == "phoneticPr") && depth_ == 0 && passed_over)
        passed_over->emplace("element " + std::string(n) + " of " + holder,
                             n == "rPh" ? "phonetic runs" : "phonetic settings");
      if (n == "r") {
        nested_ |= run_at_ != 0;
        if (!run_at_ && !empty) {
          runs.emplace_back();
          run_at_ = depth_ + 1;
        }
      } else if (n == "rPr" && run_at_ && !empty) {
        props_ = XmlNode();
        props_.name = "rPr";
        props_at_ = depth_ + 1;
      } else if (n == "t" && !empty && skip_at_ == 0) {
        in_t_ = true;
        piece_.clear();
      }
    } else if (props_at_ && skip_at_ == 0 && props_.children.size() < kMaxRunProperties) {
      XmlNode& p = props_.children.emplace_back();
      p.name = std::string(n);
      static const SurveyedElement& declared = *surveyed(kStylesChildren, "rPr");
      unmodelled_ |= !survey_lists(declared.kept, n);
      for (const char* a : {"val", "rgb", "theme", "indexed", "tint", "auto"})
        if (const std::string* v = t.attr(a)) p.attrs.emplace_back(a, *v);
    }
    if (!empty) ++depth_;
  }
  void end(sv n) {
    if (depth_ == skip_at_) skip_at_ = 0;
    if (depth_ == props_at_) {
      if (!runs.empty()) runs.back().font = read_font(props_);
      if (unmodelled_ && passed_over) survey_run_properties(props_, "", *passed_over);
      props_at_ = 0;
      unmodelled_ = false;
    }
    if (depth_ == run_at_) run_at_ = 0;
    if (in_t_ && n == "t") {
      in_t_ = false;
      decode_escapes(piece_, true);
      text += piece_;
      if (run_at_ && !runs.empty()) runs.back().text += piece_;
    }
    if (depth_ > 0) --depth_;
  }
  void characters(const std::string& s) {
    if (in_t_) piece_ += s;
  }
  // Once the element ends: a text of runs without fonts of their own, of runs inside runs (the
  // schema has none), or with text outside its runs is plain.
  void finish() {
    size_t in_runs = 0;
    bool fonts = false;
    for (const RawRun& r : runs) in_runs += r.text.size(), fonts |= r.font.any();
    if (nested_ || in_runs != text.size() || !fonts) runs.clear();
  }

 private:
  int depth_ = 0;                                // below the rich text element
  int skip_at_ = 0, props_at_ = 0, run_at_ = 0;  // the depths of the open <rPh>, <rPr> and <r>
  bool nested_ = false, in_t_ = false;
  bool unmodelled_ = false;  // the open <rPr> holds a property its survey names
  std::string piece_;        // the text of the open <t>
  XmlNode props_;            // the open <rPr>
};

// A number as a cell's text writes it: blanks around it and a '+' allowed; false for other text.
bool number_of_text(const std::string& text, double& v, bool& out_of_range) {
  const char* b = text.data();
  const char* e = b + text.size();
  while (b < e && xml_space(*b)) ++b;
  while (e > b && xml_space(e[-1])) --e;
  if (b < e && *b == '+') ++b;
  out_of_range = false;
  if (b == e) return false;
  auto [end, ec] = std::from_chars(b, e, v);
  if (ec == std::errc::result_out_of_range) {
    // Too small: zero, as strtod gives it; too large: no double holds it.
    errno = 0;
    v = std::strtod(std::string(b, e).c_str(), nullptr);
    out_of_range = errno == ERANGE && std::isinf(v);
    return end == e;
  }
  // "inf" and "nan" are no numbers of a cell.
  return ec == std::errc() && end == e && std::isfinite(v);
}

// The cells of one sheet part, from its tokens into the sheet's records.
class CellReader {
 public:
  CellReader(PartTokens& t, SheetImport& s, SheetExtras& x) : t_(t), s_(s), x_(x) {
    inline_.passed_over = &x.passed_over;
    inline_.holder = "is";
  }

  // A token inside <sheetData>; false for the end of it.
  bool token(PartTokens::Kind k) {
    if (k == PartTokens::Start) {
      start(t_.self_closing());
    } else if (k == PartTokens::Close) {
      if (t_.name() == "sheetData" && depth_ == 0) return false;
      end(t_.name());
    } else if (k == PartTokens::Text && collect_) {
      collect_->append(t_.text());
    } else if (k == PartTokens::Text && in_is_) {
      inline_.characters(t_.text());
    }
    return true;
  }
  // Once the part is read.
  void finish() {
    x_.inline_strings.finish();
    x_.inline_runs.finish();
    x_.wide_string_indexes.finish();
  }

 private:
  void start(bool empty) {
    sv n = t_.name();
    if (n == "row" && depth_ == 0) {
      row();
    } else if (n == "c" && depth_ == 1) {
      cell_start();
      if (empty)
        cell_end();
      else
        in_cell_ = true;
    } else if (in_cell_ && depth_ == 2 && n == "v") {
      value_.clear();
      collect_ = empty ? nullptr : &value_;
    } else if (in_cell_ && depth_ == 2 && n == "f") {
      has_formula_ = true;
      formula_.clear();
      const std::string* ft = t_.attr("t");
      f_type_ = ft ? *ft : "";
      const std::string* ref = t_.attr("ref");
      f_ref_ = ref ? *ref : "";
      const std::string* si = t_.attr("si");
      f_si_ = si ? long(checked(*si, 0, INT64_MAX, "shared formula id")) : -1;
      has_si_ = si != nullptr;
      const std::string* ca = t_.attr("ca");
      f_always_ = ca && truthy(*ca);
      if (t_.attr_count() > size_t(ft != nullptr) + (ref != nullptr) + (si != nullptr) + (ca != nullptr)) {
        static const SurveyedElement& survey = *surveyed(kSheetSurvey, "f");
        survey_named(
          survey, [&](sv name) { return t_.attr(name); }, x_.passed_over);
      }
      collect_ = empty ? nullptr : &formula_;
    } else if (in_cell_ && depth_ == 2 && n == "is") {
      in_is_ = !empty;
    } else if (in_is_) {
      inline_.start(t_, empty);
    }
    if (!empty) ++depth_;
  }

  void end(sv n) {
    if (depth_ > 0) --depth_;
    collect_ = nullptr;
    if (n == "c" && in_cell_ && depth_ == 1) {
      cell_end();
    } else if (in_is_ && n == "is" && depth_ == 2) {
      in_is_ = false;
      inline_.finish();
    } else if (in_is_) {
      inline_.end(n);
    }
  }

  void row() {
    // A row past the last is refused by its number as written, never wrapped or cut.
    if (const std::string* r = t_.attr("r")) {
      const std::optional<int64_t> n = checked_integer(*r, 1, kMaxRow + 1);
      // Digits of a number past the last row, however many.
      const bool beyond = !n && checked_integer(*r, 0, INT64_MAX).value_or(1) != 0 &&
                          r->find_first_not_of("0123456789 \t\r\n+") == std::string::npos;
      // Refused where the row is used, by its number as written.
      if (beyond && x_.row_beyond.empty()) x_.row_beyond = *r;
      row_ = beyond ? kMaxRow + 1 : int32_t(checked(*r, 1, kMaxRow + 1, "row number") - 1);
    } else {
      ++row_;
    }
    col_ = -1;
    const std::string* level_text = t_.attr("outlineLevel");
    const std::string* collapsed_text = t_.attr("collapsed");
    int level = level_text ? integer_noted(*level_text, 0, kMaxOutlineLevel, row_item(), "outlineLevel", &x_.corrected) : 0;
    bool collapsed = collapsed_text && truthy(*collapsed_text);
    if (level > 0 || collapsed) x_.row_outline[row_] = {level, collapsed};
    const std::string* style = t_.attr("s");
    const std::string* custom = t_.attr("customFormat");
    if (style && custom && truthy(*custom)) x_.row_xf[row_] = size_t(checked(*style, 0, INT64_MAX, "style index"));
    if (const std::string* h = t_.attr("hidden"))
      if (truthy(*h)) s_.row_hidden[row_] = true;
    if (const std::string* ht = t_.attr("ht")) {
      double v;
      bool out_of_range;
      const bool taken = number_of_text(*ht, v, out_of_range) && !out_of_range;
      if (taken) s_.row_height[row_] = v;
      // A height past the highest is the highest; a negative one or none is the sheet's default.
      if (double w; !written_number(*ht, w) || w < 0 || w > kMaxRowHeight)
        note_corrected(x_.corrected, row_item(), "ht", *ht, "a number from 0 to " + number_to_text(kMaxRowHeight),
                       taken && v >= 0 ? number_to_text(std::min(v, kMaxRowHeight)) : "the default");
    }
    static const SurveyedElement& survey = *surveyed(kSheetSurvey, "row");
    survey_named(
      survey, [&](sv name) { return t_.attr(name); }, x_.passed_over);
  }

  // The open row, as a corrected value names it.
  std::string row_item() const { return "the row " + std::to_string(int64_t(row_) + 1); }

  void cell_start() {
    const std::string* r = t_.attr("r");
    if (r)
      position(*r, row_, col_);
    else
      ++col_;
    const std::string* type = t_.attr("t");
    type_ = type ? *type : "";
    // Every cell the part holds is staged, so that it gets the style its "s" says (0 without one),
    // whatever it holds: a column's or a row's style is only for cells the part does not hold.
    const std::string* style = t_.attr("s");
    if (style)
      s_.set_format(row_, col_, size_t(checked(*style, 0, INT64_MAX, "style index")));
    else
      s_.cell(row_, col_);
    // A cell of more than its place, style and type holds what the survey names.
    if (t_.attr_count() > size_t(r != nullptr) + (type != nullptr) + (style != nullptr)) {
      static const SurveyedElement& survey = *surveyed(kSheetSurvey, "c");
      survey_named(
        survey, [&](sv name) { return t_.attr(name); }, x_.passed_over);
    }
    has_formula_ = in_is_ = false;
    has_si_ = false;
    value_.clear();
    inline_.clear();
    formula_.clear();
  }

  void cell_end() {
    in_cell_ = false;
    collect_ = nullptr;
    const std::pair<int32_t, int32_t> pos{row_, col_};
    // A formula without text (a data table's, an empty <f/>) that is no shared formula's follower
    // leaves the cell its value, as liborcus read it.
    if (has_formula_ && f_type_ == "dataTable") x_.passed_over.emplace("f t=\"dataTable\"", "data table formulas: their cells keep their values");
    if (has_formula_ && formula_.empty() && f_type_ != "shared") has_formula_ = false;
    if (has_formula_) {
      formula_cell(pos);
      return;
    }
    if (type_ == "inlineStr") {
      x_.inline_strings.add(pos, std::move(inline_.text));
      if (!inline_.runs.empty()) x_.inline_runs.add(pos, std::move(inline_.runs));
    } else if (type_ == "s") {
      // Read as liborcus reads it (digits up to the first other character), saturated far past any
      // table rather than wrapped.
      const bool negative = !value_.empty() && value_[0] == '-';
      size_t i = value_.size() > 0 && (value_[0] == '+' || negative) ? 1 : 0;
      if (i == value_.size() || value_[i] < '0' || value_[i] > '9') return;
      const int64_t index = integer_of(sv(value_).substr(i));
      // A negative index names no string: past the table (-1 is where liborcus read it).
      const uint64_t v = negative && index != 0 ? UINT32_MAX : uint64_t(index);
      if (v > UINT32_MAX) x_.wide_string_indexes.add(pos, v);
      s_.set_string(row_, col_, ss::string_id_t(v));
    } else if (type_ == "b") {
      if (value_ == "1" || value_ == "true")
        s_.set_bool(row_, col_, true);
      else if (value_ == "0" || value_ == "false")
        s_.set_bool(row_, col_, false);
    } else if (type_ == "e") {
      ErrorValue ev;
      if (parse_error_text(value_, ev)) x_.errors[pos] = {ev, false};
    } else if (type_ == "str") {
      s_.set_string(row_, col_, ss::string_id_t(s_.doc_.append(value_)));
    } else if (type_ == "d") {
      date_cell();
    } else if (type_.empty() || type_ == "n") {
      double v;
      bool out_of_range;
      if (number_of_text(value_, v, out_of_range)) {
        if (!out_of_range) {
          s_.set_value(row_, col_, v);
        } else {
          x_.out_of_range[pos] = value_;  // reads as an error
          s_.cell(row_, col_);
        }
      }
    }
  }

  // An integer attribute in [lo, hi]; anything else refuses the part, naming the value as written.
  int64_t checked(const std::string& text, int64_t lo, int64_t hi, sv what) const {
    return integer_or_refuse(text, lo, hi, t_.part(), what);
  }

  // A cell's position, as a reference names it; anything else refuses the part.
  void position(sv ref, int32_t& row, int32_t& col) const {
    if (!parse_ref_cell(ref, row, col)) t_.fault("not a cell address: " + std::string(ref), true);
  }

  // An ISO 8601 date, its time optional, or a time alone ("2024-03-01", "2024-03-01T12:00:00.5",
  // "12:00", each with a "Z" of UTC or not); other text leaves the cell empty.
  void date_cell() {
    sv text(value_);
    if (!text.empty() && text.back() == 'Z') text.remove_suffix(1);
    size_t i = 0;
    // The next number and the separator after it (0 at the end).
    const auto number = [&](int& out, char& after) {
      auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), out);
      if (ec != std::errc() || end == text.data() + i || out < 0) return false;
      i = size_t(end - text.data());
      after = i < text.size() ? text[i++] : 0;
      return true;
    };
    int date[3] = {0, 0, 0}, hour = 0, minute = 0;
    double second = 0;
    char after = 0;
    const bool time_only = text.find('-', 1) == sv::npos;
    if (!time_only) {
      if (!number(date[0], after) || after != '-' || !number(date[1], after) || after != '-' || !number(date[2], after))
        return;
      if (after != 0 && after != 'T') return;
    }
    if (time_only || after == 'T') {
      if (!number(hour, after) || after != ':' || !number(minute, after)) return;
      if (after == ':') {
        auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), second);
        if (ec != std::errc() || !(second >= 0 && second < 61)) return;
        i = size_t(end - text.data());
        after = 0;
      }
      if (after != 0 || hour > 24 || minute > 59) return;
    }
    if (i != text.size()) return;
    if (time_only) {
      s_.set_value(row_, col_, (hour * 3600 + minute * 60 + second) / 86400);
      s_.cell(row_, col_).kind = RawCell::Date;
      return;
    }
    s_.set_date_time(row_, col_, date[0], date[1], date[2], hour, minute, second);
  }

  void formula_cell(const std::pair<int32_t, int32_t>& pos) {
    std::optional<CellValue> result;
    if (type_ == "str") {
      decode_escapes(value_, true);
      result = CellValue::string(value_);
    } else if (type_ == "b") {
      if (!value_.empty()) result = CellValue::boolean(truthy(value_));
    } else if (type_ == "e") {
      ErrorValue ev;
      if (parse_error_text(value_, ev)) x_.errors[pos] = {ev, true};
    } else if (type_.empty() || type_ == "n") {
      double v;
      bool out_of_range;
      if (number_of_text(value_, v, out_of_range)) {
        if (out_of_range)
          x_.out_of_range[pos] = value_;
        else if (std::isfinite(v))
          result = CellValue::number(v);
      }
    }
    // An array formula without its area is of its own cell.
    int32_t r1 = row_, c1 = col_, r2 = row_, c2 = col_;
    if ((f_type_ == "array" || f_type_ == "shared") && !f_ref_.empty()) {
      size_t colon = f_ref_.find(':');
      sv ref(f_ref_);
      position(ref.substr(0, colon), r1, c1);
      r2 = r1, c2 = c1;
      if (colon != sv::npos) position(ref.substr(colon + 1), r2, c2);
    }
    if (f_type_ == "array") {
      s_.set_formula_result(row_, col_, std::nullopt);  // the array keeps the results
      RawArray a;
      a.area = Area{r1, c1, r2, c2};
      a.text = std::move(formula_);
      if (result) a.results[pos] = *result;
      s_.arrays.push_back(std::move(a));
      return;
    }
    RawFormula f;
    f.row = row_;
    f.column = col_;
    s_.keep_formula_text(f, formula_);
    if (f_type_ == "shared" && has_si_) f.shared = f_si_;
    f.calculated_always = f_always_;
    s_.set_formula_result(row_, col_, result);
    s_.formulas.push_back(std::move(f));
  }

  PartTokens& t_;
  SheetImport& s_;
  SheetExtras& x_;
  int depth_ = 0;  // below <sheetData>
  int32_t row_ = -1, col_ = -1;
  bool in_cell_ = false, has_formula_ = false, has_si_ = false, in_is_ = false, f_always_ = false;
  RichText inline_;  // the cell's inline string
  std::string type_, value_, formula_, f_type_, f_ref_;
  long f_si_ = -1;
  std::string* collect_ = nullptr;
};

}  // namespace

}  // namespace engine::files::xlsx

namespace engine::files::xlsx {

namespace {

// A package of the parts given, stored (it is read back, never kept). Written here: a stored entry
// needs its headers and its CRC only, where libzip would convert a time through the time zone for
// each entry. Within the 32-bit forms' bounds, which callers keep.
std::string stored_package(const std::vector<std::pair<std::string, std::string_view>>& parts) {
  if (parts.size() > 0xFFFF) throw std::length_error("a package of more than 65,535 parts");
  std::string out, directory;
  const auto put16 = [](std::string& to, uint32_t v) { to += {char(v & 0xFF), char((v >> 8) & 0xFF)}; };
  const auto put32 = [&](std::string& to, uint64_t v) {
    if (v > 0xFFFFFFFFu) throw std::length_error("a package past 4 GB");
    put16(to, uint32_t(v & 0xFFFF));
    put16(to, uint32_t(v >> 16));
  };
  // The fields both headers share, from "version needed" to the name's length: stored, at the
  // format's first day (1980-01-01).
  const auto common = [&](std::string& to, const std::string& name, std::string_view text, uint32_t crc) {
    put16(to, 20);
    put16(to, 0);
    put16(to, 0);
    put16(to, 0);
    put16(to, 0x21);
    put32(to, crc);
    put32(to, text.size());
    put32(to, text.size());
    put16(to, uint32_t(name.size()));
    put16(to, 0);  // no extra field
  };
  for (const auto& [name, text] : parts) {
    if (name.size() > 0xFFFF) throw std::length_error("a part name of more than 65,535 bytes");
    const uint32_t crc = uint32_t(crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(text.data()), text.size()));
    const size_t offset = out.size();
    put32(out, 0x04034B50);
    common(out, name, text, crc);
    out += name;
    out.append(text);
    put32(directory, 0x02014B50);
    put16(directory, 20);  // made by: MS-DOS, 2.0
    common(directory, name, text, crc);
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    put32(directory, 0);  // external attributes
    put32(directory, offset);
    directory += name;
  }
  const size_t directory_at = out.size();
  out += directory;
  put32(out, 0x06054B50);
  put16(out, 0);
  put16(out, 0);
  put16(out, uint32_t(parts.size()));
  put16(out, uint32_t(parts.size()));
  put32(out, directory.size());
  put32(out, directory_at);
  put16(out, 0);
  return out;
}

}  // namespace

PartReader::PartReader(PartTexts& texts, const std::string& shown, std::vector<FileWarning>* warnings)
    : texts_(texts), shown_(shown), warnings_(warnings) {}

void PartReader::note(const std::string& what) const {
  if (warnings_) warnings_->push_back({WarningKind::InvalidData, what});
}

std::vector<std::string> PartReader::unchecked() const {
  std::vector<std::string> out;
  for (const std::string& part : texts_.deferred)
    if (!checked_.count(part)) out.push_back(part);
  return out;
}

void PartReader::let_go(const std::string& part) {
  auto held = texts_.parts.find(part);
  if (held == texts_.parts.end() || held->second.rewritten) return;
  texts_.parts.erase(held);
  texts_.not_held.insert(part);
}

struct zip* PartReader::handle() const {
  if (!texts_.package) throw std::runtime_error("the zip archive is not open");
  return texts_.package.get();
}

std::string package_for_liborcus(std::string_view content, const Package& pkg, const PartTexts& texts,
                                 const PackageExtras& x) {
  std::map<std::string, std::string> emptied;  // a part two sheets name is emptied once
  constexpr sv kMain = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>";
  for (const SheetInfo& info : x.sheet_infos)
    if (info.worksheet && !info.part.empty() && pkg.has(info.part)) emptied.emplace(info.part, "<worksheet " + std::string(kMain));
  if (!x.shared_strings_part.empty() && pkg.has(x.shared_strings_part))
    emptied.emplace(x.shared_strings_part, "<sst " + std::string(kMain));
  const auto emptied_here = [&](const std::string& part) { return emptied.count(part) > 0; };
  const bool at_hand = texts.ascii_names && std::all_of(texts.not_held.begin(), texts.not_held.end(), emptied_here);
  if (at_hand) {
    // Every XML part liborcus reads is at hand: a package of them alone, made without the package
    // read (what else it holds, pictures and the like, liborcus has no use for).
    std::vector<std::pair<std::string, sv>> parts(emptied.begin(), emptied.end());
    for (const auto& [part, held] : texts.parts)
      if (!emptied.count(part)) parts.emplace_back(part, held.text);
    return stored_package(parts);
  }
  std::vector<std::pair<std::string, std::string>> edits(emptied.begin(), emptied.end());
  for (const auto& [part, held] : texts.parts)
    if (held.rewritten && !emptied.count(part) && pkg.has(part)) edits.emplace_back(part, held.text);
  return edits.empty() ? std::string() : replace_parts(content, edits);
}

namespace {

void read_strings(PartTokens& t, SharedTexts& strings, std::map<size_t, std::vector<RawRun>>& runs,
                  std::map<std::string, std::string>& passed_over) {
  RichText rich;
  rich.passed_over = &passed_over;
  int depth = 0;  // of the open elements, the table's 1
  bool in_si = false;
  while (true) {
    const PartTokens::Kind k = t.next();
    if (k == PartTokens::End) break;
    if (k == PartTokens::Start) {
      if (in_si) {
        rich.start(t, t.self_closing());
      } else if (depth == 1 && t.name() == "si") {
        rich.clear();
        in_si = !t.self_closing();
        if (!in_si) strings.add({});
      }
      if (!t.self_closing()) ++depth;
    } else if (k == PartTokens::Close) {
      if (depth > 0) --depth;
      if (in_si && depth == 1) {
        in_si = false;
        rich.finish();
        if (!rich.runs.empty()) runs[strings.size()] = std::move(rich.runs);
        strings.add(rich.text);
      } else if (in_si) {
        rich.end(t.name());
      }
    } else if (k == PartTokens::Text && in_si) {
      rich.characters(t.text());
    }
  }
}

void read_sheet(PartTokens& t, const std::string& part, SheetImport& s, SheetExtras& extras) {
  CellReader cells(t, s, extras);
  SheetItems items(extras, part);
  bool in_data = false;  // inside a <sheetData> (a later one is read too)
  while (true) {
    const PartTokens::Kind k = t.next();
    if (k == PartTokens::End) break;
    if (in_data) {
      in_data = cells.token(k);
      if (!in_data) items.end(t.name());
    } else if (k == PartTokens::Start) {
      for (size_t i = 0; i < t.attr_count(); ++i) items.attribute(t.attr_at(i).name, t.attr_at(i).value);
      for (const std::string& name : t.foreign_attributes()) items.foreign_attribute(name);
      items.start(t.name());
      if (t.self_closing())
        items.end(t.name());
      else
        in_data = t.name() == "sheetData";
    } else if (k == PartTokens::Close) {
      items.end(t.name());
    } else if (k == PartTokens::Text) {
      items.characters(t.text());
    }
  }
  cells.finish();
}

// A part read by `read` (given its tokens); a read that stops before the end still checks the rest.
template <class Read>
void read_checked(const PartReader& package, const std::string& part, Read read) {
  PartTokens t(package, part);
  try {
    read(t);
  } catch (...) {
    t.finish_check();
    throw;
  }
}

}  // namespace

void read_shared_strings(const PartReader& package, const std::string& part, SharedTexts& strings,
                         std::map<size_t, std::vector<RawRun>>& runs, std::map<std::string, std::string>& passed_over) {
  read_checked(package, part, [&](PartTokens& t) { read_strings(t, strings, runs, passed_over); });
}

void read_sheet_part(const PartReader& package, const std::string& part, SheetImport& s, SheetExtras& extras) {
  read_checked(package, part, [&](PartTokens& t) { read_sheet(t, part, s, extras); });
}

}  // namespace engine::files::xlsx
