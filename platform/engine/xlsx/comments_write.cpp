// A sheet's comments: the notes (xl/commentsN.xml) with the legacy drawing of their boxes, and the
// threads of threaded comments with the persons who wrote them.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <random>

#include "engine/ascii.h"
#include "engine/datetime.h"
#include "engine/number_format.h"
#include "engine/xlsx/book_write.h"
#include "engine/xlsx/cell_bindings.h"
#include "engine/xlsx/write_context.h"

namespace engine::files::xlsx {

namespace {

// A braced GUID of random bits (version 4), as the threads name their entries and persons.
std::string new_guid() {
  std::random_device rd;
  const auto word = [&] { return uint64_t(rd()) << 32 | uint64_t(rd()); };
  const uint64_t a = word(), b = word();
  char buf[48];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-4%03X-%04X-%012llX}", unsigned(a >> 32), unsigned(a >> 16 & 0xFFFF),
                unsigned(a & 0xFFF), unsigned((b >> 48 & 0x3FFF) | 0x8000), static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
  return buf;
}

std::string where(const Worksheet& ws, const Comment& c) {
  return "the comment in " + cell_name(c.cell.row, c.cell.column) + " of the sheet \"" + ws.name() + "\"";
}

// Points as a box's style gives them, in the fewest digits that read back as the size ("108", "59.25");
// a size too small for a plain decimal is none.
std::string points_text(double pt) {
  const std::string s = number_to_exact_text(pt);
  return (s.find('E') == std::string::npos ? s : "0") + "pt";
}

// The name of `value` in a table of the box's names (the table's first, its default, for a value it
// does not hold: the bridge lets no other in).
template <size_t N>
std::string_view box_name(const CommentBoxName (&table)[N], int8_t value) {
  const CommentBoxName* e = comment_box_entry(table, value);
  return (e ? e : &table[0])->name;
}

}  // namespace

const std::string& Persons::id_of(const ThreadedNote& note) {
  const std::string key = note.author_name + '\0' + note.author_user_id + '\0' + note.author_provider_id;
  auto [it, added] = index_.emplace(key, list_.size());
  if (added) list_.push_back({note.author_name, note.author_user_id, note.author_provider_id, new_guid()});
  return list_[it->second].id;
}

void Persons::write(XmlWriter& out) const {
  out.declaration();
  out.start("personList")
    .attr("xmlns", kThreadedCommentsNs)
    .attr("xmlns:x", kSpreadsheetNs);
  for (const Person& p : list_) {
    out.start("person").attr(cell_names::kPersonName, p.name, "the author of a threaded comment").attr(cell_names::kPersonId, p.id);
    if (!p.user_id.empty()) out.attr(cell_names::kPersonUser, p.user_id, "the user id of a threaded comment's author");
    out.attr(cell_names::kPersonProvider, p.provider_id.empty() ? std::string("None") : p.provider_id, "the provider id of a threaded comment's author");
    out.end();
  }
  out.end();
}

// The cells a note's box covers, as its x:Anchor gives them to programs that size the box by it:
// from 15 pixels into the column after its cell and 10 into the row above, as wide and high as
// the box (at 96 pixels to the inch) over the sheet's columns and rows; each corner as its column
// or row and the pixels into it, for a box of the default size too.
std::string note_anchor(const Worksheet& ws, const Comment& c) {
  const int32_t left = std::min(c.cell.column + 1, int32_t(kMaxColumn)), top = c.cell.row > 0 ? c.cell.row - 1 : 0;
  char anchor[128];  // six numbers of up to 20 characters and their separators
  // The line and offset where `pixels` past `offset` into line `first` end; a walk of a bounded
  // number of lines, as boxes are at most a few thousand pixels.
  const auto end_of = [](int32_t first, int32_t last, long offset, long pixels, auto&& size) {
    long rest = offset + pixels;
    int32_t i = first;
    for (int32_t steps = 0; i < last && steps < 4096; ++i, ++steps) {
      const long s = size(i);
      if (rest < s) break;
      rest -= s;
    }
    return std::pair<int32_t, long>(i, rest);
  };
  const long width = std::lround(c.width_pt * 96 / 72), height = std::lround(c.height_pt * 96 / 72);
  const auto [right, right_offset] =
    end_of(left, int32_t(kMaxColumn), 15, width, [&](int32_t i) { return long(column_width_to_pixels(ws.column_width(i))); });
  const auto [bottom, bottom_offset] =
    end_of(top, int32_t(kMaxRow), 10, height, [&](int32_t i) { return std::lround(ws.view_row_height(i) * 96 / 72); });
  std::snprintf(anchor, sizeof anchor, "%d, 15, %d, 10, %d, %ld, %d, %ld", left, top, right, right_offset, bottom, bottom_offset);
  return anchor;
}

bool has_threads(const Worksheet& ws) {
  for (const Comment& c : ws.comments())
    if (!c.thread.empty()) return true;
  return false;
}

void write_comments_part(XmlWriter& out, const Worksheet& ws) {
  out.declaration();
  out.start("comments").attr("xmlns", kSpreadsheetNs);
  std::vector<std::string_view> authors;
  std::map<std::string_view, size_t> author_index;
  for (const Comment& c : ws.comments())
    if (author_index.emplace(c.author, authors.size()).second) authors.push_back(c.author);
  out.start("authors");
  for (std::string_view a : authors) out.element("author", a, Text::Refused, "the author of a comment of the sheet \"" + ws.name() + "\"");
  out.end();
  out.start("commentList");
  for (const Comment& c : ws.comments()) {
    out.start(cell_names::kNoteElement)
      .attr(cell_names::kNoteRef, cell_name(c.cell.row, c.cell.column))
      .int_attr(cell_names::kNoteAuthor, int64_t(author_index[c.author]));
    out.start(cell_names::kNoteText).start(cell_names::kTextRun);
    write_run_font(out, c.font);
    // A thread without a note of its own shows its entries there.
    write_text_element(out, cell_names::kRunText, c.note.empty() ? c.thread_text() : c.note, where(ws, c));
    out.end().end().end();
  }
  out.end().end();
}

void write_comments_drawing(XmlWriter& out, const Worksheet& ws, size_t number) {
  out.start("xml")
    .attr("xmlns:v", kVmlNs)
    .attr("xmlns:o", kVmlOfficeNs)
    .attr("xmlns:x", kVmlExcelNs);
  out.start("o:shapelayout").attr("v:ext", "edit").start("o:idmap").attr("v:ext", "edit").int_attr("data", int64_t(number)).end().end();
  out.start("v:shapetype").attr(cell_names::kShapeId, "_x0000_t202").attr("coordsize", "21600,21600").attr("o:spt", "202");
  out.attr("path", "m,l,21600r21600,l21600,xe");
  out.start("v:stroke").attr("joinstyle", "miter").end();
  out.start("v:path").attr("gradientshapeok", cell_names::kVmlTrue).attr("o:connecttype", "rect").end();
  out.end();
  size_t shape = number * 1024;
  for (const Comment& c : ws.comments()) {
    const int32_t r = c.cell.row, col = c.cell.column;
    const std::string anchor = note_anchor(ws, c);
    char id[32];
    std::snprintf(id, sizeof id, "_x0000_s%zu", ++shape);
    out.start("v:shape").attr(cell_names::kShapeId, id).attr(cell_names::kShapeType, "#_x0000_t202");
    out.attr(cell_names::kShapeStyle, "position:absolute;margin-left:59.25pt;margin-top:1.5pt;width:" + points_text(c.width_pt) +
                                        ";height:" + points_text(c.height_pt) + ";z-index:1;visibility:" + std::string(c.visible ? cell_names::kVmlVisible : cell_names::kVmlHidden));
    const std::string fill = c.fill_as_read.empty() ? comment_fill_text(c.fill_argb) : c.fill_as_read;
    out.attr(cell_names::kShapeFill, fill).attr("o:insetmode", cell_names::kVmlAuto);
    out.start("v:fill").attr("color2", fill).end();
    out.start("v:shadow").attr("on", cell_names::kVmlTrue).attr("color", "black").attr("obscured", cell_names::kVmlTrue).end();
    out.start("v:path").attr("o:connecttype", "none").end();
    std::string box_style(box_name(kCommentOrientation, c.text_orientation));
    box_style += box_style.empty() ? "mso-direction-alt:auto" : ";mso-direction-alt:auto";
    if (c.auto_size) box_style += ";mso-fit-shape-to-text:t";
    const std::string align = ascii_lower(box_name(kCommentHorizontal, c.text_horizontal));
    out.start("v:textbox").attr(cell_names::kShapeStyle, box_style).start("div").attr(cell_names::kShapeStyle, "text-align:" + align).end().end();
    out.start("x:ClientData").attr("ObjectType", "Note");
    out.start("x:MoveWithCells").end().start("x:SizeWithCells").end();
    out.element("x:Anchor", anchor, Text::Refused);
    out.element("x:AutoFill", "False", Text::Refused);
    if (c.text_horizontal != kCommentAlignLeft) out.element("x:TextHAlign", box_name(kCommentHorizontal, c.text_horizontal), Text::Refused);
    if (c.text_vertical != kCommentAlignTop) out.element("x:TextVAlign", box_name(kCommentVertical, c.text_vertical), Text::Refused);
    out.element("x:Row", std::to_string(r), Text::Refused);
    out.element("x:Column", std::to_string(col), Text::Refused);
    if (c.visible) out.start("x:Visible").end();
    out.end().end();
  }
  out.end();
}

void write_threaded_comments(XmlWriter& out, const Workbook& wb, const Worksheet& ws, Persons& persons) {
  out.declaration();
  out.start("ThreadedComments")
    .attr("xmlns", kThreadedCommentsNs)
    .attr("xmlns:x", kSpreadsheetNs);
  for (const Comment& c : ws.comments()) {
    std::string first;
    for (const ThreadedNote& n : c.thread) {
      const std::string id = new_guid();
      out.start("threadedComment").attr(cell_names::kThreadRef, cell_name(c.cell.row, c.cell.column));
      // The time as the format writes it, from the serial of the workbook's date system.
      DateTimeParts d;
      if (!parts_from_serial(n.created, wb.date_system(), d)) d = DateTimeParts();
      char when[48];
      std::snprintf(when, sizeof when, "%04d-%02d-%02dT%02d:%02d:%02d.%02d", d.year, d.month, d.day, d.hour, d.minute, d.second,
                    d.microsecond / 10000);
      out.attr(cell_names::kThreadTime, when).attr(cell_names::kThreadPerson, persons.id_of(n)).attr(cell_names::kThreadId, id);
      if (!first.empty()) out.attr(cell_names::kThreadParent, first);
      write_text_element(out, cell_names::kThreadText, n.text, where(ws, c));
      out.end();
      if (first.empty()) first = id;
    }
  }
  out.end();
}

}  // namespace engine::files::xlsx
