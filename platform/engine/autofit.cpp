// Font metrics through fontconfig and FreeType, and the column widths and row heights fitted with them.
#include "engine/autofit.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/errors.h"
#include "engine/unicode.h"
#include "engine/workbook.h"

namespace engine {

namespace {

constexpr double kDpi = 96;
// Distinct fonts kept open at once; past it the cache starts again (a file may name many fonts).
constexpr size_t kMaxOpenFaces = 64;

// One font file at one size, with the advances measured so far (26.6 fixed-point pixels).
struct Face {
  FT_Face face = nullptr;
  bool embolden = false;  // fontconfig found no bold face: the renderer makes one, wider
  std::unordered_map<uint32_t, FT_Pos> advances;

  ~Face() {
    if (face) FT_Done_Face(face);
  }

  FT_Pos advance(uint32_t cp) {
    auto it = advances.find(cp);
    if (it != advances.end()) return it->second;
    FT_Pos width = 0;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, cp), FT_LOAD_DEFAULT) == 0) {
      if (embolden) FT_GlyphSlot_Embolden(face->glyph);
      width = face->glyph->advance.x;
    }
    return advances[cp] = width;
  }
};

using FaceKey = std::tuple<std::string, long, bool, bool>;  // name, size in 1/64 points, bold, italic

// Everything below holds the lock: fontconfig's current configuration and FreeType faces are not
// meant for concurrent use.
class FontCache {
 public:
  std::mutex lock;

  Face& face(const Font& font) {
    long size = std::lround(std::clamp(font.size, 1.0, 409.0) * 64);
    FaceKey key{font.name, size, font.bold, font.italic};
    auto it = faces_.find(key);
    if (it != faces_.end()) return *it->second;
    if (faces_.size() >= kMaxOpenFaces) faces_.clear();
    auto made = open(font, size);
    return *faces_.emplace(std::move(key), std::move(made)).first->second;
  }

  ~FontCache() {
    faces_.clear();
    if (library_) FT_Done_FreeType(library_);
  }

 private:
  std::unique_ptr<Face> open(const Font& font, long size) {
    if (!library_ && FT_Init_FreeType(&library_) != 0)
      throw EngineError(ErrorKind::InvalidOperation, "Cannot measure text: FreeType does not start");
    if (!FcInit()) throw EngineError(ErrorKind::InvalidOperation, "Cannot measure text: fontconfig does not start");
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> want(FcPatternCreate(), FcPatternDestroy);
    FcPatternAddString(want.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(font.name.c_str()));
    FcPatternAddInteger(want.get(), FC_WEIGHT, font.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(want.get(), FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddDouble(want.get(), FC_SIZE, size / 64.0);
    FcPatternAddDouble(want.get(), FC_DPI, kDpi);
    FcPatternAddBool(want.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, want.get(), FcMatchPattern);
    FcDefaultSubstitute(want.get());
    FcResult result;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(FcFontMatch(nullptr, want.get(), &result),
                                                                  FcPatternDestroy);
    FcChar8* file = nullptr;
    int index = 0;
    FcBool embolden = FcFalse;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch)
      throw EngineError(ErrorKind::InvalidOperation, "Cannot measure text: no font file for \"" + font.name + "\"");
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
    FcPatternGetBool(match.get(), FC_EMBOLDEN, 0, &embolden);
    auto made = std::make_unique<Face>();
    const char* path = reinterpret_cast<const char*>(file);
    if (FT_New_Face(library_, path, index, &made->face) != 0 ||
        FT_Set_Char_Size(made->face, 0, size, FT_UInt(kDpi), FT_UInt(kDpi)) != 0)
      throw EngineError(ErrorKind::InvalidOperation,
                        std::string("Cannot measure text: the font file \"") + path + "\" does not load");
    made->embolden = embolden == FcTrue;
    return made;
  }

  FT_Library library_ = nullptr;
  std::map<FaceKey, std::unique_ptr<Face>> faces_;
};

FontCache& cache() {
  static FontCache fonts;
  return fonts;
}

FT_Pos line_advance(Face& face, std::string_view text) {
  FT_Pos width = 0;
  uint32_t cp;
  for (size_t i = 0; i < text.size();) {
    if (!unicode::next_utf8(text, i, cp)) {
      cp = 0xFFFD;
      ++i;
    }
    width += face.advance(cp);
  }
  return width;
}

// The lines a text shows: those it holds, and when it wraps, each broken at its last space before
// `width` pixels (a word wider than that stands alone).
size_t shown_lines(Face& face, std::string_view text, bool wrap, double width) {
  size_t lines = 0;
  for (size_t start = 0; start <= text.size();) {
    size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    ++lines;
    if (wrap) {
      FT_Pos room = FT_Pos(width * 64), used = 0, space = face.advance(' ');
      for (size_t at = 0; at < line.size();) {
        size_t stop = std::min(line.find(' ', at), line.size());
        FT_Pos word = line_advance(face, line.substr(at, stop - at));
        if (used > 0 && used + space + word > room) {
          ++lines;
          used = word;
        } else {
          used += (used > 0 ? space : 0) + word;
        }
        at = stop + 1;
      }
    }
    start = end + 1;
  }
  return lines;
}

int digit_width(Face& face) {
  FT_Pos widest = 0;
  for (uint32_t d = '0'; d <= '9'; ++d) widest = std::max(widest, face.advance(d));
  return std::max(1, int((widest + 32) / 64));
}

}  // namespace

double text_width_pixels(const Font& font, std::string_view text) {
  std::lock_guard<std::mutex> hold(cache().lock);
  return line_advance(cache().face(font), text) / 64.0;
}

int max_digit_width_pixels(const Font& font) {
  std::lock_guard<std::mutex> hold(cache().lock);
  return digit_width(cache().face(font));
}

namespace {

// The stored cells of the area outside merged areas, row by row.
std::vector<CellPos> unmerged_cells(const Worksheet& sheet, const Area& area) {
  std::vector<CellPos> cells;
  sheet.for_each_cell(area, [&](int32_t row, int32_t column, const Cell&) {
    Area merged;
    if (!sheet.merged_area_at(row, column, merged) || merged.is_single_cell()) cells.push_back({row, column});
  });
  return cells;
}

}  // namespace

int line_height_pixels(const Font& font) {
  std::lock_guard<std::mutex> hold(cache().lock);
  return std::max(1, int((cache().face(font).face->size->metrics.height + 63) / 64));
}

void auto_fit_rows(Worksheet& sheet, const Area& area, bool only_auto) {
  // Tallest text in pixels of each row where a cell shows text.
  std::map<int32_t, double> tallest;
  for (const CellPos& p : unmerged_cells(sheet, area)) {
    std::string text = sheet.string_value(p.row, p.column);
    if (text.empty()) continue;
    const Style& style = sheet.style(p.row, p.column);
    // A wrapping cell's text stands inside the column less its padding (see column_width_to_pixels).
    const double room = std::max(1, column_width_to_pixels(sheet.column_width(p.column)) - 5);
    const int line = line_height_pixels(style.font);
    std::lock_guard<std::mutex> hold(cache().lock);
    const size_t lines = shown_lines(cache().face(style.font), text, style.alignment.wrap_text, room);
    double& h = tallest[p.row];
    h = std::max(h, double(lines) * line + 3);
  }
  for (const auto& [r, pixels] : tallest) {
    if (sheet.is_row_hidden(r) || (only_auto && sheet.has_row_height(r))) continue;
    sheet.set_row_height(r, std::min(row_pixels_to_points(int(std::min(pixels, 1e6))), kMaxRowHeight));
  }
}

void auto_fit_columns(Worksheet& sheet, const Area& area) {
  // Widest line in pixels per column; -1 where no cell shows text.
  std::vector<double> widest(size_t(area.column_count()), -1);
  for (const CellPos& p : unmerged_cells(sheet, area)) {
    std::string text = sheet.string_value(p.row, p.column);
    if (text.empty()) continue;
    const Font& font = sheet.style(p.row, p.column).font;
    double& w = widest[size_t(p.column - area.first_column)];
    for (size_t start = 0; start <= text.size();) {
      size_t end = std::min(text.find('\n', start), text.size());
      w = std::max(w, text_width_pixels(font, std::string_view(text).substr(start, end - start)));
      start = end + 1;
    }
  }
  // Widths count characters of the default font's widest digit; the cell's margins are the file's
  // padding, outside the width (see column_width_to_pixels). Rounded up to the 1/256 character the
  // files keep, so that the text always fits.
  int digit = max_digit_width_pixels(sheet.workbook().default_style().font);
  for (int32_t c = area.first_column; c <= area.last_column; ++c) {
    double pixels = widest[size_t(c - area.first_column)];
    if (pixels < 0) continue;
    double width = std::ceil(std::ceil(pixels) / digit * 256) / 256;
    sheet.set_column_width(c, std::min(width, kMaxColumnWidth));
  }
}

namespace {

// The lines of a text.
std::vector<std::string_view> text_lines(const std::string& text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.emplace_back(text.data() + start, end - start);
  lines.emplace_back(text.data() + start, text.size() - start);
  return lines;
}

}  // namespace

int32_t value_width_pixels(Worksheet& sheet, int32_t row, int32_t column) {
  const std::string text = sheet.string_value(row, column);
  const Font& font = sheet.style(row, column).font;
  double widest = 0;
  for (std::string_view line : text_lines(text)) widest = std::max(widest, text_width_pixels(font, line));
  return int32_t(std::ceil(widest));
}

int32_t value_height_pixels(Worksheet& sheet, int32_t row, int32_t column) {
  const std::string text = sheet.string_value(row, column);
  const double points = sheet.style(row, column).font.size;
  const double line = std::round(points * 15 / 11 * 4 / 3);
  return int32_t(line * double(text_lines(text).size()));
}

}  // namespace engine
