// Text as formulas compare and change it, through ICU's case mappings and root collation.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace engine::formula
