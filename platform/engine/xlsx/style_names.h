// The words a styles part gives to line styles, fill patterns, alignments, a font's underlines,
// vertical alignment, scheme and effects, and the apply flags of a format, for the reader and the
// writer alike. A word given to several values reads as the first of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/style.h"

namespace engine::files::xlsx {

// The element that names a font: the styles part's <font> holds <name>, a rich text run's <rPr> <rFont>.
inline constexpr std::string_view kFontNameElement = "name", kRunFontNameElement = "rFont";

inline constexpr std::pair<LineStyle, const char*> kLineNames[] = {
  {LineStyle::Thin, "thin"},
  {LineStyle::Medium, "medium"},
  {LineStyle::Dashed, "dashed"},
  {LineStyle::Dotted, "dotted"},
  {LineStyle::Thick, "thick"},
  {LineStyle::Double, "double"},
  {LineStyle::Hair, "hair"},
  {LineStyle::MediumDashed, "mediumDashed"},
  {LineStyle::DashDot, "dashDot"},
  {LineStyle::MediumDashDot, "mediumDashDot"},
  {LineStyle::DashDotDot, "dashDotDot"},
  {LineStyle::MediumDashDotDot, "mediumDashDotDot"},
  {LineStyle::SlantedDashDot, "slantDashDot"},
};

inline constexpr std::pair<FillPattern, const char*> kPatternNames[] = {
  {FillPattern::Solid, "solid"},
  {FillPattern::Gray50, "mediumGray"},
  {FillPattern::Gray75, "darkGray"},
  {FillPattern::Gray25, "lightGray"},
  {FillPattern::HorizontalStripe, "darkHorizontal"},
  {FillPattern::VerticalStripe, "darkVertical"},
  {FillPattern::ReverseDiagonalStripe, "darkDown"},
  {FillPattern::DiagonalStripe, "darkUp"},
  {FillPattern::DiagonalCrosshatch, "darkGrid"},
  {FillPattern::ThickDiagonalCrosshatch, "darkTrellis"},
  {FillPattern::ThinHorizontalStripe, "lightHorizontal"},
  {FillPattern::ThinVerticalStripe, "lightVertical"},
  {FillPattern::ThinReverseDiagonalStripe, "lightDown"},
  {FillPattern::ThinDiagonalStripe, "lightUp"},
  {FillPattern::ThinHorizontalCrosshatch, "lightGrid"},
  {FillPattern::ThinDiagonalCrosshatch, "lightTrellis"},
  {FillPattern::Gray12, "gray125"},
  {FillPattern::Gray6, "gray0625"},
};

inline constexpr std::pair<Underline, const char*> kUnderlineNames[] = {
  {Underline::Single, "single"},
  {Underline::Double, "double"},
  {Underline::Accounting, "singleAccounting"},
  {Underline::DoubleAccounting, "doubleAccounting"},
  {Underline::None, "none"},
  {Underline::WavyDouble, "double"},
};

inline constexpr std::pair<ScriptType, const char*> kScriptNames[] = {
  {ScriptType::Superscript, "superscript"},
  {ScriptType::Subscript, "subscript"},
  {ScriptType::None, "baseline"},
};

inline constexpr std::pair<FontScheme, const char*> kSchemeNames[] = {
  {FontScheme::Major, "major"},
  {FontScheme::Minor, "minor"},
  {FontScheme::None, "none"},
};

// A font's effects, in the order a font element gives them.
inline constexpr std::pair<FontEffect, const char*> kFontEffectNames[] = {
  {kEffectCondense, "condense"},
  {kEffectExtend, "extend"},
  {kEffectOutline, "outline"},
  {kEffectShadow, "shadow"},
};

// The degree a linear gradient of each direction has; another degree reads as vertical.
inline constexpr std::pair<GradientStyle, double> kGradientDegrees[] = {
  {GradientStyle::Horizontal, 90},
  {GradientStyle::DiagonalDown, 45},
  {GradientStyle::DiagonalUp, 135},
  {GradientStyle::Vertical, 0},
};

inline constexpr std::pair<TextAlignment, const char*> kHorizontalNames[] = {
  {TextAlignment::Left, "left"},
  {TextAlignment::Center, "center"},
  {TextAlignment::Right, "right"},
  {TextAlignment::Fill, "fill"},
  {TextAlignment::Justify, "justify"},
  {TextAlignment::CenterAcross, "centerContinuous"},
  {TextAlignment::Distributed, "distributed"},
  {TextAlignment::ThaiDistributed, "distributed"},
  {TextAlignment::JustifiedLow, "distributed"},
};
inline constexpr std::pair<TextAlignment, const char*> kVerticalNames[] = {
  {TextAlignment::Top, "top"},
  {TextAlignment::Center, "center"},
  {TextAlignment::Justify, "justify"},
  {TextAlignment::Distributed, "distributed"},
};
// The default vertical alignment's word, kept where a file states it.
inline constexpr std::string_view kVerticalBottom = "bottom";

// The sides a border element holds, in the order it holds them.
enum class BorderElement : uint8_t { Start,
                                     End,
                                     Left,
                                     Right,
                                     Top,
                                     Bottom,
                                     Diagonal,
                                     Vertical,
                                     Horizontal };
inline constexpr const char* kBorderElementNames[] = {"start", "end", "left", "right", "top", "bottom", "diagonal", "vertical", "horizontal"};
constexpr const char* border_element(BorderElement e) { return kBorderElementNames[size_t(e)]; }

// Whether a table names each of the `count` values of its enumeration once, but `unnamed`.
template <typename E, size_t N>
constexpr bool names_each(const std::pair<E, const char*> (&table)[N], size_t count, E unnamed) {
  for (size_t v = 0; v < count; ++v) {
    size_t found = 0;
    for (const auto& entry : table) found += entry.first == E(v);
    if (found != (E(v) == unnamed ? 0 : 1)) return false;
  }
  return N == count - 1;
}
static_assert(names_each(kLineNames, size_t(LineStyle::Thin) + 1, LineStyle::None));  // Thin: the last
static_assert(names_each(kPatternNames, size_t(FillPattern::VerticalStripe) + 1, FillPattern::None));

// The word of `value`; null (or 0) when the table has none (the format's default).
template <typename E, typename W, size_t N>
W name_in(const std::pair<E, W> (&table)[N], E value) {
  for (const auto& [v, word] : table)
    if (v == value) return word;
  return W();
}

// The value of `word`; `fallback` when the table has none.
template <typename E, typename W, size_t N>
E value_in(const std::pair<E, W> (&table)[N], std::conditional_t<std::is_pointer_v<W>, std::string_view, W> word, E fallback) {
  for (const auto& [v, w] : table)
    if (word == w) return v;
  return fallback;
}

}  // namespace engine::files::xlsx
