/*
 * Changes, folds and compares UTF-8 text for formulas through ICU. Equality, order and sort keys
 * are all defined on the folded form of a text, so they agree on which texts are equal; the
 * collator orders the folded forms, and their bytes decide what it leaves tied. Pure ASCII takes
 * shorter paths that must give the same answers as the full ones. The case map and the collator
 * are opened on first use and shared for the life of the process; without them the code falls back
 * to ASCII mapping and byte order.
 */
#include "engine/formula/text.h"
#include "engine/ascii.h"

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <vector>

namespace engine::formula {

namespace {

bool is_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

const UCaseMap* case_map() {
  // Opened once, under the lock C++ puts on a local static, and never closed. A failed open is
  // remembered as null and not tried again.
  static const UCaseMap* map = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCaseMap* m = ucasemap_open("", U_FOLD_CASE_DEFAULT, &status);
    return U_SUCCESS(status) ? m : nullptr;
  }();
  return map;
}

// The root collator; ICU allows concurrent use of one collator for comparisons and keys.
const UCollator* collator() {
  static const UCollator* coll = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* c = ucol_open("", &status);
    return U_SUCCESS(status) ? c : nullptr;
  }();
  return coll;
}

using MapFn = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

std::string map_case(std::string_view s, MapFn fn, char (*ascii)(char)) {
  std::string out(s);
  if (is_ascii(s) || !case_map()) {
    for (char& c : out) c = ascii(c);
    return out;
  }
  // A mapping can grow the text ("ß" to "SS"): ask again with the length ICU needs.
  out.resize(s.size() * 3 + 4);
  // The first try has three bytes for each input byte and a few more; on overflow n is the exact
  // length needed, so the second try fits. An exact fit leaves no room for a terminator, which ICU
  // reports as a warning that U_SUCCESS accepts.
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = fn(case_map(), out.data(), int32_t(out.size()), s.data(), int32_t(s.size()), &status);
    if (U_SUCCESS(status)) {
      out.resize(size_t(n));
      return out;
    }
    if (status != U_BUFFER_OVERFLOW_ERROR) break;
    out.resize(size_t(n));
  }
  // After any other ICU error the text comes back unchanged.
  return std::string(s);
}

// The text in UTF-16 into `out` (its former content replaced), malformed UTF-8 as U+FFFD.
void utf16_into(std::string_view s, std::vector<char16_t>& out) {
  // UTF-16 never needs more units than UTF-8 has bytes: "é" is two bytes and one unit, a character
  // beyond U+FFFF four bytes and two units. The extra unit leaves room for ICU's terminator.
  out.resize(s.size() + 1);
  int32_t n = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(out.data(), int32_t(out.size()), &n, s.data(), int32_t(s.size()), 0xFFFD, nullptr, &status);
  out.resize(U_SUCCESS(status) ? size_t(n) : 0);
}

}  // namespace

std::string upper_text(std::string_view s) { return map_case(s, ucasemap_utf8ToUpper, static_cast<char (*)(char)>(ascii_upper)); }
std::string lower_text(std::string_view s) { return map_case(s, ucasemap_utf8ToLower, static_cast<char (*)(char)>(ascii_lower)); }

namespace {

// fold_case into `out` (its former content replaced).
void fold_case_into(std::string_view s, std::string& out) {
  // Cleared before s is read, so s must not be a view of out.
  out.clear();
  out.reserve(s.size());
  const char* p = s.data();
  const int32_t length = int32_t(s.size());
  int32_t i = 0;
  while (i < length) {
    const unsigned char b = static_cast<unsigned char>(p[i]);
    if (b < 0x80) {  // a run of ASCII at once
      int32_t end = i + 1;
      while (end < length && static_cast<unsigned char>(p[end]) < 0x80) ++end;
      const size_t at = out.size();
      out.append(p + i, size_t(end - i));
      for (size_t k = at; k < out.size(); ++k) out[k] = ascii_lower(out[k]);
      i = end;
      continue;
    }
    const int32_t start = i;
    UChar32 c;
    // Moves i past one character, or past the malformed bytes with c negative; those bytes are
    // then copied as they stand, so two texts with different bad bytes stay different.
    U8_NEXT(p, i, length, c);
    if (c < 0) {
      out.append(p + start, size_t(i - start));
      continue;
    }
    c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    char buf[U8_MAX_LENGTH];
    int32_t n = 0;
    U8_APPEND_UNSAFE(buf, n, c);
    out.append(buf, size_t(n));
  }
}

}  // namespace

std::string fold_case(std::string_view s) {
  std::string out;
  fold_case_into(s, out);
  return out;
}

namespace {

// Two ASCII texts equal ignoring case, as their folded forms compare; a non-ASCII byte in either is
// left to folding (which can fold other letters to ASCII: KELVIN SIGN to "k").
enum class AsciiEqual {
  No,
  Yes,
  NotAscii,
};
AsciiEqual ascii_equal(std::string_view a, std::string_view b) {
  // This has to come before the length test: KELVIN SIGN is three bytes and folds to the one byte
  // "k", so only for two ASCII texts do different lengths prove them unequal.
  if (!is_ascii(a) || !is_ascii(b)) return AsciiEqual::NotAscii;
  if (a.size() != b.size()) return AsciiEqual::No;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && ascii_lower(a[i]) != ascii_lower(b[i])) return AsciiEqual::No;
  return AsciiEqual::Yes;
}

}  // namespace

bool equal_text(std::string_view a, std::string_view b) {
  const AsciiEqual e = ascii_equal(a, b);
  if (e != AsciiEqual::NotAscii) return e == AsciiEqual::Yes;
  return fold_case(a) == fold_case(b);
}

int compare_text(std::string_view a, std::string_view b) {
  // Only a Yes settles the matter here. A No says the texts differ but not which comes first.
  if (ascii_equal(a, b) == AsciiEqual::Yes) return 0;
  const std::string fa = fold_case(a), fb = fold_case(b);
  if (fa == fb) return 0;
  if (const UCollator* coll = collator()) {
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult r = ucol_strcollUTF8(coll, fa.data(), int32_t(fa.size()), fb.data(), int32_t(fb.size()), &status);
    if (U_SUCCESS(status) && r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
  }
  // Reached when the collator is missing, fails or finds no difference between unequal folded
  // texts. Byte order then decides, so that unequal texts never compare as 0.
  return fa < fb ? -1 : 1;
}

namespace {

// The primary weights of the texts' collation key: its bytes before the first level separator.
std::string primary_weights(const UCollator* coll, std::u16string_view units) {
  uint8_t key[64];
  const int32_t n = ucol_getSortKey(coll, reinterpret_cast<const UChar*>(units.data()), int32_t(units.size()), key, int32_t(sizeof key));
  // Empty stands for failure or a key longer than the buffer, and also results for a character
  // with no primary weight; ascii_order_ranks gives up on all of these alike.
  if (n <= 0 || n > int32_t(sizeof key)) return {};
  const uint8_t* end = std::find(key, key + n, uint8_t(1));
  return std::string(reinterpret_cast<const char*>(key), size_t(end - key));
}

}  // namespace

const uint8_t* ascii_order_ranks() {
  // Built once, with a null result kept as well. The array is never freed, so the pointer handed
  // out stays valid for the life of the process.
  static const std::array<uint8_t, 256>* table = []() -> std::array<uint8_t, 256>* {
    const UCollator* coll = collator();
    if (!coll) return nullptr;
    std::vector<char16_t> set;
    for (char16_t c = 0x09; c <= 0x0D; ++c) set.push_back(c);
    for (char16_t c = 0x20; c <= 0x7E; ++c)
      if (c < 'A' || c > 'Z') set.push_back(c);
    std::vector<std::string> weights;
    for (const char16_t c : set) {
      weights.push_back(primary_weights(coll, std::u16string_view(&c, 1)));
      if (weights.back().empty()) return nullptr;
    }
    // Tests all 74 × 74 ordered pairs. If a pair's weights are not the two single weights joined,
    // ranking character by character could disagree with the collator, and no table is given.
    for (size_t i = 0; i < set.size(); ++i)
      for (size_t j = 0; j < set.size(); ++j) {
        const char16_t pair[] = {set[i], set[j]};
        if (primary_weights(coll, std::u16string_view(pair, 2)) != weights[i] + weights[j]) return nullptr;
      }
    std::vector<size_t> by_weight(set.size());
    std::iota(by_weight.begin(), by_weight.end(), size_t(0));
    std::sort(by_weight.begin(), by_weight.end(), [&](size_t a, size_t b) { return weights[a] < weights[b]; });
    // A weight that starts another starts the next in their order, or the two are equal.
    for (size_t i = 1; i < by_weight.size(); ++i) {
      const std::string &a = weights[by_weight[i - 1]], &b = weights[by_weight[i]];
      if (b.compare(0, a.size(), a) == 0) return nullptr;
    }
    auto* ranks = new std::array<uint8_t, 256>{};
    // Ranks run from 1 to 74, which fits a byte and leaves 0 for the bytes outside the set.
    for (size_t r = 0; r < by_weight.size(); ++r) (*ranks)[set[by_weight[r]]] = uint8_t(r + 1);
    for (char c = 'A'; c <= 'Z'; ++c) (*ranks)[uint8_t(c)] = (*ranks)[uint8_t(ascii_lower(c))];
    return ranks;
  }();
  return table ? table->data() : nullptr;
}

// The view points into the temporary OrderKeys, so it is copied to a string before that object
// goes away.
std::string text_order_key(std::string_view s) { return std::string(OrderKeys().of(s)); }

std::string folded_order_key(std::string_view folded) { return std::string(OrderKeys().of_folded(folded)); }

std::string_view OrderKeys::of(std::string_view s) {
  fold_case_into(s, folded_);
  return of_folded(folded_);
}

std::string_view OrderKeys::of_folded(std::string_view folded) {
  static_assert(sizeof(UChar) == sizeof(char16_t), "ICU's code units are UTF-16's");
  // The collation key, then a 0 (which no key holds), then the folded text for ties.
  key_.clear();
  if (const UCollator* coll = collator()) {
    utf16_into(folded, wide_);
    const UChar* units = reinterpret_cast<const UChar*>(wide_.data());
    const int32_t length = int32_t(wide_.size());
    // The buffer only grows. Four bytes a unit is a first guess; when it is too small, ICU returns
    // the size needed and the key is made a second time.
    sort_key_.resize(std::max(sort_key_.size(), wide_.size() * 4 + 16));
    int32_t n = ucol_getSortKey(coll, units, length, sort_key_.data(), int32_t(sort_key_.size()));
    if (n > int32_t(sort_key_.size())) {
      sort_key_.resize(size_t(n));
      n = ucol_getSortKey(coll, units, length, sort_key_.data(), int32_t(sort_key_.size()));
    }
    if (n > 0) key_.assign(reinterpret_cast<const char*>(sort_key_.data()), size_t(n - 1));  // less its final 0
  }
  // The 0 is lower than any byte of a collation key, so a key that is the start of a longer one
  // sorts first. With no collation key the folded text alone decides, as in compare_text.
  key_ += '\0';
  key_ += folded;
  return key_;
}

}  // namespace engine::formula
