// The names a styles part gives to line styles, fill patterns and alignments, for the reader and
// the writer alike. A name given to several values reads as the first of them.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include "engine/style.h"

namespace engine::files::xlsx {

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

// The name of `value`; null when the table has none (the format's default).
template <typename E, size_t N>
const char* name_in(const std::pair<E, const char*> (&table)[N], E value) {
  for (const auto& [v, name] : table)
    if (v == value) return name;
  return nullptr;
}

// The value of `name`; `fallback` when the table has none.
template <typename E, size_t N>
E value_in(const std::pair<E, const char*> (&table)[N], std::string_view name, E fallback) {
  for (const auto& [v, n] : table)
    if (name == n) return v;
  return fallback;
}

}  // namespace engine::files::xlsx
