// xl/workbook.xml: the file version, the workbook's properties with the date system, the protection,
// the window, the sheets and their states, the links to other workbooks, the defined names (with the
// print areas, print titles and auto-filter ranges of the sheets), the calculation and recovery
// settings, in schema order.
#include "engine/errors.h"
#include "engine/formula/parser.h"
#include "engine/xlsx/book_bindings.h"
#include "engine/xlsx/book_write.h"
#include "engine/xlsx/settings_bindings.h"
#include "engine/xlsx/write_context.h"

namespace engine::files::xlsx {

namespace {

// Writes one definedName element: the attributes go out through the binding of a NameEntry, the
// formula as the element's text. A negative local_sheet leaves entry.local_sheet unset, for a name
// of the whole workbook; 0 is a real value, the first sheet. `item` only words the errors.
void write_name(XmlWriter& out, const std::string& name, int local_sheet, bool hidden, const std::string& comment,
                std::string_view formula, const std::string& item) {
  // The element holds the formula without its equals sign, so "=A1" goes out as "A1". The empty
  // test has to come first, since front() of an empty view is undefined.
  if (!formula.empty() && formula.front() == '=') formula.remove_prefix(1);
  // Both lengths are checked before the element is started.
  check_units("the formula of " + item, formula, kMaxFormulaText);
  check_units("the comment of " + item, comment, kMaxNameCommentUnits);
  NameEntry entry{name, comment, std::nullopt, hidden};
  if (local_sheet >= 0) entry.local_sheet = std::to_string(local_sheet);
  out.start("definedName");
  write_bound(out, kDefinedNameBinding, entry, bound::OfItem{item});
  out.text(formula, Text::Refused, "the formula of " + item).end();
}

// Area counts rows from 0 and a reference counts them from 1: first_row 0 with last_row 9 gives
// rows $1 and $10. Both corners are written even when they are the same cell.
std::string absolute_area(const Area& a) {
  return "$" + column_name(a.first_column) + "$" + std::to_string(a.first_row + 1) + ":$" + column_name(a.last_column) + "$" +
         std::to_string(a.last_row + 1);
}

// The names a sheet's page setup and auto-filter stand for, each area after the sheet's quoted name.
void write_sheet_names(XmlWriter& out, const Worksheet& ws, int index) {
  const std::string sheet = formula::quote_sheet_name(ws.name());
  // Joins the areas of several settings into one reference, repeating the sheet before each piece.
  // For a sheet quoted as Data, the rows "$1:$2" and the columns "$A:$A" give
  // "Data!$1:$2,Data!$A:$A".
  const auto refers = [&](std::initializer_list<const std::string*> parts) {
    std::string text;
    for (const std::string* part : parts) {
      if (part->empty()) continue;
      // The comma depends on the text gathered so far and not on the piece's position, so a
      // skipped empty piece leaves neither a stray comma nor a bare "Data!".
      for (const std::string& piece : split_area_list(*part))
        if (!piece.empty()) text += (text.empty() ? "" : ",") + sheet + "!" + piece;
    }
    return text;
  };
  const std::string of = " of the sheet \"" + ws.name() + "\"";
  // Of the three names this one alone is written hidden. All three pass the sheet's index, which
  // makes them local to it.
  if (const std::optional<Area>& f = ws.auto_filter())
    write_name(out, "_xlnm._FilterDatabase", index, true, "", sheet + "!" + absolute_area(*f), "the auto-filter" + of);
  const PageSetup& p = ws.page_setup();
  // The joined result is tested, not the setting: a list made up of empty pieces is not empty
  // itself but yields no reference.
  if (std::string area = refers({&p.print_area}); !area.empty())
    write_name(out, "_xlnm.Print_Area", index, false, "", area, "the print area" + of);
  if (std::string titles = refers({&p.print_title_rows, &p.print_title_columns}); !titles.empty())
    write_name(out, "_xlnm.Print_Titles", index, false, "", titles, "the print titles" + of);
}

}  // namespace

namespace bound {

void write_sheet_name(XmlWriter& out, const BoundSpec& b, const SheetEntry& s, const OfItem& of) { out.xattr(b.name, s.name, of.item); }

// The binding's name comes without a prefix. The "r:" added here relies on the xmlns:r that
// write_workbook_part declares on the root element.
void write_sheet_rid(XmlWriter& out, const BoundSpec& b, const SheetEntry& s, const OfItem&) {
  out.attr("r:" + std::string(b.name), s.rid);
}

void write_defined_name(XmlWriter& out, const BoundSpec& b, const NameEntry& n, const OfItem& of) { out.xattr(b.name, n.name, of.item); }

// An empty comment leaves the attribute out. of.item already reads like "the name "X"", so an
// error speaks of "the comment of the name "X"".
void write_name_comment(XmlWriter& out, const BoundSpec& b, const NameEntry& n, const OfItem& of) {
  if (!n.comment.empty()) out.xattr(b.name, n.comment, "the comment of " + std::string(of.item));
}

void write_ole_size(XmlWriter& out, const BoundSpec& b, const WorkbookFileInfo& info, const NoContext&) {
  if (!info.ole_size) return;
  const Area& a = *info.ole_size;
  out.attr(b.name, cell_name(a.first_row, a.first_column) + ":" + cell_name(a.last_row, a.last_column));
}

}  // namespace bound

// sheet_rids must hold an id for every sheet, in sheet order, as it is indexed without a check.
// The elements follow the schema's sequence, so a new one has to go in at its own place.
void write_workbook_part(XmlWriter& out, const Workbook& wb, const std::vector<std::string>& sheet_rids,
                         const std::vector<std::string>& link_rids, bool sort_names) {
  out.declaration();
  out.start("workbook").attr("xmlns", kSpreadsheetNs).attr("xmlns:r", kRelationshipsNs);
  if (!wb.book_options().conformance.empty()) out.attr("conformance", wb.book_options().conformance);
  const WorkbookFileInfo& info = wb.file_info();
  write_file_version(out, wb.book_options());
  write_file_sharing(out, wb.file_sharing());
  write_book_properties(out, wb.book_options(), wb.date_system() == DateSystem::D1904, info.refresh_all_connections);
  // The path is an extension element, wrapped so that a reader that does not know x15ac can pass
  // over it. Both extra namespaces are declared here, so a workbook without a path does not carry
  // them.
  if (!info.absolute_path.empty()) {
    out.start("mc:AlternateContent").attr("xmlns:mc", kMarkupCompatibilityNs).start("mc:Choice").attr("Requires", "x15ac");
    out.start("x15ac:absPath").attr("xmlns:x15ac", kAbsPathNs).attr("url", info.absolute_path, "the absolute path of the workbook").end();
    // These close mc:Choice and then mc:AlternateContent; absPath was closed on its own chain.
    out.end().end();
  }
  write_workbook_protection(out, wb.protection());
  write_book_view(out, wb.book_view(), wb.active_sheet_index(), wb.sheet_count());
  out.start("sheets");
  for (size_t i = 0; i < wb.sheet_count(); ++i) {
    const Worksheet& ws = wb.sheet(i);
    // The visibility's numeric value picks its word, so kVisibilityWords must keep the order of
    // the enum.
    const SheetEntry entry{ws.name(), std::to_string(ws.tab_id()), std::string(kVisibilityWords[size_t(ws.visibility())]), sheet_rids[i]};
    out.start(bound::kSheetElement);
    // Errors name the sheet by its position, counted from 1, because the name itself may be what
    // cannot be written.
    write_bound(out, kSheetBinding, entry, bound::OfItem{"the name of sheet " + std::to_string(i + 1)});
    out.end();
  }
  out.end();
  if (!link_rids.empty()) {
    out.start("externalReferences");
    for (const std::string& rid : link_rids) out.start("externalReference").attr("r:id", rid).end();
    out.end();
  }
  bool names = false;
  // Two loops feed the one definedNames element, so the first name from either opens it. `names`
  // then also decides whether there is an element to close.
  const auto open_names = [&] {
    if (!names) out.start("definedNames");
    names = true;
  };
  // Unsorted, the list becomes the plain sequence 0, 1, 2 and so on; sorted, it is the workbook's
  // own ordering. Either way it holds indexes for wb.name and wb.refers_to, not names.
  std::vector<size_t> order = sort_names ? wb.name_order() : std::vector<size_t>(wb.name_count());
  if (!sort_names)
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  for (size_t i : order) {
    const DefinedName& n = wb.name(i);
    int local = -1;
    if (n.scope_sheet_id >= 0) {
      const Worksheet* s = wb.sheet_by_id(n.scope_sheet_id);
      // A name whose sheet id finds no sheet is left out. This comes before open_names, so such a
      // name alone does not open an empty element.
      if (!s) continue;
      // The scope is kept as a sheet id but written as the sheet's present index.
      local = int(s->index());
    }
    open_names();
    write_name(out, n.name, local, !n.visible, n.comment, wb.refers_to(i, Syntax::A1, true), "the name \"" + n.name + "\"");
  }
  for (size_t i = 0; i < wb.sheet_count(); ++i) {
    const Worksheet& ws = wb.sheet(i);
    // This test mirrors what write_sheet_names looks at. A further kind of name added there must
    // be tested here too, or a sheet with only that kind is skipped.
    if (!ws.auto_filter() && ws.page_setup().print_area.empty() && ws.page_setup().print_title_rows.empty() &&
        ws.page_setup().print_title_columns.empty())
      continue;
    open_names();
    write_sheet_names(out, ws, int(i));
  }
  if (names) out.end();
  // Results the engine gave in place of a file's that it cannot calculate are the opener's to
  // calculate.
  CalcSettings calc = wb.calc_settings();
  // Works on a copy, so the workbook's own settings stay as they are. The flag can only be turned
  // on here: a setting already true stays true.
  calc.full_calc_on_load = calc.full_calc_on_load || wb.recalculate_on_open();
  write_calc_settings(out, calc);
  if (info.ole_size) {
    out.start("oleSize");
    write_bound(out, kOleSizeBinding, info);
    out.end();
  }
  write_declared(out, "smartTagPr", wb.book_options().smart_tag_settings);
  write_declared(out, "webPublishing", wb.book_options().web_publishing);
  write_file_recovery(out, wb.book_options());
  out.end();
}

}  // namespace engine::files::xlsx
