// Text as formulas compare and change it, through ICU's case mappings and root collation.
#pragma once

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
