// xl/externalLinks/externalLinkN.xml: a link to another workbook, with the names of its sheets,
// its names and the values kept for its cells, in schema order; or to an OLE server's object.
#include <algorithm>
#include <charconv>
#include <utility>
#include <vector>

#include "engine/ascii.h"
#include "engine/errors.h"
#include "engine/xlsx/book_write.h"
#include "engine/xlsx/part_bindings.h"
#include "engine/xlsx/write_context.h"

namespace engine::files::xlsx {

namespace {

// Expects the cell element to be open with no child yet, as the type attribute must go out before
// the value element. An empty value writes neither, and the reader skips such a cell.
void write_kept_value(XmlWriter& out, const CellValue& v, const std::string& item) {
  switch (v.type()) {
  case CellType::Empty: return;
  case CellType::Bool: out.attr(link_names::kValueType, link_names::kValueBoolean).element("v", v.as_bool() ? "1" : "0", Text::Refused); return;
  case CellType::Error: out.attr(link_names::kValueType, link_names::kValueError).element("v", error_text(v.as_error()), Text::Refused); return;
  case CellType::String:
    // The reader takes three text types, but text is written back as this one alone.
    out.attr(link_names::kValueType, link_names::kValueText);
    write_text_element(out, "v", v.as_string(), item);
    return;
  case CellType::Int:
  case CellType::Double:
  // No type attribute is written, because the reader takes a cell without one as a number.
  // Integers and dates go out as plain doubles.
  case CellType::DateTime: {
    char buf[32];
    // Without a precision, to_chars gives the shortest digits that read back as the same double,
    // so 0.1 stays "0.1". That fits well within 32 characters. No terminator is written, hence the
    // length taken from the end pointer.
    char* end = std::to_chars(buf, buf + sizeof buf, v.as_double()).ptr;
    out.element("v", std::string_view(buf, size_t(end - buf)), Text::Refused);
    return;
  }
  }
}

}  // namespace

void write_external_link_part(XmlWriter& out, const ExternalLink& link, size_t number, const std::string& target_rid,
                              bool sort_names) {
  const std::string of = "the external link " + std::to_string(number);
  // Checked before any output. The file's name itself is not written here: the part holds only
  // target_rid, the id of the relationship that names it.
  if (link.data_source.empty()) throw_argument("The file of " + of + " is not named");
  out.declaration();
  out.start("externalLink").attr("xmlns", kSpreadsheetNs);
  // An OLE link is complete after this branch; sheets, names and kept values are written for
  // workbook links only.
  if (link.ole) {
    out.start("oleLink").attr("xmlns:r", kRelationshipsNs).attr("r:id", target_rid);
    out.xattr(link_names::kOleProgram, link.ole->prog_id, "the program of " + of);
    if (!link.ole->items.empty()) {
      out.start("oleItems");
      for (const OleItem& item : link.ole->items) {
        out.start("oleItem").xattr(link_names::kItemName, item.name, "an item of " + of);
        if (item.icon) out.attr(link_names::kItemIcon, "1");
        if (item.advise) out.attr(link_names::kItemAdvise, "1");
        if (item.prefer_picture) out.attr(link_names::kItemPicture, "1");
        out.end();
      }
      out.end();
    }
    out.end().end();
    return;
  }
  out.start("externalBook").attr("xmlns:r", kRelationshipsNs).attr("r:id", target_rid);
  if (!link.sheets.empty()) {
    out.start("sheetNames");
    for (const ExternalSheet& s : link.sheets) out.start("sheetName").xattr(link_names::kSheetName, s.name, "a sheet name of " + of).end();
    out.end();
  }
  if (!link.names.empty()) {
    out.start("definedNames");
    // Pointers are sorted, so the link's own list keeps its order.
    std::vector<const ExternalName*> names;
    for (const ExternalName& n : link.names) names.push_back(&n);
    if (sort_names)
      std::stable_sort(names.begin(), names.end(), [](const ExternalName* a, const ExternalName* b) {
        // Sorts by sheet, then by name without regard to case. Names of no sheet (-1) come first:
        // "total" at -1 precedes "Rate" at 0, which precedes "tax" at 0. Names that compare equal
        // keep their order.
        return std::make_pair(a->sheet, ascii_lower(a->name)) < std::make_pair(b->sheet, ascii_lower(b->name));
      });
    for (const ExternalName* name : names) {
      const ExternalName& n = *name;
      const std::string item = "the name \"" + n.name + "\" of " + of;
      check_units("the formula of " + item, n.refers_to, kMaxFormulaText);
      out.start("definedName").xattr(link_names::kNameName, n.name, item);
      if (!n.refers_to.empty()) out.attr(link_names::kNameFormula, n.refers_to, "the formula of " + item);
      if (n.sheet >= 0) out.int_attr(link_names::kNameSheet, n.sheet);
      out.end();
    }
    out.end();
  }
  // Set once sheetDataSet is open, so that a link with nothing kept gets no empty element.
  bool data = false;
  for (size_t i = 0; i < link.sheets.size(); ++i) {
    const ExternalSheet& s = link.sheets[i];
    // A sheet without values is still written if its refresh failed, or that flag would be lost.
    // The index written is the place in link.sheets, so skipping a sheet shifts no other.
    if (s.cells.empty() && !s.refresh_error) continue;
    if (!data) out.start("sheetDataSet");
    data = true;
    out.start("sheetData").int_attr(link_names::kDataSheet, int64_t(i));
    if (s.refresh_error) out.attr(link_names::kDataError, "1");
    int32_t row = -1;
    for (const auto& [at, value] : s.cells) {
      // A row element opens when the row changes, which needs the cells of one row to follow each
      // other. Cells (0,0), (0,2) and (3,1) give row 1 with two cells and row 4 with one.
      if (at.first != row) {
        if (row >= 0) out.end();
        row = at.first;
        out.start("row").int_attr(link_names::kDataRow, int64_t(row) + 1);
      }
      const std::string cell = cell_name(at.first, at.second);
      out.start("cell").attr(link_names::kDataCell, cell);
      write_kept_value(out, value, "the value kept for " + cell + " of " + of);
      out.end();
    }
    // Closes the last row; row is still -1 when the sheet has only the refresh flag and no row was
    // opened.
    if (row >= 0) out.end();
    out.end();
  }
  if (data) out.end();
  out.end().end();
}

}  // namespace engine::files::xlsx
