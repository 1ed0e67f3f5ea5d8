// xl/externalLinks/externalLinkN.xml: a link to another workbook, with the names of its sheets,
// its names and the values kept for its cells, in schema order; or to an OLE server's object.
#include <algorithm>
#include <charconv>
#include <utility>
#include <vector>

#include "engine/ascii.h"
#include "engine/errors.h"
#include "engine/xlsx/book_write.h"
#include "engine/xlsx/write_context.h"

namespace engine::files::xlsx {

namespace {

void write_kept_value(XmlWriter& out, const CellValue& v, const std::string& item) {
  switch (v.type()) {
  case CellType::Empty: return;
  case CellType::Bool: out.attr("t", "b").element("v", v.as_bool() ? "1" : "0", Text::Refused); return;
  case CellType::Error: out.attr("t", "e").element("v", error_text(v.as_error()), Text::Refused); return;
  case CellType::String:
    out.attr("t", "str");
    write_text_element(out, "v", v.as_string(), item);
    return;
  case CellType::Int:
  case CellType::Double:
  case CellType::DateTime: {
    char buf[32];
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
  if (link.data_source.empty()) throw_argument("The file of " + of + " is not named");
  out.declaration();
  out.start("externalLink").attr("xmlns", kSpreadsheetNs);
  if (link.ole) {
    out.start("oleLink").attr("xmlns:r", kRelationshipsNs).attr("r:id", target_rid);
    out.xattr("progId", link.ole->prog_id, "the program of " + of);
    if (!link.ole->items.empty()) {
      out.start("oleItems");
      for (const OleItem& item : link.ole->items) {
        out.start("oleItem").xattr("name", item.name, "an item of " + of);
        if (item.icon) out.attr("icon", "1");
        if (item.advise) out.attr("advise", "1");
        if (item.prefer_picture) out.attr("preferPic", "1");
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
    for (const ExternalSheet& s : link.sheets) out.start("sheetName").xattr("val", s.name, "a sheet name of " + of).end();
    out.end();
  }
  if (!link.names.empty()) {
    out.start("definedNames");
    std::vector<const ExternalName*> names;
    for (const ExternalName& n : link.names) names.push_back(&n);
    if (sort_names)
      std::stable_sort(names.begin(), names.end(), [](const ExternalName* a, const ExternalName* b) {
        return std::make_pair(a->sheet, ascii_lower(a->name)) < std::make_pair(b->sheet, ascii_lower(b->name));
      });
    for (const ExternalName* name : names) {
      const ExternalName& n = *name;
      const std::string item = "the name \"" + n.name + "\" of " + of;
      check_units("the formula of " + item, n.refers_to, kMaxFormulaText);
      out.start("definedName").xattr("name", n.name, item);
      if (!n.refers_to.empty()) out.attr("refersTo", n.refers_to, "the formula of " + item);
      if (n.sheet >= 0) out.int_attr("sheetId", n.sheet);
      out.end();
    }
    out.end();
  }
  bool data = false;
  for (size_t i = 0; i < link.sheets.size(); ++i) {
    const ExternalSheet& s = link.sheets[i];
    if (s.cells.empty() && !s.refresh_error) continue;
    if (!data) out.start("sheetDataSet");
    data = true;
    out.start("sheetData").int_attr("sheetId", int64_t(i));
    if (s.refresh_error) out.attr("refreshError", "1");
    int32_t row = -1;
    for (const auto& [at, value] : s.cells) {
      if (at.first != row) {
        if (row >= 0) out.end();
        row = at.first;
        out.start("row").int_attr("r", int64_t(row) + 1);
      }
      const std::string cell = cell_name(at.first, at.second);
      out.start("cell").attr("r", cell);
      write_kept_value(out, value, "the value kept for " + cell + " of " + of);
      out.end();
    }
    if (row >= 0) out.end();
    out.end();
  }
  if (data) out.end();
  out.end().end();
}

}  // namespace engine::files::xlsx
