// Text as formulas compare and change it, through ICU's case mappings and root collation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::formula {

// Full Unicode case mappings of the root locale: UPPER("straße") is "STRASSE".
std::string upper_text(std::string_view s);
std::string lower_text(std::string_view s);

// Simple case folding, one character for one, so that counts and positions stay: "ÄPFEL" is
// "äpfel". Bytes that are not UTF-8 are kept as they are.
std::string fold_case(std::string_view s);

// Whether the folded forms of two texts are equal (compare_text gives 0), without folding them
// when both are ASCII.
bool equal_text(std::string_view a, std::string_view b);

// Orders texts ignoring case, by the root collation of their folded forms ("a" < "B", "Äpfel" <
// "b"); 0 only when the folded forms are equal.
int compare_text(std::string_view a, std::string_view b);

// A key whose byte order (as std::string compares) is compare_text's order.
std::string text_order_key(std::string_view s);
// text_order_key of a text given already folded (fold_case).
std::string folded_order_key(std::string_view folded);

// The ranks of the characters of texts that compare_text orders character by character: tab to
// carriage return, and space to '~' with each capital as its small letter (as folded), ranked 1 and
// up in the collation's order; 0 for every other byte. Two texts of these characters alone compare
// as their ranks do, one character after another, a text that is the other's start first: each of
// them alone has primary weights of its own, which no other's start, and two of them side by side
// weigh what each does alone (no contraction), so the first unequal character decides at the
// primary level and texts equal there are equal when folded. Null when the collator was found not
// to be of that shape when the table was first asked for (or there is none).
const uint8_t* ascii_order_ranks();

// text_order_key of text after text, made in buffers kept from one to the next: a caller making
// many keys allocates nothing once they have grown. A key lasts until the next one is made.
class OrderKeys {
 public:
  std::string_view of(std::string_view s);
  std::string_view of_folded(std::string_view folded);

 private:
  std::string folded_, key_;
  std::vector<char16_t> wide_;
  std::vector<uint8_t> sort_key_;
};

}  // namespace engine::formula
