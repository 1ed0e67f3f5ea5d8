// The theme part: its colour scheme read (the colours theme colours show), the part kept whole and
// written back with the colours changed since rewritten in place, or the default theme written.
#include "engine/xlsx/theme_part.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "engine/xlsx/part_tokens.h"
#include "engine/xlsx/vocabulary.h"

namespace engine::files::xlsx {

namespace {

// The colour scheme's elements, in the order of ThemeColorType (lt1 and dk1 first, as theme
// colours number them); kSchemeOrder is the order the schema gives them in a scheme.
constexpr const char* kSlots[Theme::kColors] = {"lt1", "dk1", "lt2", "dk2", "accent1", "accent2",
                                                "accent3", "accent4", "accent5", "accent6", "hlink", "folHlink"};
constexpr size_t kSchemeOrder[Theme::kColors] = {1, 0, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11};

long slot_of(std::string_view local) {
  for (size_t i = 0; i < Theme::kColors; ++i)
    if (local == kSlots[i]) return long(i);
  return -1;
}

// Six hex digits as an opaque ARGB colour; false for any other text.
bool rgb_of(const std::string& hex, uint32_t& out) {
  if (hex.size() != 6) return false;
  uint32_t v = 0;
  for (char c : hex) {
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                                        : -1;
    if (d < 0) return false;
    v = v << 4 | uint32_t(d);
  }
  out = 0xFF000000u | v;
  return true;
}

// A slot's colour element: an RGB one, or a system colour by its last value (by its name without
// one); nullopt for another element, or a value of neither.
std::optional<uint32_t> slot_color(std::string_view name, const XmlSink::Attributes& attributes) {
  const auto value = [&](std::string_view attribute) {
    for (const auto& [n, v] : attributes)
      if (n == attribute) return std::string(v);
    return std::string();
  };
  uint32_t out;
  if (name == "srgbClr") return rgb_of(value("val"), out) ? std::optional<uint32_t>(out) : std::nullopt;
  if (rgb_of(value("lastClr"), out)) return out;
  const std::string v = value("val");
  if (v == "windowText" || v == "window") return v == "window" ? 0xFFFFFFFFu : 0xFF000000u;
  return std::nullopt;
}

std::string hex_of(uint32_t argb) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%06X", unsigned(argb & 0xFFFFFFu));
  return buf;
}

// A tag of the part's text: [begin, end) with its qualified name.
struct Tag {
  size_t begin = 0, end = 0;
  std::string qname;
  bool empty = false;
  std::string_view prefix() const {  // with its colon, "" without one
    const size_t colon = qname.find(':');
    return colon == std::string::npos ? std::string_view() : std::string_view(qname).substr(0, colon + 1);
  }
};

// The tag the tokens stand at.
Tag tag_of(const PartTokens& tokens) {
  Tag tag;
  const std::string_view raw = tokens.raw();
  tag.begin = tokens.offset();
  tag.end = tag.begin + raw.size();
  size_t name = raw.find_first_not_of("</"), name_end = name;
  while (name_end < raw.size() && !xml_space(raw[name_end]) && raw[name_end] != '/' && raw[name_end] != '>') ++name_end;
  tag.qname.assign(raw.substr(name, name_end - name));
  tag.empty = tokens.self_closing();
  return tag;
}

// Where each slot of the first colour scheme stands in the text: its start tag and where its
// content ends (the start of its end tag; the start tag's end for an empty element). found: false
// for the slots the scheme lacks.
struct SlotPlaces {
  Tag start[Theme::kColors];
  size_t content_end[Theme::kColors] = {};
  bool found[Theme::kColors] = {};
};

SlotPlaces slot_places(std::string_view text) {
  SlotPlaces places;
  PartTokens tokens(text, "the theme part", PartTokens::Markup);
  int depth = -1;  // below the scheme's element: -1 before it
  long open_slot = -1;
  for (PartTokens::Kind kind; (kind = tokens.next()) != PartTokens::End;) {
    if (kind != PartTokens::Start && kind != PartTokens::Close) continue;
    const bool closing = kind == PartTokens::Close, empty = tokens.self_closing();
    if (depth < 0) {
      if (!closing && tokens.name() == "clrScheme") {
        if (empty) break;
        depth = 0;
      }
      continue;
    }
    if (closing) {
      if (depth == 0) break;  // the scheme ends
      if (--depth == 0 && open_slot >= 0) {
        places.content_end[open_slot] = tokens.offset();
        places.found[open_slot] = true;
        open_slot = -1;
      }
      continue;
    }
    if (depth == 0) {
      const long slot = slot_of(tokens.name());
      if (slot >= 0 && !places.found[slot]) {
        places.start[slot] = tag_of(tokens);
        if (empty) {
          places.content_end[slot] = places.start[slot].end;
          places.found[slot] = true;
        } else {
          open_slot = slot;
        }
      }
    }
    if (!empty) ++depth;
  }
  return places;
}

// The kept part with each colour that differs from the part's own rewritten in its slot.
std::string rewritten(const Theme& theme, std::vector<FileWarning>* warnings) {
  std::string text = theme.part;
  const SlotPlaces places = slot_places(text);
  std::vector<size_t> changed;
  for (size_t s = 0; s < Theme::kColors; ++s)
    if (places.found[s] && theme.colors[s] != theme.part_colors[s]) changed.push_back(s);
  // From the last slot in the text to the first, so that the places before stay where they are.
  std::sort(changed.begin(), changed.end(), [&](size_t a, size_t b) { return places.start[a].begin > places.start[b].begin; });
  for (size_t slot : changed) {
    const Tag& start = places.start[slot];
    const std::string color = "<" + std::string(start.prefix()) + "srgbClr val=\"" + hex_of(theme.colors[slot]) + "\"/>";
    if (start.empty) {
      // <a:dk1/> becomes <a:dk1>colour</a:dk1>, its attributes kept.
      std::string open(text, start.begin, start.end - start.begin);
      open.erase(open.rfind('/'), 1);
      text.replace(start.begin, start.end - start.begin, open + color + "</" + start.qname + ">");
    } else {
      text.replace(start.end, places.content_end[slot] - start.end, color);
    }
  }
  for (size_t s = 0; s < Theme::kColors; ++s)
    if (!places.found[s] && theme.colors[s] != theme.part_colors[s] && warnings)
      warnings->push_back({WarningKind::Limitation, std::string("the theme part holds no colour \"") + kSlots[s] +
                                                      "\": the colour set for it is not saved"});
  return text;
}

// The default theme: the colour scheme, the fonts styles name (theme_font) and the least of a
// format scheme the schema takes (three items of each list).
void write_default_theme(XmlWriter& out, const Theme& theme) {
  out.declaration();
  out.start("a:theme").attr("xmlns:a", kDrawingNs).attr("name", "Tabrix");
  out.start("a:themeElements");
  out.start("a:clrScheme").attr("name", "Tabrix");
  for (size_t slot : kSchemeOrder)
    out.start(std::string("a:") + kSlots[slot]).start("a:srgbClr").attr("val", hex_of(theme.colors[slot])).end().end();
  out.end();
  out.start("a:fontScheme").attr("name", "Tabrix");
  for (const auto& [element, scheme] : {std::pair{"a:majorFont", FontScheme::Major}, std::pair{"a:minorFont", FontScheme::Minor}}) {
    out.start(element);
    out.start("a:latin").attr("typeface", theme_font(scheme)).end();
    out.start("a:ea").attr("typeface", "").end();
    out.start("a:cs").attr("typeface", "").end();
    out.end();
  }
  out.end();
  out.start("a:fmtScheme").attr("name", "Tabrix");
  auto solid = [&] { out.start("a:solidFill").start("a:schemeClr").attr("val", "phClr").end().end(); };
  out.start("a:fillStyleLst");
  for (int i = 0; i < 3; ++i) solid();
  out.end();
  out.start("a:lnStyleLst");
  for (const char* width : {"9525", "25400", "38100"}) {
    out.start("a:ln").attr("w", width);
    solid();
    out.end();
  }
  out.end();
  out.start("a:effectStyleLst");
  for (int i = 0; i < 3; ++i) out.start("a:effectStyle").start("a:effectLst").end().end();
  out.end();
  out.start("a:bgFillStyleLst");
  for (int i = 0; i < 3; ++i) solid();
  out.end();
  out.end();  // fmtScheme
  out.end();  // themeElements
  out.start("a:objectDefaults").end();
  out.start("a:extraClrSchemeLst").end();
  out.end();
}

}  // namespace

// The first clrScheme of the part, wherever it stands; each slot of it the first time it comes, its
// first child the colour (srgbClr or sysClr; another element gives none).
void ThemeScheme::start(std::string_view name, const Attributes& attributes) {
  if (state_ == Before && name == "clrScheme") {
    state_ = InScheme;
    depth_ = 0;
    return;
  }
  if (state_ != InScheme) return;
  if (depth_ == 0) {
    slot_ = slot_of(name);
    if (slot_ >= 0 && seen_[slot_]) slot_ = -1;
    colored_ = false;
  } else if (depth_ == 1 && slot_ >= 0 && !colored_ && (name == "srgbClr" || name == "sysClr")) {
    colored_ = true;
    colors[slot_] = slot_color(name, attributes);
  }
  ++depth_;
}

void ThemeScheme::end() {
  if (state_ != InScheme) return;
  if (depth_ == 0) {
    state_ = After;  // the scheme ends
  } else if (--depth_ == 0 && slot_ >= 0) {
    seen_[slot_] = true;
    slot_ = -1;
  }
}

Theme read_theme(const std::vector<unsigned char>& bytes, const ThemeScheme& scheme) {
  Theme theme;
  theme.part.assign(bytes.begin(), bytes.end());
  for (size_t s = 0; s < Theme::kColors; ++s)
    if (scheme.colors[s]) theme.colors[s] = *scheme.colors[s];
  theme.part_colors = theme.colors;
  return theme;
}

void write_theme_part(XmlWriter& out, const Theme& theme, std::vector<FileWarning>* warnings) {
  if (theme.part.empty())
    write_default_theme(out, theme);
  else
    out.raw(theme.colors == theme.part_colors ? theme.part : rewritten(theme, warnings));
}

}  // namespace engine::files::xlsx
