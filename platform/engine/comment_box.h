#pragma once
// A comment's box: the size a new one gets, and the alignments and orientations of its text (values
// of TextAlignmentType and TextOrientationType) with the names the legacy drawing gives them.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

constexpr double kCommentWidthPt = 108, kCommentHeightPt = 59.25;
constexpr uint32_t kCommentFillArgb = 0xFFFFFFE1;
// A box's colour as the legacy drawing writes it: "#rrggbb".
inline std::string comment_fill_text(uint32_t argb) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "#";
  for (int shift = 20; shift >= 0; shift -= 4) out += kDigits[(argb >> shift) & 0xF];
  return out;
}
// A box is at most this many points wide or high (a sheet's width in the widest columns).
constexpr double kCommentMaxPt = 1e6;

struct CommentBoxName {
  int8_t value;
  std::string_view name;  // the first entry of each table is what a box without one has
};

inline constexpr CommentBoxName kCommentHorizontal[] = {{7, "Left"}, {2, "Center"}, {8, "Right"}, {6, "Justify"}, {4, "Distributed"}};
inline constexpr CommentBoxName kCommentVertical[] = {{9, "Top"}, {2, "Center"}, {1, "Bottom"}, {6, "Justify"}, {4, "Distributed"}};
// Orientations as the text box's style says them.
inline constexpr CommentBoxName kCommentOrientation[] = {{2, ""},
                                                         {0, "layout-flow:vertical"},
                                                         {1, "layout-flow:vertical;mso-layout-flow-alt:bottom-to-top"},
                                                         {3, "layout-flow:vertical;mso-layout-flow-alt:top-to-bottom"}};

constexpr int8_t kCommentAlignLeft = kCommentHorizontal[0].value, kCommentAlignTop = kCommentVertical[0].value,
                 kCommentNoRotation = kCommentOrientation[0].value;

// The entry of `value` in a table, or null.
template <size_t N>
const CommentBoxName* comment_box_entry(const CommentBoxName (&table)[N], int32_t value) {
  for (const CommentBoxName& e : table)
    if (e.value == value) return &e;
  return nullptr;
}

}  // namespace engine
