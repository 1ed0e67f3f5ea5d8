// The sheet part's rule elements (conditionalFormatting, dataValidations, protectedRanges) as the
// part's scan meets them (sheet_part_read.h): kept as trees, read into the sheet's rules when it is
// built (sheet_rules_read.cpp).
#pragma once

#include <cstddef>
#include <vector>

#include "engine/xlsx/reader.h"

namespace engine::files::xlsx {

// Whether `n` is the first element of an extension of the part that holds rules (counted, not kept).
bool is_rule_extension(sv n);

// The rule elements of a part, into `out.rules`. Their depth and their count are bounded: what a
// rule holds is a few levels deep, and a part with more rule elements than a sheet could use has
// the rest left out (counted in `out.rules_left_out`, for a warning).
class RuleCapture {
 public:
  explicit RuleCapture(SheetRecord& out) : out_(out) {}
  // Whether the capture takes the element `n`: a rule element outside the extensions, or any
  // element inside one.
  bool takes(sv n, bool in_extension) const;
  // Opens `n`: the node that takes its attributes, null where it is left out.
  XmlNode* start(sv n);
  // Closes the element the capture took last; false where it took none.
  bool end();
  void characters(sv v);
  // Counts a rule of the part's extensions (`n` inside an extLst).
  void count_extension_rule(sv n);

 private:
  static constexpr size_t kMaxRuleDepth = 6;
  static constexpr size_t kMaxRuleNodes = 1000000;
  SheetRecord& out_;
  std::vector<XmlNode> open_;  // the rule element being read, and its open descendants
  size_t skipped_depth_ = 0;   // of the elements left out, open
  size_t nodes_ = 0;
};

}  // namespace engine::files::xlsx
