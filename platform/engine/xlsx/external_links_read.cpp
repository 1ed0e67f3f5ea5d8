// The links to other workbooks (and to OLE servers' objects) of a package: each <externalReference>
// of the workbook part, its externalLink part and the file its relationship names; then the links
// put into the workbook.
#include <cmath>
#include <cstdlib>

#include "engine/xlsx/part_bindings.h"
#include "engine/xlsx/part_references.h"
#include "engine/xlsx/reader.h"
#include "engine/xlsx/text_escape.h"
#include "engine/xlsx/workbook_build.h"

namespace engine::files::xlsx {

namespace {

// A link to an OLE server's object: the object as its relationship names it (external, never
// opened), the program's name and the items it offers.
ExternalLink read_ole_link(const Package& pkg, const std::string& part, const XmlNode& ole) {
  // Anything thrown while this runs ends as the error text of the one link being read, so a
  // half-filled link never leaves the function.
  ExternalLink link;
  const auto rels = pkg.rels(part);
  const auto rel = rels.find(ole.get(link_names::kOleId));
  // The relationship has to exist, be external, be of the OLE object kind and name a target.
  // Failing one of these refuses the whole link.
  if (rel == rels.end() || !rel->second.external || rel->second.kind != RelType::OleObject || rel->second.target.empty())
    throw_argument("its OLE link names no object");
  link.data_source = link.original_data_source = rel->second.target;
  // Filling this optional is what marks the link as an OLE one: put_external_links and the part's
  // writer both branch on it.
  OleLink& read = link.ole.emplace();
  read.prog_id = ole.xstring(link_names::kOleProgram);
  if (read.prog_id.empty()) throw_argument("its OLE link names no program");
  if (const XmlNode* items = ole.child("oleItems"))
    for (const XmlNode& n : items->children) {
      if (n.name != "oleItem") continue;
      OleItem& item = read.items.emplace_back();
      item.name = n.xstring(link_names::kItemName);
      item.icon = truthy(n.get(link_names::kItemIcon));
      item.advise = truthy(n.get(link_names::kItemAdvise));
      item.prefer_picture = truthy(n.get(link_names::kItemPicture));
    }
  return link;
}

// Reads one external link part, or throws with the reason it cannot be used. The sheet names must
// be read before the defined names and the kept values, since both refer to a sheet by its
// position in link.sheets and are checked against that list's size.
ExternalLink read_link_part(const Package& pkg, const std::string& part) {
  std::optional<XmlNode> root = pkg.xml(part);
  if (!root) throw_argument("the part is missing");
  // Stays null for a root of another name too, so the checks below test the root's name again
  // before they look for the other kinds of link.
  const XmlNode* book = root->name == "externalLink" ? root->child("externalBook") : nullptr;
  if (!book) {
    if (root->name == "externalLink" && root->child("oleLink")) return read_ole_link(pkg, part, *root->child("oleLink"));
    if (root->name == "externalLink" && root->child("ddeLink"))
      throw_argument("it is a link to a DDE server, which the engine does not keep");
    throw_argument("it holds no link to a workbook");
  }
  ExternalLink link;
  // The file: the relationship the book names, or the part's one link to a file when it names none.
  const auto rels = pkg.rels(part);
  // When the book has no id attribute, the result of this lookup does not count: the block below
  // sets the iterator anew or leaves it at the end.
  auto rel = rels.find(book->get(link_names::kBookId));
  if (!book->attr(link_names::kBookId)) {
    size_t paths = 0;
    // The count goes up only for external relationships of the two path kinds, as it is the last
    // operand, and the first match is remembered. With one match that relationship is the file;
    // with two the count is 2, the choice is ambiguous and the link is refused, as it is with
    // none.
    for (auto it = rels.begin(); it != rels.end(); ++it)
      if (it->second.external && (it->second.kind == RelType::ExternalLinkPath || it->second.kind == RelType::ExternalLinkPathMissing) && ++paths == 1)
        rel = it;
    if (paths != 1) rel = rels.end();
  }
  if (rel == rels.end() || rel->second.target.empty()) throw_argument("it names no file");
  link.data_source = link.original_data_source = rel->second.target;
  link.path_missing = rel->second.kind == RelType::ExternalLinkPathMissing;
  if (const XmlNode* names = book->child("sheetNames"))
    for (const XmlNode& n : names->children) {
      if (n.name != "sheetName") continue;
      // Checked before the push, so a list of exactly kMaxXlsxSheets names still passes and the
      // next one refuses the link.
      if (link.sheets.size() >= kMaxXlsxSheets)
        throw_argument("it names more than " + std::to_string(kMaxXlsxSheets) + " sheets");
      // The position in this list is the sheet's index for the names and values that follow. Its
      // cells are filled in further down.
      link.sheets.push_back({n.xstring(link_names::kSheetName), -1, false, {}});
    }
  if (const XmlNode* names = book->child("definedNames"))
    for (const XmlNode& n : names->children) {
      if (n.name != "definedName") continue;
      ExternalName name;
      name.name = n.xstring(link_names::kNameName);
      name.refers_to = n.get(link_names::kNameFormula);
      // -1 stands for a name that belongs to no single sheet; the writer leaves the attribute out
      // for it.
      name.sheet = n.attr(link_names::kNameSheet) ? integer_in(n.get(link_names::kNameSheet), -1, INT32_MAX) : -1;
      // The size is cast to int so that -1 compares as a signed number; against an unsigned size
      // it would become huge and be refused. With two sheets listed, -1, 0 and 1 pass and 2
      // throws.
      if (name.sheet >= int(link.sheets.size())) throw_argument("the name \"" + name.name + "\" names a sheet it does not list");
      link.names.push_back(std::move(name));
    }
  if (const XmlNode* data = book->child("sheetDataSet"))
    for (const XmlNode& d : data->children) {
      if (d.name != "sheetData") continue;
      // A sheetData without a sheet index gets -1 here and is refused by the next check, unlike a
      // name, for which -1 is valid.
      const int32_t sheet = integer_in(d.get(link_names::kDataSheet, "-1"), -1, INT32_MAX);
      if (sheet < 0 || sheet >= int32_t(link.sheets.size())) throw_argument("it keeps values of a sheet it does not list");
      // The reference stays valid through the loop because no sheet is added any more. A second
      // sheetData for the same sheet adds to the same cells.
      ExternalSheet& s = link.sheets[size_t(sheet)];
      s.refresh_error = truthy(d.get(link_names::kDataError));
      for (const XmlNode& row : d.children)
        for (const XmlNode& c : row.children) {
          // The position comes from the cell's own reference; the row element's number is not
          // consulted.
          if (c.name != "cell") continue;
          CellPos at;
          if (!try_parse_cell_name(c.get(link_names::kDataCell), at))
            throw_argument("it keeps a value of the cell \"" + c.get(link_names::kDataCell) + "\"");
          const XmlNode* v = c.child("v");
          // A cell without a value element leaves no entry, yet its reference has already been
          // checked.
          if (!v) continue;
          // A cell that states no type holds a number.
          const std::string t = c.get(link_names::kValueType, std::string(link_names::kValueNumber));
          CellValue value;
          ErrorValue e;
          // The element's own text is the string for all three types; no index into a string table
          // is looked up, even for the shared type.
          if (t == link_names::kValueText || t == link_names::kValueShared || t == link_names::kValueInline) {
            std::string text = v->text;
            decode_escapes(text, true);
            value = CellValue::string(text);
          } else if (t == link_names::kValueBoolean)
            value = CellValue::boolean(truthy(v->text));
          else if (t == link_names::kValueError)
            value = CellValue::error(parse_error_text(v->text, e) ? e : ErrorValue::NA);
          else {
            char* end = nullptr;
            const double d = std::strtod(v->text.c_str(), &end);
            // Text with no number at its start is refused, and so is one that does not give a
            // finite double: "1e999" overflows to infinity. A single such value refuses the whole
            // link.
            if (end == v->text.c_str() || !std::isfinite(d)) throw_argument("it keeps \"" + v->text + "\" as a number");
            value = CellValue::number(d);
          }
          // A later cell with the same reference replaces the earlier value.
          s.cells[{at.row, at.column}] = std::move(value);
        }
    }
  return link;
}

}  // namespace

// Returns one entry for each externalReference, in the workbook's order, whether or not it could
// be read. put_external_links relies on this, as a link's place in the list is what formulas name
// it by.
std::vector<ExternalLinkRead> read_external_links(const Package& pkg, const XmlNode& workbook,
                                                  const std::map<std::string, Package::Rel>& rels, const std::string& rels_in) {
  std::vector<ExternalLinkRead> out;
  const XmlNode* refs = workbook.child("externalReferences");
  if (!refs) return out;
  for (const XmlNode& r : refs->children) {
    if (r.name != "externalReference") continue;
    // Added before anything can fail, so a link that cannot be read still takes up its place.
    ExternalLinkRead& read = out.emplace_back();
    const auto rel = rels.find(r.get(link_names::kReferenceId));
    // The name shown in warnings: the part's name, or the id in brackets, such as "(rId7)", when
    // the relationship is absent or leads outside the package.
    read.part = rel == rels.end() || rel->second.external ? "(" + r.get(link_names::kReferenceId) + ")" : rel->second.target;
    try {
      // Has to come before read_link_part, because read.part may be the bracketed id and not a
      // part's name.
      if (const std::string why = reference_fault(pkg, rels, rels_in, r.get(link_names::kReferenceId), Referred::ExternalLink); !why.empty())
        throw_argument("it leads to no external link part: " + why);
      read.link = read_link_part(pkg, read.part);
    } catch (const EngineError& e) {
      // One bad link does not stop the others. A non-empty error is how put_external_links knows
      // that the link was not read.
      read.error = e.what();
    }
  }
  return out;
}

// A link that is not kept leaves its place: formulas naming a later one are renumbered, those
// naming it are kept as values.
void put_external_links(std::vector<ExternalLinkRead>& links, BookCells& book, std::vector<FileWarning>* warnings) {
  Workbook& wb = book.workbook();
  for (ExternalLinkRead& r : links) {
    std::string error = r.error;
    if (error.empty()) {
      // The count before adding tells the handler below whether the link had already gone in when
      // something threw.
      const size_t kept = wb.external_link_count();
      try {
        std::vector<std::string> sheets;
        for (const ExternalSheet& s : r.link.sheets) sheets.push_back(s.name);
        const size_t i = wb.add_external_link(r.link.data_source, sheets);
        ExternalLink& link = wb.external_link(i);
        link.path_missing = r.link.path_missing;
        link.ole = std::move(r.link.ole);
        if (link.ole)
          add_warning(warnings, WarningKind::Limitation,
                      "the external link part \"" + r.part + "\" links to an object of " + link.ole->prog_id +
                        ", which the engine does not update: the formulas that name it keep the results the file holds");
        // Runs over the names just passed to add_external_link, so that index k means the same
        // sheet in both links.
        for (size_t k = 0; k < sheets.size(); ++k) {
          link.sheets[k].cells = std::move(r.link.sheets[k].cells);
          link.sheets[k].refresh_error = r.link.sheets[k].refresh_error;
        }
        for (const ExternalName& n : r.link.names) wb.add_external_name(i, n.name, n.refers_to, n.sheet);
        // Places count from 1, since 0 marks a link that is not kept. In a workbook without links,
        // three links of which the second fails give 1, 0, 2.
        book.link_places.push_back(i + 1);
        continue;
      } catch (const EngineError& e) {
        error = e.what();
        // Takes out a link that was added but then failed, for instance on one of its names. If
        // the adding itself threw, the count is unchanged and nothing is removed.
        if (wb.external_link_count() > kept) wb.remove_external_link(kept);
      }
    }
    // Reached both by links that could not be read and by those the workbook refused; a link that
    // was put in has already left through the continue.
    add_warning(warnings, WarningKind::Limitation,
                "the external link part \"" + r.part + "\" is not kept (" + error + "): the formulas that name it keep their values");
    book.link_places.push_back(0);
    book.renumbered = true;
  }
  // The cells and OLE data have been moved out of the entries, so they are of no further use to
  // the caller.
  links.clear();
}

}  // namespace engine::files::xlsx
