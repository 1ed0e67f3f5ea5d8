// A formula text of a given length for the tests of edits that a formula outgrowing the limit refuses.
#pragma once

#include <string>

// A formula of `units` units that reads `ref`, of sums of ones so that no chain of operators runs deep.
inline std::string long_formula(const std::string& ref, size_t units) {
  std::string ones = "1";
  for (int i = 0; i < 150; ++i) ones += ",1";
  const std::string sum = "+SUM(" + ones + ")";
  std::string text = ref;
  while (text.size() + sum.size() + 3 <= units) text += sum;
  if ((units - text.size()) % 2) text += "+11";
  while (text.size() < units) text += "+1";
  return text;
}
