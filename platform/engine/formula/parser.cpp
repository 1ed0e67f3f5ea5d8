#include "engine/formula/parser.h"
#include "engine/ascii.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <forward_list>
#include <type_traits>

#include "engine/errors.h"
#include "engine/formula/functions.h"
#include "engine/formula/references.h"

namespace engine::formula {

namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (unsigned char)c >= 0x80; }

// What a character may be in a name, by a table of the 256 byte values.
enum CharClass : uint8_t { kIdentStart = 1,
                           kIdentChar = 2 };
struct CharClasses {
  uint8_t of[256] = {};
  constexpr CharClasses() {
    for (int c = 0; c < 256; ++c) {
      const char ch = char(c);
      const bool start = is_letter(ch) || ch == '_' || ch == '\\' || ch == '$';
      of[c] = uint8_t((start ? kIdentStart | kIdentChar : 0) | (is_digit(ch) || ch == '.' ? kIdentChar : 0));
    }
  }
};
constexpr CharClasses kCharClasses;
bool is_ident_start(char c) { return (kCharClasses.of[(unsigned char)c] & kIdentStart) != 0; }
bool is_ident_char(char c) { return (kCharClasses.of[(unsigned char)c] & kIdentChar) != 0; }
// Whether s is `word` (upper case) in any case.
bool is_word(std::string_view s, std::string_view word) {
  if (s.size() != word.size()) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (ascii_upper(s[i]) != word[i]) return false;
  return true;
}

enum class T : uint8_t {
  Number,
  String,
  Error,
  Ident,
  QuotedSheet,
  Bang,
  Op,
  Colon,
  Comma,
  Semicolon,
  LParen,
  RParen,
  LBrace,
  RBrace,
  Space,
  End,
};

// A token's text views the formula, or the parser's own copy of a text that had doubled quotes.
struct Token {
  T type;
  std::string_view text;
  double number = 0;
  ErrorValue error = ErrorValue::NA;
  Op op = Op::Add;    // a binary operator's
  uint8_t level = 0;  // its precedence, 0 for other tokens
  size_t pos = 0;
};

// The tokens of a formula: a short formula's fit in place, a longer one's move to the heap.
class TokenList {
 public:
  TokenList() {}  // the places in the union stay unset until used
  void push_back(const Token& t) {
    if (size_ < kInPlace) {
      in_place_[size_++] = t;
      return;
    }
    if (size_ == kInPlace) heap_.assign(in_place_, in_place_ + kInPlace);
    heap_.push_back(t);
    ++size_;
  }
  size_t size() const { return size_; }
  const Token& operator[](size_t i) const { return size_ <= kInPlace ? in_place_[i] : heap_[i]; }
  Token& back() { return size_ <= kInPlace ? in_place_[size_ - 1] : heap_.back(); }
  const Token& back() const { return size_ <= kInPlace ? in_place_[size_ - 1] : heap_.back(); }

 private:
  static constexpr size_t kInPlace = 24;
  static_assert(std::is_trivially_copyable_v<Token> && std::is_trivially_destructible_v<Token>);
  union {
    Token in_place_[kInPlace];
  };
  std::vector<Token> heap_;
  size_t size_ = 0;
};

class ShapeReader;

class Parser {
  friend class ShapeReader;

 public:
  Parser(std::string_view text, Syntax syntax, const SheetNames& sheets, const Host& host, bool bare_union)
      : src_(text), syntax_(syntax), sheets_(sheets), host_(host), bare_union_(bare_union) {}

  Formula run() {
    std::string_view body = src_;
    size_t offset = 0;
    while (offset < body.size() && body[offset] == ' ') ++offset;
    if (offset < body.size() && body[offset] == '=') ++offset;
    tokenize(body, offset);
    const std::string_view lead = take_space();
    if (peek().type == T::End) fail("the formula is empty");
    Formula f{bare_union_ ? union_of(expression()) : expression()};
    add_before(f.root, lead);
    add_after(f.root, take_space());
    if (peek().type != T::End) {
      if (peek().type == T::RParen) fail("unmatched ')'");
      fail("unexpected '" + std::string(peek().text) + "'");
    }
    f.is_volatile = volatile_;
    f.calls_unknown = unknown_;
    f.calls_subtotal = subtotal_;
    f.spaces = std::move(spaces_);
    return f;
  }

 private:
  [[noreturn]] void fail(const std::string& what) {
    constexpr size_t kShown = 256;  // a long formula is named by its start
    std::string shown(src_.substr(0, kShown));
    if (src_.size() > kShown) shown += "...";
    throw_argument("Invalid formula \"" + shown + "\": " + what);
  }

  // One level of the parser's recursion (an expression in parentheses or as an argument, a sign).
  struct Descent {
    explicit Descent(Parser& p) : parser(p) {
      if (++parser.nesting_ > kMaxNesting)
        parser.fail("it is nested more than " + std::to_string(kMaxNesting) + " levels deep");
    }
    ~Descent() { --parser.nesting_; }
    Parser& parser;
  };

  // Sets the height of a node made of its children, refusing a tree taller than kMaxDepth.
  Node& measured(Node& n) {
    int h = 0;
    for (const Node& c : n.children) h = std::max(h, int(c.height));
    if (h + 1 > kMaxDepth) fail("its operators are chained more than " + std::to_string(kMaxDepth) + " levels deep");
    n.height = uint16_t(h + 1);
    return n;
  }

  void tokenize(std::string_view s, size_t i) {
    while (i < s.size()) {
      char c = s[i];
      size_t start = i;
      if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t')) ++i;
        push(T::Space, s.substr(start, i - start), start);
      } else if (starts_number(s, i)) {
        i = number_end(s, i);
        if (i < s.size() && is_ident_char(s[i]) && s[i] != '.')
          fail("unexpected '" + std::string(1, s[i]) + "' after a number");
        Token t{T::Number, s.substr(start, i - start)};
        t.number = number_of(t.text);
        if (!std::isfinite(t.number)) fail("the number " + std::string(t.text) + " is too large");
        t.pos = start;
        tokens_.push_back(t);
      } else if (c == '"') {
        push(T::String, quoted(s, i, '"', "a text is not closed with '\"'"), start);
      } else if (c == '\'') {
        push(T::QuotedSheet, quoted(s, i, '\'', "a sheet name is not closed with \"'\""), start);
      } else if (c == '[') {
        // "[1]Sheet1" or "[1]" (its names): a linked workbook, by its place among the links
        i = s.find(']', i);
        if (i == std::string_view::npos) fail("'[' without ']'");
        ++i;
        while (i < s.size() && is_ident_char(s[i])) ++i;
        push(T::QuotedSheet, s.substr(start, i - start), start);
      } else if (c == '#') {
        static const char* const errors[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};
        bool found = false;
        for (const char* e : errors) {
          std::string_view ev(e);
          if (s.size() - i >= ev.size() && ascii_upper(s.substr(i, ev.size())) == ev) {
            Token t{T::Error, ev};
            parse_error_text(ev, t.error);
            t.pos = start;
            tokens_.push_back(t);
            i += ev.size();
            found = true;
            break;
          }
        }
        if (!found) fail("unknown error value at \"" + std::string(s.substr(i)) + "\"");
      } else if (is_ident_start(c)) {
        while (i < s.size()) {
          if (is_ident_char(s[i])) {
            ++i;
          } else if (s[i] == '[' && syntax_ == Syntax::R1C1) {
            size_t j = s.find(']', i);
            if (j == std::string_view::npos) fail("'[' without ']'");
            i = j + 1;
          } else {
            break;
          }
        }
        push(T::Ident, s.substr(start, i - start), start);
      } else {
        ++i;
        switch (c) {
        case '!': push(T::Bang, "!", start); break;
        case ':': push(T::Colon, ":", start); break;
        case ',': push(T::Comma, ",", start); break;
        case ';': push(T::Semicolon, ";", start); break;
        case '(': push(T::LParen, "(", start); break;
        case ')': push(T::RParen, ")", start); break;
        case '{': push(T::LBrace, "{", start); break;
        case '}': push(T::RBrace, "}", start); break;
        case '+':
        case '-':
        case '*':
        case '/':
        case '^':
        case '&':
        case '=':
        case '%':
        case '<':
        case '>':
          i = start + op_length(s, start);
          push_op(s.substr(start, i - start), start);
          break;
        default: fail("unexpected '" + std::string(1, c) + "'");
        }
      }
    }
    push(T::End, "", s.size());
  }

  void push(T type, std::string_view text, size_t pos) {
    Token t{type, text};
    t.pos = pos;
    tokens_.push_back(t);
  }

  // An operator token with its binary precedence (see precedence()).
  void push_op(std::string_view text, size_t pos) {
    push(T::Op, text, pos);
    Token& t = tokens_.back();
    t.level = uint8_t(binary_level(text, t.op));
  }

  // The text of a quoted token starting at s[i] (the opening quote), i moved past its end: a view
  // of the formula, or a copy of it with each doubled quote made one.
  std::string_view quoted(std::string_view s, size_t& i, char quote, const char* unclosed) {
    size_t begin = ++i;
    bool doubled = false;
    for (;; ++i) {
      if (i >= s.size()) fail(unclosed);
      if (s[i] != quote) continue;
      if (i + 1 < s.size() && s[i + 1] == quote) {
        doubled = true;
        ++i;
        continue;
      }
      break;
    }
    std::string_view raw = s.substr(begin, i - begin);
    ++i;
    if (!doubled) return raw;
    std::string& text = unquoted_.emplace_front();
    for (size_t k = 0; k < raw.size(); ++k) {
      text += raw[k];
      if (raw[k] == quote) ++k;
    }
    return text;
  }

  static bool starts_number(std::string_view s, size_t i) {
    return is_digit(s[i]) || (s[i] == '.' && i + 1 < s.size() && is_digit(s[i + 1]));
  }
  // The end of the number that starts at s[i]: digits, a fraction, an exponent.
  static size_t number_end(std::string_view s, size_t i) {
    while (i < s.size() && is_digit(s[i])) ++i;
    if (i < s.size() && s[i] == '.') {
      ++i;
      while (i < s.size() && is_digit(s[i])) ++i;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
      size_t j = i + 1;
      if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
      if (j < s.size() && is_digit(s[j])) {
        i = j;
        while (i < s.size() && is_digit(s[i])) ++i;
      }
    }
    return i;
  }

  // A number token's value, as strtod reads it.
  static double number_of(std::string_view text) {
    char buffer[64];
    if (text.size() < sizeof buffer) {
      std::memcpy(buffer, text.data(), text.size());
      buffer[text.size()] = '\0';
      return std::strtod(buffer, nullptr);
    }
    return std::strtod(std::string(text).c_str(), nullptr);
  }

  const Token& peek(size_t ahead = 0) const {
    size_t i = pos_ + ahead;
    return i < tokens_.size() ? tokens_[i] : tokens_.back();
  }
  const Token& next() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }
  void skip_space() {
    while (peek().type == T::Space) ++pos_;
  }
  // The spaces at the current token (one token holds a run of them), taken; "" for none.
  std::string_view take_space() { return peek().type == T::Space ? tokens_[pos_++].text : std::string_view(); }
  // The spaces of a node, made on first use; none past the most a node can number.
  Spacing* spacing(Node& n) {
    if (n.space == 0) {
      if (spaces_.size() >= UINT16_MAX) return nullptr;
      spaces_.emplace_back();
      n.space = uint16_t(spaces_.size());
    }
    return &spaces_[n.space - 1];
  }
  void add_before(Node& n, std::string_view s) {
    if (Spacing* sp = s.empty() ? nullptr : spacing(n)) sp->before.insert(0, s);
  }
  void add_after(Node& n, std::string_view s) {
    if (Spacing* sp = s.empty() ? nullptr : spacing(n)) sp->after += s;
  }
  static bool is_op(const Token& t, char op) { return t.type == T::Op && t.text.size() == 1 && t.text[0] == op; }

  // expression := operand (binary-operator operand)*
  Node expression() {
    Descent d(*this);
    return operators(1);
  }

  Node binary(Op op, Node&& a, Node&& b) {
    Node n;
    n.kind = NodeKind::Binary;
    n.op = op;
    n.children.reserve(2);
    n.children.push_back(std::move(a));
    n.children.push_back(std::move(b));
    measured(n);
    return n;
  }

  // The binary operators from loosest (1) to tightest (5); 0 for any other token. All are
  // left-associative, and exponentiation binds looser than negation: -2^2 is 4.
  static int precedence(const Token& t, Op& op) {
    if (t.type != T::Op) return 0;
    op = t.op;
    return t.level;
  }
  // The level of an operator's text (as op_length measured it).
  static int binary_level(std::string_view text, Op& op) {
    const char second = text.size() > 1 ? text[1] : '\0';
    switch (text[0]) {
    case '=': op = Op::Eq; return 1;
    case '<': op = second == '>' ? Op::Ne : (second == '=' ? Op::Le : Op::Lt); return 1;
    case '>': op = second == '=' ? Op::Ge : Op::Gt; return 1;
    case '&': op = Op::Concat; return 2;
    case '+': op = Op::Add; return 3;
    case '-': op = Op::Sub; return 3;
    case '*': op = Op::Mul; return 4;
    case '/': op = Op::Div; return 4;
    case '^': op = Op::Pow; return 5;
    default: return 0;  // '%'
    }
  }
  // The length of the operator at s[i] ("<=" is one), 0 if none starts there.
  static size_t op_length(std::string_view s, size_t i) {
    switch (s[i]) {
    case '+':
    case '-':
    case '*':
    case '/':
    case '^':
    case '&':
    case '=':
    case '%': return 1;
    case '<': return i + 1 < s.size() && (s[i + 1] == '=' || s[i + 1] == '>') ? 2 : 1;
    case '>': return i + 1 < s.size() && s[i + 1] == '=' ? 2 : 1;
    default: return 0;
    }
  }

  // Operators of min_level and tighter, by precedence climbing: a chain of one level is built in
  // this loop, and only a tighter operator on the right recurses (at most five levels).
  Node operators(int min_level) {
    Node left = prefix();
    for (;;) {
      add_after(left, take_space());
      Op op;
      int level = precedence(peek(), op);
      if (level == 0 || level < min_level) return left;
      next();
      left = binary(op, std::move(left), operators(level + 1));
    }
  }

  Node prefix() {
    const std::string_view lead = take_space();
    const Token& t = peek();
    if (is_op(t, '-') || is_op(t, '+')) {
      Node n;
      n.kind = NodeKind::Unary;
      n.op = t.text == "-" ? Op::Sub : Op::Add;
      next();
      Descent d(*this);
      n.children.push_back(prefix());
      measured(n);
      add_before(n, lead);
      return n;
    }
    Node n = postfix();
    add_before(n, lead);
    return n;
  }

  Node postfix() {
    Node n = intersection();
    for (;;) {
      add_after(n, take_space());
      if (!is_op(peek(), '%')) return n;
      next();
      Node p;
      p.kind = NodeKind::Percent;
      p.children.push_back(std::move(n));
      measured(p);
      n = std::move(p);
    }
  }

  static bool is_reference(const Node& n) {
    if (n.kind == NodeKind::Ref || n.kind == NodeKind::Name) return true;
    if (n.kind == NodeKind::Paren) return is_reference(n.children[0]);
    if (n.kind == NodeKind::Binary && (n.op == Op::Intersect || n.op == Op::Union)) return true;
    return false;
  }

  // References joined by ',' after the first (a chain built in this loop, so bounded by the
  // tree's height as other operators are).
  Node union_of(Node left) {
    for (;;) {
      add_after(left, take_space());
      if (peek().type != T::Comma) return left;
      if (!is_reference(left)) fail("the union ',' needs references on both sides");
      next();
      Node right = expression();
      if (!is_reference(right)) fail("the union ',' needs references on both sides");
      left = binary(Op::Union, std::move(left), std::move(right));
    }
  }

  // The space between two references is their intersection.
  Node intersection() {
    Node left = primary();
    while (peek().type == T::Space && is_reference(left)) {
      const Token& after = peek(1);
      if (after.type != T::Ident && after.type != T::QuotedSheet && after.type != T::LParen) break;
      if (after.type == T::Ident && peek(2).type == T::LParen) break;
      add_after(left, take_space());  // the operator: printed as these spaces
      Node right = primary();
      if (!is_reference(right)) fail("the intersection needs two references");
      left = binary(Op::Intersect, std::move(left), std::move(right));
    }
    return left;
  }

  Node primary() {
    const std::string_view lead = take_space();
    Node n = primary_operand();
    add_before(n, lead);
    return n;
  }

  Node primary_operand() {
    const Token& t = peek();  // the tokens stay as they are while parsing
    switch (t.type) {
    case T::LBrace: return array_constant();
    case T::QuotedSheet: {
      next();
      if (peek().type == T::Colon && (peek(1).type == T::Ident || peek(1).type == T::QuotedSheet) &&
          peek(2).type == T::Bang) {  // "'My 1':'My 3'!A1"
        const std::string_view last = peek(1).text;
        pos_ += 3;
        return after_span(t.text, last, true);
      }
      if (peek().type != T::Bang) fail("'!' expected after the sheet name '" + std::string(t.text) + "'");
      next();
      return after_sheet(t.text);
    }
    case T::Ident:
      if (peek(1).type == T::Bang) {
        next();
        next();
        return after_sheet(t.text);
      }
      // "Sheet1:Sheet3!A1": a span of sheets
      if (peek(1).type == T::Colon && (peek(2).type == T::Ident || peek(2).type == T::QuotedSheet) &&
          peek(3).type == T::Bang) {
        const std::string_view last = peek(2).text;
        const bool quoted = peek(2).type == T::QuotedSheet;
        pos_ += 4;
        return after_span(t.text, last, quoted);
      }
      if (peek(1).type == T::LParen) return function_call();
      break;
    case T::End: fail("the formula ends where a value is expected");
    default: break;
    }
    return operand(t);
  }

  // A number, text, error value, expression in parentheses, reference, logical value or name, built
  // in the one node every path returns.
  Node operand(const Token& t) {
    Node n;
    switch (t.type) {
    case T::Number:
      if (syntax_ == Syntax::A1 && peek(1).type == T::Colon && try_rows(host_.sheet_id, false, n)) return n;
      next();
      n.kind = NodeKind::Number;
      n.number = t.number;
      return n;
    case T::String:
      next();
      n.kind = NodeKind::String;
      n.text = t.text;
      return n;
    case T::Error:
      next();
      // "#REF!A1": a removed sheet; "#REF!#REF!": deleted cells of a removed sheet
      if (t.error == ErrorValue::Ref && peek().type == T::Ident && try_reference(host_.sheet_id, true, n)) {
        n.ref.sheet_deleted = true;
        return n;
      }
      if (t.error == ErrorValue::Ref && peek().type == T::Error && peek().error == ErrorValue::Ref) {
        next();
        make_ref(n, host_.sheet_id, true);
        n.ref.sheet_deleted = n.ref.deleted = true;
        return n;
      }
      n.kind = NodeKind::Error;
      n.error = t.error;
      return n;
    case T::LParen:
      next();
      n.kind = NodeKind::Paren;
      n.children.push_back(union_of(expression()));
      add_after(n.children.back(), take_space());
      if (peek().type != T::RParen) fail("')' expected");
      next();
      measured(n);
      return n;
    case T::Ident:
      if (try_reference(host_.sheet_id, false, n)) return n;
      next();
      if (is_word(t.text, "TRUE") || is_word(t.text, "FALSE")) {
        n.kind = NodeKind::Bool;
        n.boolean = is_word(t.text, "TRUE");
        return n;
      }
      check_name(t.text);
      n.kind = NodeKind::Name;
      n.text = t.text;
      return n;
    default: fail("unexpected '" + std::string(t.text) + "'");
    }
  }

  void check_name(std::string_view name) {
    for (char c : name)
      if (c == '$') fail("\"" + std::string(name) + "\" is neither a reference nor a name");
  }

  // The id of a sheet as a reference names it: "Sheet1", or "[1]Sheet1" (a sheet of the first
  // linked workbook) and "[1]" (that workbook itself, for its names).
  int sheet_of(std::string_view sheet) {
    // A linked workbook's own formulas may name its sheets that start with '[' ("'[Q1 data'!A1").
    if (const int id = sheets_.sheet_id(sheet); id != -1 || sheet.empty() || sheet[0] != '[') {
      if (id == -1) fail("there is no sheet named '" + std::string(sheet) + "'");
      return id;
    }
    const size_t close = sheet.find(']');
    if (close == std::string_view::npos) fail("there is no sheet named '" + std::string(sheet) + "'");
    std::string_view digits = sheet.substr(1, close - 1);
    size_t place = 0;
    for (char ch : digits) {
      if (!is_digit(ch) || place > 100000) fail("\"" + std::string(sheet.substr(0, close + 1)) + "\" does not name a linked workbook");
      place = place * 10 + size_t(ch - '0');
    }
    const std::string_view name = sheet.substr(close + 1);
    int id = digits.empty() ? -1 : sheets_.external_id(place, name);
    if (id >= -1) {
      if (digits.empty() || sheets_.external_id(place, {}) >= -1) fail("there is no external link [" + std::string(digits) + "]");
      fail("the external link [" + std::string(digits) + "] has no sheet named '" + std::string(name) + "'");
    }
    return id;
  }

  // The reference after a span of sheets ("Sheet1:Sheet3!", "'My 1:My 3'!"): of cells, every
  // sheet from the one to the other holding them.
  Node after_span(std::string_view first, std::string_view last, bool ends_quoted) {
    const std::string span = std::string(first) + ":" + std::string(last);
    if ((!first.empty() && first[0] == '[') || (!last.empty() && last[0] == '['))
      fail("the span of sheets '" + span + "' names a linked workbook");
    const int a = sheet_of(first), b = sheet_of(last);
    const Token& t = peek();
    Node r;
    if (t.type == T::Error && t.error == ErrorValue::Ref) {
      next();
      make_ref(r, a, true);
      r.ref.deleted = true;
    } else if (!(t.type == T::Number && syntax_ == Syntax::A1 && try_rows(a, true, r)) &&
               !(t.type == T::Ident && try_reference(a, true, r))) {
      fail("a reference of cells is expected after '" + span + "!'");
    }
    if (b != a) r.ref.last_sheet_id = b;
    r.ref.ends_quoted = ends_quoted;
    return r;
  }

  Node after_sheet(std::string_view sheet) {
    // "'My 1:My 3'!A1": sheet names hold no ':', so a quoted one is a span
    if (const size_t colon = sheet.find(':');
        colon != std::string_view::npos && (sheet.empty() || sheet[0] != '[') && sheets_.sheet_id(sheet) == -1)
      return after_span(sheet.substr(0, colon), sheet.substr(colon + 1), false);
    if (sheet == "[0]" && peek().type == T::Ident) {
      // "[0]!Name": a name of this workbook, as files write one.
      const Token& t = next();
      check_name(t.text);
      Node n;
      n.kind = NodeKind::Name;
      n.text = t.text;
      return n;
    }
    const int id = sheet_of(sheet);
    const bool book = !sheet.empty() && sheet.back() == ']';  // "[1]!Name"
    const Token& t = peek();
    const bool object = book && sheets_.external_object(id);
    if (object && t.type == T::QuotedSheet && peek(1).type != T::Bang) {
      // "[1]!'Item'": an item of a link to another program's object, which the engine does not
      // read: kept as written, its result the one the file holds.
      std::string quoted = "'";
      for (const char c : next().text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
      Node n;
      n.kind = NodeKind::Name;
      n.text = quoted + "'";
      n.name_sheet_id = id;
      unknown_ = true;
      return n;
    }
    if (book) {
      Node ref;
      if (t.type != T::Ident || try_reference(id, true, ref))
        fail("a name of the linked workbook is expected after '" + std::string(sheet) + "!'");
      next();
      check_name(t.text);
      Node n;
      n.kind = NodeKind::Name;
      n.text = t.text;
      n.name_sheet_id = id;
      unknown_ = unknown_ || object;  // an object's item, as above
      return n;
    }
    if (t.type == T::Error && t.error == ErrorValue::Ref) {
      next();
      Node n;
      n.kind = NodeKind::Ref;
      n.ref.sheet_id = id;
      n.ref.explicit_sheet = true;
      n.ref.deleted = true;
      return n;
    }
    Node r;
    if (t.type == T::Number && syntax_ == Syntax::A1 && try_rows(id, true, r)) return r;
    if (t.type == T::Ident) {
      if (try_reference(id, true, r, true)) return r;
      next();
      check_name(t.text);
      Node n;
      n.kind = NodeKind::Name;
      n.text = t.text;
      n.name_sheet_id = id;
      return n;
    }
    fail("a reference is expected after '" + std::string(sheet) + "!'");
  }

  Node function_call() {
    const Token& name = next();
    next();  // '('
    Node n;
    n.kind = NodeKind::Function;
    // A function the engine does not know keeps the case it was written in, to be written back so.
    n.text = ascii_upper(name.text);
    n.fn = find_function(n.text);
    if (!n.fn) n.text = name.text;
    if (n.fn && n.fn->is_volatile) volatile_ = true;
    if (!n.fn) unknown_ = true;
    if (n.fn && n.fn->impl == fn_subtotal) subtotal_ = true;
    const std::string_view inside = take_space();
    if (peek().type == T::RParen) {
      next();
      if (Spacing* sp = inside.empty() ? nullptr : spacing(n)) sp->inside = std::string(inside);
    } else {
      for (std::string_view lead = inside;; lead = take_space()) {
        if (peek().type == T::Comma || peek().type == T::RParen) {
          Node m;
          m.kind = NodeKind::Missing;
          n.children.push_back(m);
        } else {
          n.children.push_back(expression());
        }
        add_before(n.children.back(), lead);
        add_after(n.children.back(), take_space());
        if (peek().type == T::Comma) {
          next();
          continue;
        }
        if (peek().type == T::RParen) {
          next();
          break;
        }
        if (peek().type == T::End) fail("')' expected at the end");
        fail("',' or ')' expected after an argument of " + n.text);
      }
    }
    if (n.fn) {
      int count = int(n.children.size());
      if (count < n.fn->min_args || (n.fn->max_args >= 0 && count > n.fn->max_args)) {
        std::string expected;
        if (n.fn->min_args == n.fn->max_args)
          expected = std::to_string(n.fn->min_args);
        else if (n.fn->max_args < 0)
          expected = "at least " + std::to_string(n.fn->min_args);
        else
          expected = std::to_string(n.fn->min_args) + " to " + std::to_string(n.fn->max_args);
        fail(n.text + " takes " + expected + " argument" + (expected == "1" ? "" : "s") + ", not " +
             std::to_string(count));
      }
    }
    measured(n);
    return n;
  }

  Node array_constant() {
    next();  // '{'
    Node n;
    n.kind = NodeKind::Array;
    n.array.emplace_back();
    for (;;) {
      skip_space();
      const Token t = next();
      Scalar v;
      if (t.type == T::Op && (t.text == "-" || t.text == "+")) {
        skip_space();
        const Token num = next();
        if (num.type != T::Number) fail("a number is expected after '" + std::string(t.text) + "' in an array");
        v = Scalar::num(t.text == "-" ? -num.number : num.number);
      } else if (t.type == T::Number) {
        v = Scalar::num(t.number);
      } else if (t.type == T::String) {
        v = Scalar::str(std::string(t.text));
      } else if (t.type == T::Error) {
        v = Scalar::err(t.error);
      } else if (t.type == T::Ident && (is_word(t.text, "TRUE") || is_word(t.text, "FALSE"))) {
        v = Scalar::logical(is_word(t.text, "TRUE"));
      } else {
        fail("an array holds only numbers, texts, logical and error values");
      }
      n.array.back().push_back(v);
      skip_space();
      const Token sep = next();
      if (sep.type == T::Comma) continue;
      if (sep.type == T::Semicolon) {
        n.array.emplace_back();
        continue;
      }
      if (sep.type == T::RBrace) break;
      fail("'}' expected at the end of the array");
    }
    for (const auto& row : n.array)
      if (row.size() != n.array[0].size()) fail("the rows of an array must have the same length");
    return n;
  }

  // --- references ---------------------------------------------------------------------------

  struct Part {  // one side of a reference in A1 notation
    bool has_col = false, has_row = false;
    bool abs_col = false, abs_row = false;
    int64_t col = 0, row = 0;
  };

  static bool a1_part(std::string_view s, Part& p) { return a1_prefix(s, 0, p) == s.size(); }

  // Reads the parts of "A1", "$A$1", "A", "$5" from s[i] on: where they end, or npos when what
  // starts there is none of them.
  static size_t a1_prefix(std::string_view s, size_t i, Part& p) {
    constexpr size_t kNone = std::string_view::npos;
    const char* c = s.data() + i;
    const char* const end = s.data() + s.size();
    if (c < end && *c == '$') p.abs_col = true, ++c;
    const char* const l0 = c;
    int64_t col = 0;
    for (char u; c < std::min(end, l0 + 4) && (u = char(*c & ~0x20)) >= 'A' && u <= 'Z'; ++c)  // as upper case
      col = col * 26 + (u - 'A' + 1);
    if (c - l0 > 3) return kNone;  // at most three letters
    const bool letters = c != l0;
    if (letters) {
      p.has_col = true;
      p.col = col - 1;
    } else if (p.abs_col) {
      p.abs_col = false;
      p.abs_row = true;  // "$5"
    }
    if (c < end && *c == '$') {
      if (p.abs_row || !letters) return kNone;
      p.abs_row = true, ++c;
    }
    const char* const d0 = c;
    int64_t row = 0;
    for (; c < std::min(end, d0 + 9) && is_digit(*c); ++c) row = row * 10 + (*c - '0');
    if (c - d0 > 8) return kNone;  // at most eight digits
    if (c != d0) {
      if (*d0 == '0') return kNone;
      p.has_row = true;
      p.row = row - 1;
    } else if (p.abs_row && letters) {
      return kNone;  // "A$"
    }
    if (!p.has_col && !p.has_row) return kNone;
    if (!letters && p.abs_col) return kNone;
    return size_t(c - s.data());
  }

  // Beyond the sheet, "XFE1" is a name as any other word.
  static bool in_bounds(const Part& p) {
    return !(p.has_col && p.col > kMaxColumn) && !(p.has_row && p.row > kMaxRow);
  }

  // Makes a fresh node a reference of the sheet.
  static void make_ref(Node& n, int sheet, bool explicit_sheet) {
    n.kind = NodeKind::Ref;
    n.ref = Ref{};
    n.ref.sheet_id = sheet;
    n.ref.explicit_sheet = explicit_sheet;
  }

  static void normalise(Ref& r) { r.order_ends(); }

  // "2:5" (numbers) in A1 notation.
  bool try_rows(int sheet, bool explicit_sheet, Node& out) {
    const Token& a = peek();
    if (a.type != T::Number || peek(1).type != T::Colon) return false;
    const Token& b = peek(2);
    Part pa, pb;
    if (!a1_part(a.text, pa) || pa.has_col) return false;
    if ((b.type != T::Number && b.type != T::Ident) || !a1_part(b.text, pb) || pb.has_col || !pb.has_row) return false;
    if (!in_bounds(pa) || !in_bounds(pb)) return false;
    pos_ += 3;
    make_ref(out, sheet, explicit_sheet);
    Ref& r = out.ref;
    r.whole_rows = r.is_range = true;
    r.area = {int32_t(pa.row), 0, int32_t(pb.row), kMaxColumn};
    r.abs_first_row = pa.abs_row;
    r.abs_last_row = pb.abs_row;
    r.abs_first_column = r.abs_last_column = true;
    normalise(r);
    return true;
  }

  // `sheet_alone`: the reference follows "Data!" naming that one sheet (no span, no "#REF!").
  bool try_reference(int sheet, bool explicit_sheet, Node& out, bool sheet_alone = false) {
    return syntax_ == Syntax::A1 ? try_a1(sheet, explicit_sheet, sheet_alone, out)
                                 : try_r1c1(sheet, explicit_sheet, sheet_alone, out);
  }

  // Where the second end of "A1:B2" is (2), or of "Data!A1:Data!B2", whose ends both name the
  // sheet of the first (4); 0 without a second end.
  size_t second_end(int sheet, bool sheet_alone) const {
    if (peek(1).type != T::Colon) return 0;
    const Token& b = peek(2);
    if (sheet_alone && (b.type == T::Ident || b.type == T::QuotedSheet) && peek(3).type == T::Bang &&
        peek(4).type == T::Ident && sheets_.sheet_id(b.text) == sheet && sheet >= 0)
      return 4;
    return b.type == T::Ident || (b.type == T::Number && syntax_ == Syntax::A1) ? 2 : 0;
  }

  bool try_a1(int sheet, bool explicit_sheet, bool sheet_alone, Node& out) {
    const Token& a = peek();
    if (a.type != T::Ident) return false;
    Part pa;
    if (!a1_part(a.text, pa)) return false;
    const size_t end = second_end(sheet, sheet_alone);
    bool range = end != 0;
    Part pb;
    if (range && !a1_part(peek(end).text, pb)) range = false;
    if (range && (pa.has_col != pb.has_col || pa.has_row != pb.has_row)) range = false;
    if (!range && !(pa.has_col && pa.has_row)) return false;  // "A" or "$5" alone is no reference
    if (!in_bounds(pa) || (range && !in_bounds(pb))) return false;
    make_ref(out, sheet, explicit_sheet);
    a1_ref(out.ref, pa, pb, range);
    pos_ += range ? end + 1 : 1;
    return true;
  }

  // Fills a fresh reference with the parts of "A1" (pa) or of "A1:B2", "A:B", "1:2" (pa, pb).
  static void a1_ref(Ref& r, const Part& pa, Part pb, bool range) {
    if (!range) pb = pa;
    r.is_range = range;
    r.whole_columns = !pa.has_row;
    r.whole_rows = !pa.has_col;
    r.area.first_row = pa.has_row ? int32_t(pa.row) : 0;
    r.area.last_row = pb.has_row ? int32_t(pb.row) : kMaxRow;
    r.area.first_column = pa.has_col ? int32_t(pa.col) : 0;
    r.area.last_column = pb.has_col ? int32_t(pb.col) : kMaxColumn;
    r.abs_first_row = pa.has_row ? pa.abs_row : true;
    r.abs_last_row = pb.has_row ? pb.abs_row : true;
    r.abs_first_column = pa.has_col ? pa.abs_col : true;
    r.abs_last_column = pb.has_col ? pb.abs_col : true;
    normalise(r);
  }

  struct RPart {
    bool has_row = false, has_col = false;
    bool abs_row = false, abs_col = false;
    int64_t row = 0, col = 0;  // absolute index, or offset when relative
  };

  // Digits of any length read up to kBeyondSheet, which lies outside the sheet from every cell.
  static constexpr int64_t kBeyondSheet = int64_t(1) << 40;
  static void r1c1_digits(std::string_view s, size_t& i, int64_t& v) {
    for (; i < s.size() && is_digit(s[i]); ++i) v = std::min(v * 10 + (s[i] - '0'), kBeyondSheet);
  }

  static bool r1c1_number(std::string_view s, size_t& i, bool& absolute, int64_t& v) {
    v = 0;
    absolute = false;
    if (i < s.size() && s[i] == '[') {
      size_t j = i + 1;
      bool neg = false;
      if (j < s.size() && (s[j] == '-' || s[j] == '+')) neg = s[j] == '-', ++j;
      size_t d0 = j;
      r1c1_digits(s, j, v);
      if (j == d0 || j >= s.size() || s[j] != ']') return false;
      if (neg) v = -v;
      i = j + 1;
      return true;
    }
    size_t d0 = i;
    r1c1_digits(s, i, v);
    if (i > d0) {
      if (v == 0) return false;
      absolute = true;
      v -= 1;
    }
    return true;
  }

  static bool r1c1_part(std::string_view s, RPart& p) {
    size_t i = 0;
    if (i < s.size() && ascii_upper(s[i]) == 'R') {
      ++i;
      p.has_row = true;
      if (!r1c1_number(s, i, p.abs_row, p.row)) return false;
    }
    if (i < s.size() && ascii_upper(s[i]) == 'C') {
      ++i;
      p.has_col = true;
      if (!r1c1_number(s, i, p.abs_col, p.col)) return false;
    }
    return i == s.size() && (p.has_row || p.has_col);
  }

  // Whether a name reads as an R1C1 reference, a row or column 0 included ("R0C1").
  static bool r1c1_shaped(std::string_view s) {
    size_t i = 0;
    const auto number = [&] {
      if (i < s.size() && s[i] == '[') {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '-' || s[j] == '+')) ++j;
        const size_t d0 = j;
        while (j < s.size() && is_digit(s[j])) ++j;
        if (j == d0 || j >= s.size() || s[j] != ']') return false;
        i = j + 1;
      } else {
        while (i < s.size() && is_digit(s[i])) ++i;
      }
      return true;
    };
    bool any = false;
    for (const char part : {'R', 'C'})
      if (i < s.size() && ascii_upper(s[i]) == part) {
        ++i;
        any = true;
        if (!number()) return false;
      }
    return any && i == s.size();
  }

  int32_t resolve(bool absolute, int64_t v, int32_t host, int32_t max, std::string_view text) {
    int64_t r = absolute ? v : host + v;
    if (r < 0 || r > max) fail(std::string(text) + " refers outside the sheet");
    return int32_t(r);
  }

  bool try_r1c1(int sheet, bool explicit_sheet, bool sheet_alone, Node& out) {
    const Token& a = peek();
    if (a.type != T::Ident) return false;
    RPart pa;
    if (!r1c1_part(a.text, pa)) {
      // Rows and columns count from 1: what reads as a reference and is none is no name either.
      if (r1c1_shaped(a.text)) fail(std::string(a.text) + " is not a reference: rows and columns count from 1");
      return false;
    }
    const size_t end = second_end(sheet, sheet_alone);
    bool range = end != 0 && peek(end).type == T::Ident;
    RPart pb;
    if (range && (!r1c1_part(peek(end).text, pb) || pb.has_row != pa.has_row || pb.has_col != pa.has_col)) range = false;
    make_ref(out, sheet, explicit_sheet);
    Ref& r = out.ref;
    std::string_view text_b = range ? peek(end).text : a.text;
    if (!range) pb = pa;
    r.is_range = range;
    r.whole_rows = !pa.has_col;
    r.whole_columns = !pa.has_row;
    const CellPos h = host_.cell;
    if (pa.has_row) {
      r.area.first_row = resolve(pa.abs_row, pa.row, h.row, kMaxRow, a.text);
      r.area.last_row = resolve(pb.abs_row, pb.row, h.row, kMaxRow, text_b);
      r.abs_first_row = pa.abs_row;
      r.abs_last_row = pb.abs_row;
    } else {
      r.area.first_row = 0, r.area.last_row = kMaxRow;
      r.abs_first_row = r.abs_last_row = true;
    }
    if (pa.has_col) {
      r.area.first_column = resolve(pa.abs_col, pa.col, h.column, kMaxColumn, a.text);
      r.area.last_column = resolve(pb.abs_col, pb.col, h.column, kMaxColumn, text_b);
      r.abs_first_column = pa.abs_col;
      r.abs_last_column = pb.abs_col;
    } else {
      r.area.first_column = 0, r.area.last_column = kMaxColumn;
      r.abs_first_column = r.abs_last_column = true;
    }
    normalise(r);
    pos_ += range ? end + 1 : 1;
    return true;
  }

  std::string_view src_;
  Syntax syntax_;
  const SheetNames& sheets_;
  Host host_;
  TokenList tokens_;
  std::forward_list<std::string> unquoted_;  // texts of quoted tokens with doubled quotes (stable places)
  size_t pos_ = 0;
  int nesting_ = 0;
  bool bare_union_ = false;
  bool volatile_ = false;
  bool subtotal_ = false;
  bool unknown_ = false;  // a function the engine does not have is called, or a linked object's item named
  std::vector<Spacing> spaces_;
};

// Reads a formula of cell references, numbers, operators, parentheses and calls against a tree:
// whether parse_formula would build of it, node by node in post-order, that tree moved by an offset
// (by the fields same_when_moved compares), told without building a tree. It gives up (false) on
// spaces, names, sheets, texts, omitted arguments and any other kind of operand, on volatile
// functions, and on whatever parse_formula would refuse: those are parse_formula's.
class ShapeReader {
 public:
  ShapeReader(std::string_view text, int sheet_id, int32_t row_offset, int32_t column_offset)
      : s_(text), sheet_id_(sheet_id), dr_(row_offset), dc_(column_offset) {}

  bool matches(const Node& base) {
    if (base.height > kMaxNodes || !flatten(base)) return false;
    while (i_ < s_.size() && s_[i_] == ' ') ++i_;
    if (i_ < s_.size() && s_[i_] == '=') ++i_;
    return expression() && i_ == s_.size() && at_ == count_;
  }

 private:
  static constexpr size_t kMaxNodes = 32;
  static constexpr int kMaxLevels = 16;

  // The nodes of the tree in post-order; false when there are more than kMaxNodes.
  bool flatten(const Node& n) {
    for (const Node& c : n.children)
      if (!flatten(c)) return false;
    if (count_ == kMaxNodes) return false;
    nodes_[count_++] = &n;
    return true;
  }

  // The grammar of Parser, for the operands above: expression, operators, prefix, primary.
  bool expression() {
    if (++levels_ > kMaxLevels) return false;
    const bool ok = operators(1);
    --levels_;
    return ok;
  }

  bool operators(int min_level) {
    if (!prefix()) return false;
    for (;;) {
      const size_t n = i_ < s_.size() ? Parser::op_length(s_, i_) : 0;
      Op op = Op::Add;
      const int level = n ? Parser::binary_level(s_.substr(i_, n), op) : 0;
      if (level == 0 || level < min_level) return true;
      i_ += n;
      if (!operators(level + 1) || !next(NodeKind::Binary, op, 2)) return false;
    }
  }

  bool prefix() {
    if (i_ < s_.size() && (s_[i_] == '-' || s_[i_] == '+')) {
      const Op op = s_[i_++] == '-' ? Op::Sub : Op::Add;
      if (++levels_ > kMaxLevels) return false;
      const bool ok = prefix();
      --levels_;
      return ok && next(NodeKind::Unary, op, 1);
    }
    if (!primary()) return false;
    while (i_ < s_.size() && s_[i_] == '%') {
      ++i_;
      if (!next(NodeKind::Percent, Op::Add, 1)) return false;
    }
    return true;
  }

  bool primary() {
    if (i_ >= s_.size()) return false;
    if (s_[i_] == '(') {
      ++i_;
      if (!expression() || i_ >= s_.size() || s_[i_] != ')') return false;
      ++i_;
      return next(NodeKind::Paren, Op::Add, 1);
    }
    if (Parser::starts_number(s_, i_)) {
      const size_t end = Parser::number_end(s_, i_);
      if (end < s_.size() && (is_ident_char(s_[end]) || s_[end] == ':')) return false;  // "2:5", "1A"
      const double v = Parser::number_of(s_.substr(i_, end - i_));
      if (!std::isfinite(v)) return false;
      i_ = end;
      return next(NodeKind::Number, Op::Add, 0, v);
    }
    if (!is_ident_start(s_[i_])) return false;
    const size_t start = i_;
    Parser::Part pa, pb;
    const bool is_cell = cell(pa);
    if (!is_cell)
      while (i_ < s_.size() && is_ident_char(s_[i_])) ++i_;
    if (i_ < s_.size() && s_[i_] == '(') return call(s_.substr(start, i_ - start));
    if (!is_cell || (i_ < s_.size() && s_[i_] == '!')) return false;  // a name, a sheet
    const bool range = i_ < s_.size() && s_[i_] == ':';
    if (range && (++i_, !cell(pb))) return false;
    const Node* b = next(NodeKind::Ref, Op::Add, 0);
    if (!b) return false;
    Ref r;
    r.sheet_id = sheet_id_;
    Parser::a1_ref(r, pa, pb, range);
    return same_ref_when_moved(b->ref, r, dr_, dc_);
  }

  // A word that is one cell of the sheet ("B7", "$C$3"): its A1 parts, and nothing of the word after
  // them. i_ moves past the parts only when they are the whole word.
  bool cell(Parser::Part& p) {
    if (i_ >= s_.size() || !is_ident_start(s_[i_])) return false;
    const size_t end = Parser::a1_prefix(s_, i_, p);
    if (end == std::string_view::npos || (end < s_.size() && is_ident_char(s_[end]))) return false;
    i_ = end;
    return p.has_col && p.has_row && Parser::in_bounds(p);
  }

  // A call of a function (s_[i_] is its '('), with an argument in each place ("IF(A1,,2)" is left).
  bool call(std::string_view name) {
    ++i_;
    uint8_t args = 0;
    if (i_ < s_.size() && s_[i_] == ')') {
      ++i_;
    } else {
      for (;;) {
        if (i_ < s_.size() && (s_[i_] == ',' || s_[i_] == ')')) return false;
        if (!expression() || ++args == kMaxNodes) return false;
        if (i_ < s_.size() && s_[i_] == ',') {
          ++i_;
          continue;
        }
        if (i_ < s_.size() && s_[i_] == ')') {
          ++i_;
          break;
        }
        return false;
      }
    }
    std::string text = ascii_upper(name);
    const FunctionDef* fn = find_function(text);
    if (!fn) text = std::string(name);
    return !(fn && fn->is_volatile) && next(NodeKind::Function, Op::Add, args, 0, text, fn);
  }

  // The node of the tree that the parser would build next, made of the last `children` ones, if
  // it is the one the parser builds: the node, else null.
  const Node* next(NodeKind kind, Op op, uint8_t children, double number = 0, std::string_view text = {},
                   const FunctionDef* fn = nullptr) {
    if (at_ == count_) return nullptr;
    uint16_t height = 0;
    for (uint8_t k = 0; k < children; ++k) height = std::max(height, heights_[--depth_]);
    heights_[depth_++] = ++height;
    const Node& b = *nodes_[at_++];
    const bool same = b.kind == kind && b.op == op && b.children.size() == children && b.height == height && b.space == 0 &&
                      !b.boolean && b.error == ErrorValue::NA && b.name_sheet_id == -1 && b.fn == fn &&
                      std::memcmp(&b.number, &number, sizeof number) == 0 && b.text == text && b.array.empty();
    return same ? &b : nullptr;
  }

  std::string_view s_;
  int sheet_id_;
  int32_t dr_, dc_;
  size_t i_ = 0;
  int levels_ = 0;
  const Node* nodes_[kMaxNodes];
  size_t count_ = 0, at_ = 0;    // the tree's nodes, and those read
  uint16_t heights_[kMaxNodes];  // the heights of the subtrees read and not yet taken
  size_t depth_ = 0;
};

// --- printing --------------------------------------------------------------------------------

std::string number_literal(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15G", v);
  if (std::strtod(buf, nullptr) != v) std::snprintf(buf, sizeof buf, "%.17G", v);
  return buf;
}

std::string string_literal(const std::string& s) {
  std::string r = "\"";
  for (char c : s) {
    if (c == '"') r += '"';
    r += c;
  }
  return r + "\"";
}

std::string scalar_literal(const Scalar& v) {
  switch (v.type) {
  case Scalar::Type::Number: return number_literal(v.number);
  case Scalar::Type::String: return string_literal(v.text);
  case Scalar::Type::Bool: return v.boolean ? "TRUE" : "FALSE";
  case Scalar::Type::Error: return error_text(v.error);
  case Scalar::Type::Empty: return "";
  }
  return "";
}

const char* op_text(Op op) {
  switch (op) {
  case Op::Add: return "+";
  case Op::Sub: return "-";
  case Op::Mul: return "*";
  case Op::Div: return "/";
  case Op::Pow: return "^";
  case Op::Concat: return "&";
  case Op::Eq: return "=";
  case Op::Ne: return "<>";
  case Op::Lt: return "<";
  case Op::Le: return "<=";
  case Op::Gt: return ">";
  case Op::Ge: return ">=";
  case Op::Intersect: return " ";
  case Op::Union: return ",";
  }
  return "?";
}

class Printer {
 public:
  Printer(Syntax syntax, const SheetNames& sheets, const Host& host, bool file_form,
          const std::vector<Spacing>* spaces = nullptr)
      : syntax_(syntax), sheets_(sheets), host_(host), file_form_(file_form), spaces_(spaces) {}

  // A function's name; the prefixes of a later function the engine does not know keep the form
  // files give them ("_xlfn.XLOOKUP"), which the name's upper-casing changed.
  static void function_name(const Node& n, std::string& out) {
    std::string_view name = n.text;
    for (bool more = !n.fn; more;) {
      more = false;
      for (std::string_view p : {std::string_view("_XLFN."), std::string_view("_XLWS.")}) {
        if (name.size() > p.size() && name.compare(0, p.size(), p) == 0) {
          out += ascii_lower(p);
          name.remove_prefix(p.size());
          more = true;
        }
      }
    }
    out += name;
  }

  // A node's text between the spaces written before and after it.
  void node(const Node& n, std::string& out) const {
    const Spacing* sp = spacing(n);
    if (sp) out += sp->before;
    body(n, out);
    if (sp) out += sp->after;
  }

 private:
  const Spacing* spacing(const Node& n) const {
    return n.space && spaces_ && n.space <= spaces_->size() ? &(*spaces_)[n.space - 1] : nullptr;
  }

  void body(const Node& n, std::string& out) const {
    switch (n.kind) {
    case NodeKind::Number: out += number_literal(n.number); break;
    case NodeKind::String: out += string_literal(n.text); break;
    case NodeKind::Bool: out += n.boolean ? "TRUE" : "FALSE"; break;
    case NodeKind::Error: out += error_text(n.error); break;
    case NodeKind::Missing: break;
    case NodeKind::Unread: out += n.text; break;
    case NodeKind::Ref: ref(n.ref, out); break;
    case NodeKind::Name:
      if (n.name_sheet_id != -1) out += sheet_prefix(n.name_sheet_id);
      out += n.text;
      break;
    case NodeKind::Function:
      if (file_form_ && n.fn && n.fn->prefixed) out += "_xlfn.";
      function_name(n, out);
      out += '(';
      if (n.children.empty())
        if (const Spacing* sp = spacing(n)) out += sp->inside;
      for (size_t i = 0; i < n.children.size(); ++i) {
        if (i) out += ',';
        node(n.children[i], out);
      }
      out += ')';
      break;
    case NodeKind::Unary:
      out += n.op == Op::Sub ? "-" : "+";
      node(n.children[0], out);
      break;
    case NodeKind::Percent:
      node(n.children[0], out);
      out += '%';
      break;
    case NodeKind::Binary: {
      node(n.children[0], out);
      const Spacing* left = spacing(n.children[0]);
      if (!(n.op == Op::Intersect && left && !left->after.empty())) out += op_text(n.op);
      node(n.children[1], out);
      break;
    }
    case NodeKind::Paren:
      out += '(';
      node(n.children[0], out);
      out += ')';
      break;
    case NodeKind::Array:
      out += '{';
      for (size_t r = 0; r < n.array.size(); ++r) {
        if (r) out += ';';
        for (size_t c = 0; c < n.array[r].size(); ++c) {
          if (c) out += ',';
          out += scalar_literal(n.array[r][c]);
        }
      }
      out += '}';
      break;
    }
  }

  void ref(const Ref& r, std::string& out) const {
    if (r.sheet_deleted) {
      out += "#REF!";
    } else if (r.last_sheet_id >= 0) {
      out += span_prefix(r);
    } else if (r.explicit_sheet || r.sheet_id != host_.sheet_id) {
      out += sheet_prefix(r.sheet_id);
    }
    if (r.deleted) {
      out += "#REF!";
      return;
    }
    const Area& a = r.area;
    if (syntax_ == Syntax::A1) {
      auto col = [](bool abs, int32_t c) { return (abs ? "$" : "") + column_name(c); };
      auto row = [](bool abs, int32_t rr) { return (abs ? "$" : "") + std::to_string(int64_t(rr) + 1); };
      if (r.whole_columns) {
        out += col(r.abs_first_column, a.first_column) + ":" + col(r.abs_last_column, a.last_column);
      } else if (r.whole_rows) {
        out += row(r.abs_first_row, a.first_row) + ":" + row(r.abs_last_row, a.last_row);
      } else {
        out += col(r.abs_first_column, a.first_column) + row(r.abs_first_row, a.first_row);
        if (r.is_range || !a.is_single_cell())
          out += ":" + col(r.abs_last_column, a.last_column) + row(r.abs_last_row, a.last_row);
      }
      return;
    }
    auto part = [](char letter, bool abs, int32_t v, int32_t host) {
      std::string s(1, letter);
      if (abs)
        s += std::to_string(int64_t(v) + 1);
      else if (v != host)
        s += "[" + std::to_string(int64_t(v) - host) + "]";
      return s;
    };
    const CellPos h = host_.cell;
    if (r.whole_columns) {
      std::string first = part('C', r.abs_first_column, a.first_column, h.column);
      std::string last = part('C', r.abs_last_column, a.last_column, h.column);
      out += first;
      if (first != last) out += ":" + last;
    } else if (r.whole_rows) {
      std::string first = part('R', r.abs_first_row, a.first_row, h.row);
      std::string last = part('R', r.abs_last_row, a.last_row, h.row);
      out += first;
      if (first != last) out += ":" + last;
    } else {
      std::string first = part('R', r.abs_first_row, a.first_row, h.row) +
                          part('C', r.abs_first_column, a.first_column, h.column);
      out += first;
      if (r.is_range || !a.is_single_cell())
        out += ":" + part('R', r.abs_last_row, a.last_row, h.row) + part('C', r.abs_last_column, a.last_column, h.column);
    }
  }

  // "Sheet1:Sheet3!", quoted whole where either name has to be, as the format writes it: "'My 1:My 3'!";
  // or each name quoted alone where it has to be, when it was written so ("Sheet1:'My 3'!").
  std::string span_prefix(const Ref& r) const {
    const std::string a = sheets_.sheet_name(r.sheet_id), b = sheets_.sheet_name(r.last_sheet_id);
    const std::string qa = quote_sheet_name(a), qb = quote_sheet_name(b);
    if ((qa == a && qb == b) || r.ends_quoted) return qa + ":" + qb + "!";
    std::string quoted = "'";
    for (char c : a + ":" + b) {
      if (c == '\'') quoted += '\'';
      quoted += c;
    }
    return quoted + "'!";
  }

  // "Sheet1!", "'My sheet'!", and for a linked workbook's sheet "[1]Sheet1!" or "'[1]My sheet'!"
  // ("[1]!" for the workbook itself).
  std::string sheet_prefix(int id) const {
    if (id >= -1) return quote_sheet_name(sheets_.sheet_name(id)) + "!";
    std::string sheet;
    const size_t place = sheets_.external_place(id, &sheet);
    if (place == 0) return "#REF!";
    const std::string book = "[" + std::to_string(place) + "]";
    if (sheet.empty()) return book + "!";
    const std::string quoted = quote_sheet_name(sheet);
    return (quoted[0] == '\'' ? "'" + book + quoted.substr(1) : book + quoted) + "!";
  }

  Syntax syntax_;
  const SheetNames& sheets_;
  Host host_;
  bool file_form_;
  const std::vector<Spacing>* spaces_;
};

bool looks_like_reference(const std::string& name) {
  CellPos p;
  if (try_parse_cell_name(name, p)) return true;
  std::string u = ascii_upper(name);
  if (u == "TRUE" || u == "FALSE") return true;
  // R1C1 shapes: R, C, RC, R12, C3, R1C1
  size_t i = 0;
  if (i < u.size() && u[i] == 'R') {
    ++i;
    while (i < u.size() && is_digit(u[i])) ++i;
  }
  if (i < u.size() && u[i] == 'C') {
    ++i;
    while (i < u.size() && is_digit(u[i])) ++i;
  }
  return i == u.size() && i > 0;
}

}  // namespace

std::string quote_sheet_name(const std::string& name) {
  bool plain = !name.empty() && !is_digit(name[0]) && name[0] != '.' && !looks_like_reference(name);
  for (char c : name)
    if (!(is_letter(c) || is_digit(c) || c == '_' || c == '.')) plain = false;
  if (plain) return name;
  std::string r = "'";
  for (char c : name) {
    if (c == '\'') r += '\'';
    r += c;
  }
  return r + "'";
}

Formula parse_formula(std::string_view text, Syntax syntax, const SheetNames& sheets, const Host& host,
                      bool bare_union) {
  return Parser(text, syntax, sheets, host, bare_union).run();
}

Formula unread_formula(std::string_view text) {
  Formula f;
  f.root.kind = NodeKind::Unread;
  f.root.text = text.substr(!text.empty() && text[0] == '=' ? 1 : 0);
  f.calls_unknown = true;
  return f;
}

bool parses_as_moved(std::string_view text, Syntax syntax, const Host& host, const Formula& base, CellPos origin) {
  if (syntax != Syntax::A1 || base.is_volatile) return false;
  return ShapeReader(text, host.sheet_id, host.cell.row - origin.row, host.cell.column - origin.column)
    .matches(base.root);
}

std::string print_node(const Node& n, Syntax syntax, const SheetNames& sheets, const Host& host, bool file_form) {
  std::string out;
  Printer(syntax, sheets, host, file_form).node(n, out);
  return out;
}

std::string print_body(const Formula& f, Syntax syntax, const SheetNames& sheets, const Host& host, bool file_form) {
  std::string out;
  Printer(syntax, sheets, host, file_form, &f.spaces).node(f.root, out);
  return out;
}

std::string print_formula(const Formula& f, Syntax syntax, const SheetNames& sheets, const Host& host, bool file_form) {
  return "=" + print_body(f, syntax, sheets, host, file_form);
}

}  // namespace engine::formula
