#include "engine/number_format.h"
#include "engine/ascii.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/unicode.h"

namespace engine {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool istarts(std::string_view s, size_t at, std::string_view prefix) {
  return s.size() - at >= prefix.size() && ascii_equal_ignoring_case(s.substr(at, prefix.size()), prefix);
}

// clang-format off
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
// clang-format on
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

}  // namespace

std::string number_to_text(double v) {
  if (v == 0 || !std::isfinite(v)) return "0";
  // What "%.15G" prints.
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  std::replace(buf, r.ptr, 'e', 'E');
  return std::string(buf, r.ptr);
}

std::string number_to_exact_text(double v) {
  if (v == 0 || !std::isfinite(v)) return "0";
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string out(buf, r.ptr);
  size_t e = out.find('e');
  if (e != std::string::npos) out[e] = 'E';
  return out;
}

char* write_number_digits(double v, char* buf) {
  if (v == 0 || !std::isfinite(v)) {
    *buf = '0';
    return buf + 1;
  }
  const double a = std::fabs(v);
  const bool decimal = a >= 1e-4 && a < 1e15;
  char* const end = decimal ? std::to_chars(buf, buf + kNumberDigitsSize, v, std::chars_format::fixed).ptr
                            : std::to_chars(buf, buf + kNumberDigitsSize, v).ptr;
  if (!decimal) std::replace(buf, end, 'e', 'E');
  return end;
}

std::string number_as_given(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
  return number_to_exact_text(v);
}

double round_decimal(double v, int digits, RoundMode mode) {
  if (!std::isfinite(v) || v == 0) return v;
  if (digits > 300 || digits < -300) return digits > 0 ? v : 0;
  bool negative = v < 0;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));  // d.dddddddddddddde+XX
  char d[16];
  d[0] = buf[0];
  std::memcpy(d + 1, buf + 2, 14);
  d[15] = 0;
  int exp10 = std::atoi(buf + 17);
  // value = 0.d * 10^(exp10 + 1); keep the first k digits.
  int k = exp10 + 1 + digits;
  if (k >= 15) {  // nothing to round: the 15 digits themselves
    const double r = std::strtod(("0." + std::string(d) + "e" + std::to_string(exp10 + 1)).c_str(), nullptr);
    return negative ? -r : r;
  }
  bool rest_nonzero = false;
  bool up = false;
  if (k < 0) {
    rest_nonzero = true;
    up = mode == RoundMode::Up;
    if (!up) return 0;
    return (negative ? -1 : 1) * std::pow(10.0, -digits);
  }
  for (int i = k; i < 15; ++i) rest_nonzero |= d[i] != '0';
  if (mode == RoundMode::HalfAway)
    up = d[k] >= '5';
  else if (mode == RoundMode::Up)
    up = rest_nonzero;
  std::string kept(d, size_t(k));
  if (up) {
    int i = k - 1;
    for (; i >= 0; --i) {
      if (kept[size_t(i)] == '9') {
        kept[size_t(i)] = '0';
      } else {
        ++kept[size_t(i)];
        break;
      }
    }
    if (i < 0) {
      kept.insert(kept.begin(), '1');
      ++exp10;
    }
  }
  if (kept.empty() || kept.find_first_not_of('0') == std::string::npos) return 0;
  std::string text = "0." + kept + "e" + std::to_string(exp10 + 1);
  double r = std::strtod(text.c_str(), nullptr);
  return negative ? -r : r;
}

namespace {

// The grammar of a format code: sections split by ';' (outside quotes, escapes and brackets), each
// a run of tokens. Brackets hold a colour, a condition, an elapsed unit, a currency and locale
// ("[$€-407]", "[$-409]") or a numeral system; any other bracket is text as written.
enum class Tok {
  Literal,
  Zero,
  Hash,
  Question,
  Point,
  Comma,
  Percent,
  Exp,
  At,
  General,
  Slash,
  Year,
  Month,
  Minute,
  Day,
  Hour,
  Second,
  AmPm,
  ElapsedH,
  ElapsedM,
  ElapsedS,
  FracSec,
};

struct Token {
  Tok kind;
  std::string text;  // literal text; for AmPm the code as written; for Exp its letter
  int count = 1;     // run length of date letters, digits of fractional seconds
  bool exp_plus = false;
};

enum class Compare { None,
                     Less,
                     LessEqual,
                     Equal,
                     Greater,
                     GreaterEqual,
                     NotEqual };

// Where a number section's parts stand in its tokens, found once at its parse.
struct Layout {
  size_t exp = 0;                               // the exponent's token, or the end
  size_t int_end = 0;                           // the end of the integer part: the point, the exponent or the end
  std::vector<size_t> int_ph, frac_ph, exp_ph;  // the placeholders of each part
  bool grouping = false;                        // a comma among the integer placeholders
  int scale = 0;                                // the commas that divide by 1,000 each
  int percent = 0;                              // the percent signs that multiply by 100 each
  bool fraction = false;                        // a fraction, of the slash at `slash`
  size_t slash = 0;
};

struct Section {
  std::vector<Token> tokens;
  Layout layout;  // of a section that is no date
  bool is_date = false;
  bool has_digits = false;  // a placeholder "0", "#" or "?"
  bool has_ampm = false;
  // A condition such as [>=1000].
  Compare compare = Compare::None;
  double condition_value = 0;
  bool has_condition() const { return compare != Compare::None; }
  bool matches(double v) const {
    switch (compare) {
    case Compare::Less: return v < condition_value;
    case Compare::LessEqual: return v <= condition_value;
    case Compare::Equal: return v == condition_value;
    case Compare::Greater: return v > condition_value;
    case Compare::GreaterEqual: return v >= condition_value;
    case Compare::NotEqual: return v != condition_value;
    case Compare::None: break;
    }
    return true;
  }
  // A section whose condition holds for negative numbers only ("[<0]", "[<=-1]", "[=-5]") shows
  // them without their sign, as the negative section of a plain code does.
  bool for_negatives() const {
    return (compare == Compare::Less && condition_value <= 0) || (compare == Compare::LessEqual && condition_value <= 0) ||
           (compare == Compare::Equal && condition_value < 0);
  }
};

std::vector<std::string_view> split_sections(std::string_view f) {
  std::vector<std::string_view> out;
  size_t start = 0;
  bool quoted = false;
  int bracket = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    if (quoted) {
      if (c == '"') quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;
    } else if (c == '[') {
      ++bracket;
    } else if (c == ']') {
      if (bracket) --bracket;
    } else if (c == ';' && !bracket) {
      out.push_back(f.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(f.substr(start));
  return out;
}

bool is_placeholder(Tok k) { return k == Tok::Zero || k == Tok::Hash || k == Tok::Question; }

void add_literal(std::vector<Token>& t, std::string text) {
  if (!t.empty() && t.back().kind == Tok::Literal)
    t.back().text += text;
  else
    t.push_back({Tok::Literal, std::move(text)});
}

bool is_colour(std::string_view in) {
  static const char* const kColours[] = {"black", "blue", "cyan", "green", "magenta", "red", "white", "yellow"};
  for (const char* c : kColours)
    if (ascii_equal_ignoring_case(in, c)) return true;
  return in.size() > 5 && istarts(in, 0, "color") && in.find_first_not_of("0123456789", 5) == std::string_view::npos;
}

// A condition's operator and number ("<=-1.5"); false when the bracket holds no condition.
bool read_condition(std::string_view in, Section& s) {
  size_t k = 0;
  Compare op = Compare::None;
  if (in.substr(0, 2) == "<=")
    op = Compare::LessEqual, k = 2;
  else if (in.substr(0, 2) == ">=")
    op = Compare::GreaterEqual, k = 2;
  else if (in.substr(0, 2) == "<>")
    op = Compare::NotEqual, k = 2;
  else if (!in.empty() && in[0] == '<')
    op = Compare::Less, k = 1;
  else if (!in.empty() && in[0] == '>')
    op = Compare::Greater, k = 1;
  else if (!in.empty() && in[0] == '=')
    op = Compare::Equal, k = 1;
  if (op == Compare::None) return false;
  std::string number(in.substr(k));
  char* end = nullptr;
  const double cv = std::strtod(number.c_str(), &end);
  if (end == number.c_str() || !std::isfinite(cv)) return false;
  while (*end == ' ') ++end;
  if (*end) return false;
  s.compare = op;
  s.condition_value = cv;
  return true;
}

// The content of a bracket; `whole` is the bracket as written, text where it is none of the kinds.
void read_bracket(std::string_view in, std::string_view whole, Section& s) {
  std::vector<Token>& t = s.tokens;
  const char unit = in.empty() ? '\0' : ascii_lower(in[0]);
  if ((unit == 'h' || unit == 'm' || unit == 's') &&
      std::all_of(in.begin(), in.end(), [&](char c) { return ascii_lower(c) == unit; })) {
    const Tok k = unit == 'h' ? Tok::ElapsedH : unit == 'm' ? Tok::ElapsedM
                                                            : Tok::ElapsedS;
    t.push_back({k, "", int(in.size())});
    s.is_date = true;
  } else if (!in.empty() && in[0] == '$') {
    // A currency and a locale: the currency's text shows, the locale and calendar change nothing here.
    const size_t dash = in.find('-');
    add_literal(t, std::string(in.substr(1, dash == std::string_view::npos ? in.npos : dash - 1)));
  } else if (read_condition(in, s) || is_colour(in) || istarts(in, 0, "dbnum") || istarts(in, 0, "natnum")) {
    // A colour or a numeral system shows nothing.
  } else {
    add_literal(t, std::string(whole));
  }
}

// Minutes or months: "m" right after an hour, before or after a second is minutes; the rest months.
void mark_minutes(std::vector<Token>& t) {
  auto neighbour = [&](size_t i, int step) -> Tok {
    for (size_t j = i + size_t(step); j < t.size(); j += size_t(step))
      if (t[j].kind != Tok::Literal) return t[j].kind;
    return Tok::Literal;
  };
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].kind != Tok::Month || t[i].count > 2) continue;
    const Tok before = neighbour(i, -1), after = neighbour(i, 1);
    if (before == Tok::Hour || before == Tok::ElapsedH || after == Tok::Second || after == Tok::ElapsedS ||
        ((before == Tok::Second || before == Tok::ElapsedS) && after != Tok::Day && after != Tok::Year))
      t[i].kind = Tok::Minute;
  }
}

// In a date: ".0" after seconds is a fraction of a second; points, commas and slashes are text.
void merge_date_tokens(std::vector<Token>& t) {
  std::vector<Token> merged;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].kind == Tok::Point && i + 1 < t.size() && t[i + 1].kind == Tok::Zero) {
      int n = 0;
      size_t j = i + 1;
      while (j < t.size() && t[j].kind == Tok::Zero) ++n, ++j;
      merged.push_back({Tok::FracSec, "", n > 3 ? 3 : n});
      i = j - 1;
    } else if (t[i].kind == Tok::Point || t[i].kind == Tok::Comma || t[i].kind == Tok::Slash) {
      add_literal(merged, t[i].kind == Tok::Point ? "." : t[i].kind == Tok::Comma ? ","
                                                                                  : "/");
    } else {
      merged.push_back(t[i]);
    }
  }
  t.swap(merged);
}

// The placeholders of each part of a number section, by the point and the exponent.
void find_parts(const std::vector<Token>& t, Layout& l) {
  size_t point = t.size();
  l.exp = t.size();
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].kind == Tok::Point && point == t.size() && l.exp == t.size()) point = i;
    if (t[i].kind == Tok::Exp && l.exp == t.size()) l.exp = i;
  }
  l.int_end = std::min(point, l.exp);
  l.int_ph.clear(), l.frac_ph.clear(), l.exp_ph.clear();
  for (size_t i = 0; i < t.size(); ++i) {
    if (!is_placeholder(t[i].kind)) continue;
    (i < l.int_end ? l.int_ph : i < l.exp ? l.frac_ph
                                          : l.exp_ph)
      .push_back(i);
  }
}

// A number section's commas taken out of its tokens: before the first placeholder a comma is text;
// among the integer placeholders it groups thousands; a run of them right after a placeholder and
// before none scales by 1,000 each; any other shows nothing. Then the parts and the fraction found.
void lay_out_number(Section& s) {
  std::vector<Token>& t = s.tokens;
  Layout& l = s.layout;
  find_parts(t, l);
  const size_t first_ph = !l.int_ph.empty() ? l.int_ph.front() : !l.frac_ph.empty() ? l.frac_ph.front()
                                                                                    : t.size();
  std::vector<Token> kept;
  for (size_t i = 0; i < t.size(); ++i) {
    l.percent += t[i].kind == Tok::Percent;
    if (t[i].kind != Tok::Comma || i >= l.exp) {
      if (t[i].kind == Tok::Literal)
        add_literal(kept, t[i].text);
      else if (t[i].kind != Tok::Comma)
        kept.push_back(t[i]);
      continue;
    }
    if (i < first_ph) {
      add_literal(kept, ",");
      continue;
    }
    // A run of commas at once, in one step however long it is.
    size_t run_end = i;
    while (run_end < t.size() && t[run_end].kind == Tok::Comma) ++run_end;
    const bool after_digit = i > 0 && is_placeholder(t[i - 1].kind);
    const bool before_digit = run_end < t.size() && is_placeholder(t[run_end].kind);
    if (i < l.int_end && !l.int_ph.empty() && l.int_ph.back() > i)
      l.grouping = true;
    else if (after_digit && !before_digit)
      l.scale = int(std::min<size_t>(size_t(l.scale) + (run_end - i), 1000));
    i = run_end - 1;
  }
  t.swap(kept);
  find_parts(t, l);
  s.has_digits = !l.int_ph.empty() || !l.frac_ph.empty() || !l.exp_ph.empty();
  // A fraction ("# ?/?", "?/??", "# ?/8"): a slash between placeholders, or before a fixed denominator.
  for (size_t i = 1; i + 1 < t.size() && !l.fraction; ++i) {
    const bool after = is_placeholder(t[i + 1].kind) ||
                       (t[i + 1].kind == Tok::Literal && t[i + 1].text[0] >= '1' && t[i + 1].text[0] <= '9');
    if (t[i].kind == Tok::Slash && is_placeholder(t[i - 1].kind) && after) {
      l.fraction = true;
      l.slash = i;
    }
  }
}

Section parse_section(std::string_view f) {
  Section s;
  std::vector<Token>& t = s.tokens;
  bool digits = false;  // a placeholder or a point so far: "e+" is an exponent
  for (size_t i = 0; i < f.size();) {
    char c = f[i];
    char lc = ascii_lower(c);
    if (c == '"') {
      size_t j = f.find('"', i + 1);
      if (j == std::string_view::npos) j = f.size();
      add_literal(t, std::string(f.substr(i + 1, j - i - 1)));
      i = j + 1;
    } else if (c == '\\') {
      if (i + 1 < f.size()) add_literal(t, std::string(1, f[i + 1]));
      i += 2;
    } else if (c == '_') {
      add_literal(t, " ");
      i += 2;
    } else if (c == '*') {
      i += 2;
    } else if (c == '[') {
      size_t j = f.find(']', i);
      if (j == std::string_view::npos) {
        add_literal(t, std::string(f.substr(i)));
        break;
      }
      read_bracket(f.substr(i + 1, j - i - 1), f.substr(i, j - i + 1), s);
      i = j + 1;
    } else if (istarts(f, i, "general")) {
      t.push_back({Tok::General, ""});
      i += 7;
    } else if (istarts(f, i, "am/pm")) {
      t.push_back({Tok::AmPm, std::string(f.substr(i, 5))});
      s.is_date = s.has_ampm = true;
      i += 5;
    } else if (istarts(f, i, "a/p")) {
      t.push_back({Tok::AmPm, std::string(f.substr(i, 3))});
      s.is_date = s.has_ampm = true;
      i += 3;
    } else if (c == '0' || c == '#' || c == '?' || c == '.' || c == ',' || c == '%' || c == '@' || c == '/') {
      static const std::pair<char, Tok> kSigns[] = {{'0', Tok::Zero}, {'#', Tok::Hash}, {'?', Tok::Question}, {'.', Tok::Point}, {',', Tok::Comma}, {'%', Tok::Percent}, {'@', Tok::At}, {'/', Tok::Slash}};
      for (const auto& [sign, kind] : kSigns)
        if (sign == c) t.push_back({kind, ""});
      digits |= is_placeholder(t.back().kind) || c == '.';
      ++i;
    } else if (lc == 'e' && digits && i + 1 < f.size() && (f[i + 1] == '+' || f[i + 1] == '-')) {
      Token e{Tok::Exp, std::string(1, c)};
      e.exp_plus = f[i + 1] == '+';
      t.push_back(e);
      i += 2;
    } else if (lc == 'y' || lc == 'e' || lc == 'm' || lc == 'd' || lc == 'h' || lc == 's') {
      size_t j = i;
      while (j < f.size() && ascii_lower(f[j]) == lc) ++j;
      Tok k = lc == 'y' || lc == 'e' ? Tok::Year : lc == 'm' ? Tok::Month
                                                 : lc == 'd' ? Tok::Day
                                                 : lc == 'h' ? Tok::Hour
                                                             : Tok::Second;
      // "e" is the year of the era, which is the year's number in the Gregorian calendar.
      t.push_back({k, "", lc == 'e' ? 4 : int(j - i)});
      s.is_date = true;
      i = j;
    } else {
      add_literal(t, std::string(1, c));
      ++i;
    }
  }
  if (s.is_date) {
    mark_minutes(t);
    merge_date_tokens(t);
  } else {
    lay_out_number(s);
  }
  return s;
}

std::string two(int v) {
  if (v >= 0 && v < 100) return {char('0' + v / 10), char('0' + v % 10)};
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

// A count of whole units, padded with zeros to `width` digits.
std::string count_text(double units, int width) {
  std::string n = std::to_string(int64_t(std::floor(units)));
  if (int(n.size()) < width) n.insert(0, size_t(width) - n.size(), '0');
  return n;
}

bool render_date(double v, const Section& s, DateSystem system, std::string& out) {
  if (v < 0 || !std::isfinite(v)) return false;
  int frac_digits = 0;
  for (const Token& t : s.tokens)
    if (t.kind == Tok::FracSec) frac_digits = t.count;
  double unit = std::pow(10.0, frac_digits);  // parts of a second
  // Past 9e15 seconds the parts no longer fit the integers they are shown from.
  if (v * 86400.0 > 9e15) return false;
  double total = std::round(v * 86400.0 * unit);
  double day_units = 86400.0 * unit;
  double day = std::floor(total / day_units);
  double in_day = total - day * day_units;
  int64_t secs = int64_t(in_day / unit);
  int64_t frac = int64_t(in_day - double(secs) * unit);
  int hour = int(secs / 3600), minute = int(secs / 60 % 60), second = int(secs % 60);
  int year = 0, month = 0, dom = 0;
  if (!spreadsheet_date(day, system, year, month, dom)) return false;
  int64_t weekday_serial = int64_t(day) + (system == DateSystem::D1904 ? 1462 : 0);
  int weekday = int((weekday_serial + 6) % 7);
  double elapsed_secs = total / unit;
  // Beside "[h]" (before it or after) an "h" counts the same hours.
  const bool elapsed_hours =
    std::any_of(s.tokens.begin(), s.tokens.end(), [](const Token& t) { return t.kind == Tok::ElapsedH; });
  for (const Token& t : s.tokens) {
    switch (t.kind) {
    case Tok::Literal: out += t.text; break;
    case Tok::Year: {
      if (t.count <= 2)
        out += two(year % 100);
      else
        out += std::to_string(year);
      break;
    }
    case Tok::Month:
      if (t.count == 1)
        out += std::to_string(month);
      else if (t.count == 2)
        out += two(month);
      else if (t.count == 3)
        out += std::string(kMonths[month - 1], 3);
      else if (t.count == 4)
        out += kMonths[month - 1];
      else
        out += kMonths[month - 1][0];
      break;
    case Tok::Day:
      if (t.count == 1)
        out += std::to_string(dom);
      else if (t.count == 2)
        out += two(dom);
      else if (t.count == 3)
        out += std::string(kDays[weekday], 3);
      else
        out += kDays[weekday];
      break;
    case Tok::Hour: {
      if (elapsed_hours) {
        out += count_text(elapsed_secs / 3600, std::min(t.count, 2));
        break;
      }
      int h = hour;
      if (s.has_ampm) h = h % 12 == 0 ? 12 : h % 12;
      out += t.count >= 2 ? two(h) : std::to_string(h);
      break;
    }
    case Tok::Minute: out += t.count >= 2 ? two(minute) : std::to_string(minute); break;
    case Tok::Second: out += t.count >= 2 ? two(second) : std::to_string(second); break;
    case Tok::FracSec: {
      char b[16];
      std::snprintf(b, sizeof b, ".%0*lld", t.count, (long long)frac);
      out += b;
      break;
    }
    case Tok::AmPm: {
      bool pm = hour >= 12;
      if (t.text.size() == 5)
        out += pm ? "PM" : "AM";
      else
        out += pm ? t.text[2] : t.text[0];
      break;
    }
    case Tok::ElapsedH: {
      out += count_text(elapsed_secs / 3600, t.count);
      break;
    }
    case Tok::ElapsedM: {
      out += count_text(elapsed_secs / 60, t.count);
      break;
    }
    case Tok::ElapsedS: {
      out += count_text(elapsed_secs, t.count);
      break;
    }
    default: break;
    }
  }
  return true;
}

// A non-negative number through a number section.
// v / 10^e for an e far outside the doubles' range too (an engineering exponent of many integer
// places), without the power overflowing or vanishing on the way.
double divided_by_power_of_ten(double v, int e) {
  for (; e > 300; e -= 300) v /= 1e300;
  for (; e < -300; e += 300) v *= 1e300;
  return v / std::pow(10.0, e);
}

// A non-negative number with `decimals` places from its 15 significant digits, as a spreadsheet
// shows it: the binary digits past them are noise ("%.0f" of 1.23456789E+25 ends in ...222874112).
std::string fixed_digits(double v, int decimals) {
  std::string out;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.14e", v);  // d.dddddddddddddde+XX
  const std::string mantissa = std::string(1, buf[0]) + std::string(buf + 2, 14);
  const int e = v == 0 ? 0 : std::atoi(buf + 17);  // v is d.ddd... * 10^e
  auto digit = [&](int place) { return place >= 0 && place < 15 && v != 0 ? mantissa[size_t(place)] : '0'; };
  if (e < 0)
    out = "0";
  else
    for (int i = 0; i <= e; ++i) out += digit(i);
  if (decimals > 0) {
    out += '.';
    for (int k = 1; k <= decimals; ++k) out += digit(e + k);
  }
  return out;
}

std::string render_number(double v, const Section& s) {
  const std::vector<Token>& t = s.tokens;
  const Layout& l = s.layout;
  const std::vector<size_t>&int_ph = l.int_ph, &frac_ph = l.frac_ph, &exp_ph = l.exp_ph;
  const size_t exp = l.exp;
  const bool grouping = l.grouping;
  std::vector<std::string> assigned(t.size());
  for (int i = 0; i < l.percent; ++i) v *= 100;
  for (int i = 0; i < l.scale; ++i) v /= 1000;
  // A subnormal number shows as 0 (spreadsheets hold none): its power of ten would overflow when the
  // exponent is taken out.
  if (std::fabs(v) < std::numeric_limits<double>::min()) v = 0;

  int decimals = int(frac_ph.size());
  int exponent = 0;
  if (exp < t.size()) {
    if (v != 0) {
      exponent = int(std::floor(std::log10(v)));
      // The exponent a multiple of the integer placeholders (engineering: "##0.0E+0" by threes), the
      // mantissa below 10 to their power, again once rounding carries into a further digit.
      int int_digits = int_ph.empty() ? 1 : int(int_ph.size());
      if (int_digits > 1) exponent -= ((exponent % int_digits) + int_digits) % int_digits;
      v = divided_by_power_of_ten(v, exponent);
      if (round_decimal(v, decimals) >= std::pow(10.0, int_digits)) {
        exponent += int_digits;
        v = divided_by_power_of_ten(v, int_digits);
      }
    }
  }
  v = round_decimal(v, decimals);
  std::string digits = fixed_digits(v, decimals);
  std::string int_digits = digits.substr(0, digits.find('.'));
  std::string frac_digits = decimals ? digits.substr(digits.find('.') + 1) : "";
  if (int_digits == "0" && exp == t.size()) int_digits.clear();  // a mantissa of zero shows its digit

  if (!int_ph.empty()) {
    if (grouping) {
      // Each place from the right a digit, or past the digits a zero, a space or nothing by its
      // placeholder; between each three places a comma, a space beside a space, nothing beside nothing.
      const size_t n = std::max(int_ph.size(), int_digits.size());
      std::vector<std::string> places(n);
      for (size_t p = 0; p < n; ++p) {
        if (p < int_digits.size()) {
          places[p] = std::string(1, int_digits[int_digits.size() - 1 - p]);
          continue;
        }
        const Tok kind = t[int_ph[int_ph.size() - 1 - p]].kind;
        places[p] = kind == Tok::Zero ? "0" : kind == Tok::Question ? " "
                                                                    : "";
      }
      std::string g;
      for (size_t p = n; p-- > 0;) {
        g += places[p];
        if (p && p % 3 == 0 && !places[p].empty()) g += places[p] == " " ? ' ' : ',';
      }
      assigned[int_ph.front()] = g;
    } else {
      size_t n = int_ph.size();
      for (size_t k = 0; k < n; ++k) {  // k-th placeholder from the right
        size_t idx = int_ph[n - 1 - k];
        std::string& a = assigned[idx];
        if (k < int_digits.size())
          a = std::string(1, int_digits[int_digits.size() - 1 - k]);
        else if (t[idx].kind == Tok::Zero)
          a = "0";
        else if (t[idx].kind == Tok::Question)
          a = " ";
        if (k == n - 1 && int_digits.size() > n) a = int_digits.substr(0, int_digits.size() - n) + a;
      }
    }
  }
  // Decimals: past the last digit that is not zero, a '0' shows a zero, a '?' a space, a '#' nothing.
  size_t keep = frac_ph.size();
  while (keep > 0 && frac_digits[keep - 1] == '0') --keep;
  for (size_t i = 0; i < frac_ph.size(); ++i) {
    const Tok kind = t[frac_ph[i]].kind;
    if (i < keep || kind == Tok::Zero)
      assigned[frac_ph[i]] = std::string(1, frac_digits[i]);
    else if (kind == Tok::Question)
      assigned[frac_ph[i]] = " ";
  }
  if (!exp_ph.empty()) {
    // The exponent's digits from the right, each placeholder past them a zero, a space or nothing.
    std::string e = std::to_string(exponent < 0 ? -exponent : exponent);
    size_t n = exp_ph.size();
    for (size_t k = 0; k < n; ++k) {
      size_t idx = exp_ph[n - 1 - k];
      const Tok kind = t[idx].kind;
      assigned[idx] = k < e.size()            ? std::string(1, e[e.size() - 1 - k])
                      : kind == Tok::Zero     ? "0"
                      : kind == Tok::Question ? " "
                                              : "";
      if (k == n - 1 && e.size() > n) assigned[idx] = e.substr(0, e.size() - n) + assigned[idx];
    }
  }
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    switch (t[i].kind) {
    case Tok::Literal: out += t[i].text; break;
    case Tok::Point:
      // Without integer placeholders the whole digits still show, before the point.
      if (int_ph.empty() && i == l.int_end && exp == t.size()) out += int_digits;
      out += '.';
      break;
    case Tok::Percent: out += '%'; break;
    case Tok::Exp:
      out += t[i].text;
      if (exponent < 0)
        out += '-';
      else if (t[i].exp_plus)
        out += '+';
      break;
    case Tok::General: out += general_text(v); break;
    case Tok::Slash: out += '/'; break;
    default: out += assigned[i]; break;
    }
  }
  return out;
}

// Digits with a comma between each three.
std::string grouped(const std::string& digits) {
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// The fraction a number shows beside its whole part `whole` (0 without one) over a denominator of at
// most max_den, as Excel's export of its fraction codes shows it: the last convergent of the continued
// fraction of the number's 15 significant digits (less the whole part) that fits, not the nearest
// fraction: 0.3 under "?/?" is 1/3 (not 2/7), 0.456 is 1/2 (not 4/9) and under "??/??" 26/57 (not
// 31/68), and 134.431 under "# ???/???" 134 203/471.
void convergent_fraction(double v, double whole, int64_t max_den, int64_t& num, int64_t& den) {
  num = 0, den = 1;
  if (!(v > 0) || v >= 0x1p53) return;  // from 2^53 on a double is whole
  using Wide = unsigned __int128;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.14e", v);  // d.dddddddddddddde+XX: v is p / q
  Wide p = 0, q = 1;
  const char* c = buf;
  for (; *c && *c != 'e'; ++c)
    if (*c != '.') p = p * 10 + Wide(*c - '0');
  int scale = 14 - std::atoi(c + 1);
  if (scale > 36) return;  // below 1E-22: 0 over every denominator within reach
  for (; scale < 0; ++scale) p *= 10;
  for (; scale > 0; --scale) q *= 10;
  const Wide whole_part = Wide(whole) * q;  // whole < 2^53 and q <= 10^14 once whole > 0
  if (p <= whole_part) return;
  p -= whole_part;
  Wide h0 = 0, h1 = 1, k0 = 1, k1 = 0;  // the convergents before the last: h/k
  while (q != 0) {
    const Wide a = p / q, h = a * h1 + h0, k = a * k1 + k0;
    if (k > Wide(max_den)) break;
    h0 = h1, h1 = h, k0 = k1, k1 = k;
    const Wide r = p - a * q;
    p = q, q = r;
  }
  num = int64_t(h1), den = int64_t(k1);
}

// A non-negative number through a fraction section.
std::string render_fraction(double v, const Section& s, size_t slash) {
  const std::vector<Token>& t = s.tokens;
  size_t num_begin = slash;
  while (num_begin > 0 && is_placeholder(t[num_begin - 1].kind)) --num_begin;
  std::vector<size_t> int_ph;
  for (size_t i = 0; i < num_begin; ++i)
    if (is_placeholder(t[i].kind)) int_ph.push_back(i);
  // The denominator: placeholders, or a fixed number ("/8", "/100").
  size_t den_begin = slash + 1, den_end = den_begin;
  int64_t fixed = 0;
  std::string den_rest;  // text after the digits of a fixed denominator
  int den_width = 0;     // placeholders of the denominator, or digits of a fixed one
  if (t[den_begin].kind == Tok::Literal) {
    const std::string& lit = t[den_begin].text;
    size_t k = 0;
    // Digits past 15 stop counting: a longer denominator would overflow and shows no differently.
    constexpr int64_t kMaxDenominator = 1000000000000000;
    while (k < lit.size() && is_digit(lit[k])) fixed = std::min(fixed * 10 + (lit[k++] - '0'), kMaxDenominator);
    den_rest = lit.substr(k);
    den_end = den_begin + 1;
    while (den_rest.empty() && den_end < t.size() && t[den_end].kind == Tok::Zero)
      fixed = std::min(fixed * 10, kMaxDenominator), ++den_end;
    den_width = int(k + (den_end - den_begin - 1));
  } else {
    while (den_end < t.size() && is_placeholder(t[den_end].kind)) ++den_end;
    den_width = int(den_end - den_begin);
  }
  double ip = 0, f = v;
  if (!int_ph.empty()) {
    ip = std::floor(v);
    f = v - ip;
  }
  int64_t num = 0, den = 1;
  // A numerator past 2^53 is a whole number of the denominator's units (no double holds a fraction
  // there) and may not fit an integer: it is shown as the double it is, over the fixed
  // denominator or over 1.
  std::string big_num;
  if (f * double(fixed > 0 ? fixed : 1) >= 0x1p53) {
    char buf[400];  // the largest double has 309 digits
    std::snprintf(buf, sizeof buf, "%.0f", f * double(fixed > 0 ? fixed : 1));
    big_num = buf;
    den = fixed > 0 ? fixed : 1;
    num = 1;  // not zero: the fraction is shown
  } else if (fixed > 0) {
    den = fixed;
    num = std::llround(f * double(den));
  } else {
    int64_t max_den = 1;
    for (int i = 0; i < den_width && max_den < 100000; ++i) max_den *= 10;
    convergent_fraction(v, ip, max_den - 1, num, den);
  }
  if (!int_ph.empty() && num == den && num > 0) {
    ip += 1;
    num = 0;
  }
  // The whole part's digits (none for a zero beside a fraction), each placeholder past them from the
  // right a zero, a space or nothing: "00 ?/?" of 5.5 is "05 1/2".
  std::string int_text;
  if (!int_ph.empty()) {
    char buf[400];  // the largest double has 309 digits
    std::snprintf(buf, sizeof buf, "%.0f", ip);
    const std::string digits = ip > 0 || num == 0 ? buf : "";
    size_t zeros = 0, spaces = 0;
    for (size_t k = digits.size(); k < int_ph.size(); ++k) {
      const Tok kind = t[int_ph[int_ph.size() - 1 - k]].kind;
      zeros += kind == Tok::Zero;
      spaces += kind == Tok::Question;
    }
    const std::string padded = std::string(zeros, '0') + digits;
    int_text = std::string(spaces, ' ') + (s.layout.grouping ? grouped(padded) : padded);
  }
  // A fraction of nothing shows as spaces, unless its numerator holds a "0".
  bool zero_numerator = false;
  for (size_t i = num_begin; i < slash; ++i) zero_numerator |= t[i].kind == Tok::Zero;
  const bool blank_fraction = !int_ph.empty() && num == 0 && !zero_numerator;
  std::string num_text = big_num.empty() ? std::to_string(num) : big_num, den_text = std::to_string(den);
  int num_width = int(slash - num_begin);
  // The numerator's digits from the right, each placeholder past them a zero, a space or nothing.
  for (int k = int(num_text.size()); k < num_width; ++k) {
    const Tok kind = t[slash - 1 - size_t(k)].kind;
    if (kind != Tok::Hash) num_text.insert(0, 1, kind == Tok::Zero ? '0' : ' ');
  }
  if (fixed == 0) {
    // The denominator's digits from the right, each placeholder past them a zero, a space or
    // nothing, and the spaces then after the digits.
    std::string zeros, spaces;
    for (int k = int(den_text.size()); k < den_width; ++k) {
      const Tok kind = t[den_end - 1 - size_t(k)].kind;
      if (kind == Tok::Zero) zeros += '0';
      if (kind == Tok::Question) spaces += ' ';
    }
    den_text = zeros + den_text + spaces;
  }
  if (blank_fraction) {
    // A space for each placeholder but a "#", and for each digit of a fixed denominator.
    auto spaces = [&](size_t from, size_t to) {
      return std::string(size_t(std::count_if(t.begin() + long(from), t.begin() + long(to),
                                              [](const Token& k) { return k.kind != Tok::Hash; })),
                         ' ');
    };
    num_text = spaces(num_begin, slash);
    den_text = fixed > 0 ? std::string(size_t(den_width), ' ') : spaces(den_begin, den_end);
  }
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    if (i == num_begin) {
      out += num_text;
      i = slash - 1;
      continue;
    }
    if (i == slash) {
      out += blank_fraction ? " " : "/";
      continue;
    }
    if (i == den_begin) {
      out += den_text + den_rest;
      i = den_end - 1;
      continue;
    }
    if (is_placeholder(t[i].kind)) {
      if (!int_ph.empty() && i == int_ph.front()) out += int_text;
      continue;
    }
    if (t[i].kind == Tok::Literal)
      out += t[i].text;
    else if (t[i].kind == Tok::Percent)
      out += '%';
  }
  return out;
}

// A format code parsed once: its sections as written, which of them show numbers and which text.
// The number sections are the first for all numbers, or by sign (positive; negative; zero), or by
// their conditions; the text section is the fourth, or the last that holds "@" ("#,##0;@" has one
// number section, so a negative shows its sign through it). A code whose only section is a text
// section ("@") shows numbers as General.
struct Format {
  std::vector<Section> sections;
  size_t numbers = 0;
  size_t text = 0;  // the text section's index
  bool has_text = false;
  bool general = false;  // the code is General alone, or empty
  bool conditional = false;
};

bool has_token(const Section& s, Tok kind) {
  return std::any_of(s.tokens.begin(), s.tokens.end(), [&](const Token& t) { return t.kind == kind; });
}

void parse_format(std::string_view code, Format& f) {
  f.general = code.empty() || ascii_equal_ignoring_case(code, "general");
  if (f.general) return;
  for (std::string_view part : split_sections(code)) f.sections.push_back(parse_section(part));
  const size_t n = f.sections.size();
  if (n > 3 || (n > 1 && has_token(f.sections.back(), Tok::At))) {
    f.text = n > 3 ? 3 : n - 1;
    f.has_text = true;
    f.numbers = std::min<size_t>(n - 1, 3);
  } else if (has_token(f.sections.back(), Tok::At)) {
    f.text = n - 1;
    f.has_text = true;
  } else {
    f.numbers = n;
  }
  for (size_t i = 0; i < f.numbers; ++i) f.conditional |= f.sections[i].has_condition();
}

// The formats parsed last on this thread, by their code: a sheet shows many cells in a few formats,
// each parsed once.
const Format& parsed_format(std::string_view code) {
  struct Entry {
    std::string text;
    Format format;
    bool used = false;
  };
  constexpr size_t kEntries = 8;
  static thread_local Entry entries[kEntries];
  static thread_local size_t next = 0;
  for (Entry& e : entries)
    if (e.used && e.text == code) return e.format;
  Entry& e = entries[next];
  next = (next + 1) % kEntries;
  e.used = false;  // until both are set: a throw leaves no text beside another's format
  e.format = Format();
  parse_format(code, e.format);
  e.text.assign(code);
  e.used = true;
  return e.format;
}

// The section that shows `v` (none: General shows it) and whether the number's sign is written
// before what the section shows of its size.
struct Choice {
  const Section* section = nullptr;
  bool sign = false;
};

Choice choose_section(const Format& f, double v) {
  const std::vector<Section>& s = f.sections;
  if (f.numbers == 0) return {nullptr, false};
  if (f.conditional) {
    // The sections in order, each taking what its condition holds for; one without a condition holds
    // by its place: the last of two or three takes the rest, else the first positive numbers and the
    // second negative ones. None taking the value, General shows it. The second shows no sign; the
    // others theirs, unless their condition holds for negative numbers alone.
    const size_t n = f.numbers;
    for (size_t i = 0; i < n; ++i) {
      const bool takes = s[i].has_condition()  ? s[i].matches(v)
                         : n > 1 && i == n - 1 ? true
                         : i == 0              ? v > 0
                                               : v < 0;
      if (takes) return {&s[i], v < 0 && i != 1 && !s[i].for_negatives()};
    }
    return {nullptr, false};
  }
  if (f.numbers >= 2 && v < 0) return {&s[1], false};
  if (f.numbers >= 3 && v == 0) return {&s[2], false};
  return {&s[0], v < 0};
}

// Whether a section shows elapsed time only ("[h]:mm", "[mm]:ss"), which shows a negative time with
// its sign where a date or a clock time cannot be shown.
bool elapsed_only(const Section& s) {
  bool elapsed = false;
  for (const Token& t : s.tokens) {
    if (t.kind == Tok::Year || t.kind == Tok::Month || t.kind == Tok::Day || t.kind == Tok::AmPm) return false;
    elapsed |= t.kind == Tok::ElapsedH || t.kind == Tok::ElapsedM || t.kind == Tok::ElapsedS;
  }
  return elapsed;
}

// Whether a section's one field is an elapsed unit ("[hh]", "[s]"): a count, which a cell shows
// with its sign as TEXT does (a negative "[h]:mm:ss" shows no time in a cell).
bool one_elapsed_field(const Section& s) {
  int fields = 0;
  for (const Token& t : s.tokens) fields += t.kind != Tok::Literal;
  return fields == 1 && elapsed_only(s);
}

// A section without digit placeholders: its text, the number's General text at "General" and "@".
// A point or a percent sign makes it a number's: one that rounds to zero there shows no sign.
std::string render_without_digits(double v, const Section& s, bool sign) {
  std::string out;
  bool shows_number = false, number_like = false;
  double whole = v;
  for (const Token& t : s.tokens) {
    switch (t.kind) {
    case Tok::Literal: out += t.text; break;
    case Tok::General:
    case Tok::At:
      out += general_text(v);
      shows_number = true;
      break;
    case Tok::Percent:
      out += '%';
      whole *= 100;
      number_like = true;
      break;
    case Tok::Point:
      out += '.';
      number_like = true;
      break;
    case Tok::Slash: out += '/'; break;
    case Tok::Exp: out += t.text + (t.exp_plus ? "+" : "-"); break;
    default: break;
    }
  }
  if (number_like && std::round(whole) == 0) sign = false;
  if (sign && (shows_number ? v != 0 : !out.empty())) out = "-" + out;
  return out;
}

}  // namespace

std::string general_text(double v) {
  if (v == 0 || !std::isfinite(v)) return "0";
  constexpr int width = 11;  // the sign beside them
  const double a = std::fabs(v);
  char buf[400];
  // The number at 15 significant digits, and its decimal exponent ("d.dddddddddddddde+XX").
  char* end = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14).ptr;
  double a15 = a;  // the largest doubles round past the largest at 15 digits: they keep their own
  std::from_chars(buf, end, a15);
  const char* exponent = std::find(buf, end, 'e') + 1;
  const bool negative_exponent = *exponent++ == '-';
  int exp10 = 0;
  std::from_chars(exponent, end, exp10);
  if (negative_exponent) exp10 = -exp10;
  auto trimmed = [](std::string s) {
    if (s.find('.') != std::string::npos) {
      while (s.back() == '0') s.pop_back();
      if (s.back() == '.') s.pop_back();
    }
    return s;
  };
  auto significant = [](const std::string& s) {
    std::string d;
    for (char c : s.substr(0, s.find('E')))
      if (is_digit(c)) d += c;
    const size_t first = d.find_first_not_of('0');
    return first == std::string::npos ? 0 : int(d.size() - first);
  };
  // The decimal form that fits, if any.
  std::string decimal;
  const int int_len = exp10 >= 0 ? exp10 + 1 : 1;
  if (int_len <= width) {
    const int decimals = std::max(0, std::min(width - int_len - 1, 15 - (exp10 + 1)));
    end = std::to_chars(buf, buf + sizeof buf, a15, std::chars_format::fixed, decimals).ptr;
    decimal = trimmed(std::string(buf, end));
    if (int(decimal.size()) > width || decimal == "0") decimal.clear();
  }
  // The scientific form that fits: as many digits of the mantissa as the width leaves.
  const int exp_len = std::abs(exp10) >= 100 ? 5 : 4;
  const int mantissa = std::max(0, std::min(14, width - exp_len - 2));
  end = std::to_chars(buf, buf + sizeof buf, a15, std::chars_format::scientific, mantissa).ptr;
  std::string sci(buf, end);
  const size_t e = sci.find('e');
  sci[e] = 'E';
  sci = trimmed(sci.substr(0, e)) + sci.substr(e);
  const std::string& shown = !decimal.empty() && significant(decimal) >= significant(sci) ? decimal : sci;
  return v < 0 ? "-" + shown : shown;
}

bool format_number(double v, std::string_view format, DateSystem system, std::string& out, bool in_cell) {
  out.clear();
  if (!std::isfinite(v)) return false;
  const Format& f = parsed_format(format);
  const Choice c = f.general ? Choice{} : choose_section(f, v);
  if (!c.section) {
    out = general_text(v);
    return true;
  }
  const Section& s = *c.section;
  v = std::fabs(v);
  if (s.is_date) {
    if (c.sign && !(in_cell ? one_elapsed_field(s) : elapsed_only(s))) return false;
    if (!render_date(v, s, system, out)) return false;
    if (c.sign) out = "-" + out;  // an elapsed time, "-0:00" too
    return true;
  }
  if (!s.has_digits) {
    out = render_without_digits(v, s, c.sign);
    return true;
  }
  // Each percent sign scales by 100: a number they take past the largest double cannot be shown.
  double scaled = v;
  for (const Token& t : s.tokens)
    if (t.kind == Tok::Percent) scaled *= 100;
  if (!std::isfinite(scaled)) return false;
  out = s.layout.fraction ? render_fraction(v, s, s.layout.slash) : render_number(v, s);
  if (c.sign && out.find_first_of("123456789") != std::string::npos) out = "-" + out;
  return true;
}

std::string format_text(std::string_view text, std::string_view format) {
  const Format& f = parsed_format(format);
  if (!f.has_text) return std::string(text);
  std::string out;
  for (const Token& t : f.sections[f.text].tokens) {
    if (t.kind == Tok::Literal)
      out += t.text;
    else if (t.kind == Tok::At || t.kind == Tok::General)
      out += text;
  }
  return out;
}

bool is_date_format(std::string_view format) {
  const Format& f = parsed_format(format);
  return !f.sections.empty() && f.sections[0].is_date;
}

NumberCategory number_category(std::string_view format) {
  const Format& f = parsed_format(format);
  if (f.sections.empty()) return NumberCategory::General;
  const Section& s = f.sections[0];
  bool digits = false, text = false, slash = false, exp = false, general = false, day = false;
  for (const Token& t : s.tokens) {
    switch (t.kind) {
    case Tok::Zero:
    case Tok::Hash:
    case Tok::Question: digits = true; break;
    case Tok::At: text = true; break;
    case Tok::Slash: slash = true; break;
    case Tok::Exp: exp = true; break;
    case Tok::General: general = true; break;
    case Tok::Year:
    case Tok::Month:
    case Tok::Day: day = true; break;
    default: break;
    }
  }
  if (s.is_date) return day ? NumberCategory::Date : NumberCategory::Time;
  if (exp) return NumberCategory::Scientific;
  if (slash && digits) return NumberCategory::Fraction;
  if (digits) return NumberCategory::Number;
  if (text) return NumberCategory::Text;
  return general ? NumberCategory::General : NumberCategory::Number;
}

namespace {

struct Reader {
  std::string_view s;
  size_t i = 0;
  bool done() const { return i >= s.size(); }
  char peek() const { return i < s.size() ? s[i] : '\0'; }
  void skip_spaces() {
    while (i < s.size() && s[i] == ' ') ++i;
  }
  bool take(char c) {
    if (peek() != c) return false;
    ++i;
    return true;
  }
  // Up to max digits; -1 if none.
  int64_t number(int max_digits, int* count = nullptr) {
    int64_t v = 0;
    int n = 0;
    while (i < s.size() && is_digit(s[i]) && n < max_digits) v = v * 10 + (s[i++] - '0'), ++n;
    if (count) *count = n;
    return n ? v : -1;
  }
};

// "13:30", "13:30:15.5", optional " AM"/" PM"; fraction of a day.
bool read_time(Reader& r, double& out) {
  size_t start = r.i;
  int64_t h = r.number(4);
  if (h < 0 || !r.take(':')) {
    r.i = start;
    return false;
  }
  int64_t m = r.number(2);
  if (m < 0 || m > 59) return false;
  double sec = 0;
  if (r.take(':')) {
    int64_t sv = r.number(2);
    if (sv < 0 || sv > 59) return false;
    sec = double(sv);
    if (r.take('.')) {
      double scale = 0.1;
      while (is_digit(r.peek())) sec += (r.s[r.i++] - '0') * scale, scale /= 10;
    }
  }
  size_t before = r.i;
  r.skip_spaces();
  if (istarts(r.s, r.i, "am") || istarts(r.s, r.i, "pm")) {
    bool pm = ascii_lower(r.s[r.i]) == 'p';
    if (h < 1 || h > 12) return false;
    h = h % 12 + (pm ? 12 : 0);
    r.i += 2;
  } else {
    r.i = before;
  }
  out = (double(h) * 3600 + double(m) * 60 + sec) / 86400.0;
  return true;
}

// The serial of a day of the system: a real calendar day, or in the 1900 system its 29 February
// 1900, serial 60.
bool date_serial(int64_t y, int64_t m, int64_t d, DateSystem system, double& out) {
  if (system == DateSystem::D1900 && y == 1900 && m == 2 && d == 29) {
    out = 60;
    return true;
  }
  if (!is_valid_date(int(y), int(m), int(d))) return false;
  if (y < (system == DateSystem::D1900 ? 1900 : 1904)) return false;
  DateTimeParts p;
  p.year = int(y), p.month = int(m), p.day = int(d);
  out = serial_from_parts(p, system);
  return true;
}

// "2024-03-01", "2024/3/1", "3/1/2024", "3/1/24", and "3/1" of `year` when it is not 0; the serial.
bool read_date(Reader& r, DateSystem system, int year, double& out) {
  size_t start = r.i;
  int n1 = 0;
  int64_t a = r.number(4, &n1);
  char sep = r.peek();
  if (a < 0 || (sep != '-' && sep != '/')) {
    r.i = start;
    return false;
  }
  ++r.i;
  int n2 = 0;
  int64_t b = r.number(2, &n2);
  const bool month_day = year != 0 && sep == '/' && n1 <= 2 && n2 > 0 && !is_digit(r.peek()) && r.peek() != sep;
  if (b < 0 || (!month_day && !r.take(sep))) {
    r.i = start;
    return false;
  }
  int n3 = 0;
  int64_t c = month_day ? year : r.number(4, &n3);
  if (c < 0) {
    r.i = start;
    return false;
  }
  int64_t y, m, d;
  if (month_day) {
    y = year, m = a, d = b;
  } else if (n1 == 4) {
    y = a, m = b, d = c;
  } else {
    m = a, d = b, y = c;
    if (n3 <= 2) y += y < 30 ? 2000 : 1900;
  }
  return date_serial(y, m, d, system, out);
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A month's name, whole or its first three letters, in any case: 1 to 12, 0 for none.
int read_month_name(Reader& r) {
  for (int m = 0; m < 12; ++m) {
    const std::string_view name = kMonths[m];
    for (const size_t length : {name.size(), size_t(3)}) {
      const size_t end = r.i + length;
      if (istarts(r.s, r.i, name.substr(0, length)) && (end >= r.s.size() || !is_letter(r.s[end]))) {
        r.i = end;
        return m + 1;
      }
    }
  }
  return 0;
}

// A year of four digits, or of two (below 30 of 2000, else of 1900); -1 for none.
int64_t read_year(Reader& r) {
  int n = 0;
  int64_t y = r.number(4, &n);
  if (n == 2) y += y < 30 ? 2000 : 1900;
  return n == 2 || n == 4 ? y : -1;
}

// Dates with a month's name: "15-Mar-2024", "15 March 2024", "15/Mar/24", "March 15, 2024",
// "Mar 15 2024", and "Mar-2024" or "March 2024" (the month's first day).
bool read_named_date(Reader& r, DateSystem system, double& out) {
  const size_t start = r.i;
  const auto separator = [&r] {
    const char c = r.peek();
    if (c != '-' && c != ' ' && c != '/') return false;
    ++r.i;
    r.skip_spaces();
    return true;
  };
  int64_t d = r.number(2);
  if (d >= 0) {  // day, month, year
    int m = 0;
    int64_t y = -1;
    if (separator() && (m = read_month_name(r)) != 0 && separator() && (y = read_year(r)) >= 0)
      return date_serial(y, m, d, system, out);
  } else if (const int m = read_month_name(r); m != 0 && separator()) {
    const size_t at = r.i;
    int n = 0;
    d = r.number(2, &n);
    if (d >= 0 && !is_digit(r.peek())) {  // month, day, year
      r.take(',');
      r.skip_spaces();
      if (const int64_t y = read_year(r); y >= 0) return date_serial(y, m, d, system, out);
    }
    r.i = at;  // month, year
    if (const int64_t y = r.number(4, &n); n == 4) return date_serial(y, m, 1, system, out);
  }
  r.i = start;
  return false;
}

}  // namespace

bool parse_number_text(std::string_view text, DateSystem system, double& out, int year) {
  Reader r{text};
  r.skip_spaces();
  if (r.done()) return false;
  {
    Reader d = r;
    double serial = 0, time = 0;
    if (read_date(d, system, year, serial) || ((d = r), read_named_date(d, system, serial))) {
      d.skip_spaces();
      if (!d.done() && !read_time(d, time)) return false;
      d.skip_spaces();
      if (!d.done()) return false;
      out = serial + time;
      return true;
    }
    d = r;
    if (read_time(d, time)) {
      d.skip_spaces();
      if (!d.done()) return false;
      out = time;
      return true;
    }
  }
  bool negative = false, paren = false;
  if (r.take('-'))
    negative = true;
  else if (r.take('+')) {
  } else if (r.take('('))
    paren = negative = true;
  r.skip_spaces();
  r.take('$');
  std::string digits;
  int groups = 0;
  size_t group_len = 0;
  bool any = false;
  while (is_digit(r.peek()) || (r.peek() == ',' && any)) {
    if (r.peek() == ',') {
      if (groups > 0 && group_len != 3) return false;
      ++groups;
      group_len = 0;
      ++r.i;
      continue;
    }
    digits += r.s[r.i++];
    ++group_len;
    any = true;
  }
  if (groups > 0 && group_len != 3) return false;
  if (r.take('.')) {
    digits += '.';
    while (is_digit(r.peek())) digits += r.s[r.i++], any = true;
  }
  if (!any) return false;
  long exponent = 0;
  if (ascii_lower(r.peek()) == 'e') {
    size_t save = r.i;
    ++r.i;
    bool minus = r.peek() == '-';
    if (r.peek() == '+' || r.peek() == '-') ++r.i;
    if (!is_digit(r.peek())) {
      r.i = save;
    } else {
      // Exponents beyond any double's are kept at a size that still over- or underflows.
      while (is_digit(r.peek())) exponent = std::min(exponent * 10 + (r.s[r.i++] - '0'), 100000L);
      if (minus) exponent = -exponent;
    }
  }
  r.skip_spaces();
  // A percentage is read as the nearest double of its hundredth, not as a division.
  if (r.take('%')) exponent -= 2;
  double v = std::strtod((digits + "e" + std::to_string(exponent)).c_str(), nullptr);
  r.skip_spaces();
  if (paren && !r.take(')')) return false;
  r.skip_spaces();
  if (!r.done() || !std::isfinite(v)) return false;
  out = negative ? -v : v;
  return true;
}

std::string with_separators(const std::string& text, char32_t decimal, char32_t group) {
  if (decimal == U'.' && group == U',') return text;
  std::string d, g, out;
  unicode::put_utf8(d, uint32_t(decimal));
  unicode::put_utf8(g, uint32_t(group));
  for (char ch : text) {
    if (ch == '.')
      out += d;
    else if (ch == ',')
      out += g;
    else
      out += ch;
  }
  return out;
}

double as_displayed(double v, std::string_view format, DateSystem system) {
  switch (number_category(format)) {
  case NumberCategory::Number:
  case NumberCategory::Fraction:
  case NumberCategory::Scientific: break;
  default: return v;
  }
  std::string shown;
  double back = 0;
  if (!format_number(v, format, system, shown) || !parse_number_text(shown, system, back)) return v;
  // A section that drops the sign ("0.0;0.0") shows the size alone.
  return v < 0 && back > 0 ? -back : back;
}

}  // namespace engine
