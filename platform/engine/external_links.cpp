// Links to other workbooks: their sheets and names, the values kept for their cells, and the
// references of formulas to them.
#include <algorithm>

#include "engine/formula/evaluator.h"
#include "engine/formula/references.h"
#include "engine/workbook.h"

namespace engine {

namespace {

// The linked workbook's sheets as its names' formulas see them.
class LinkSheets : public formula::SheetNames {
 public:
  explicit LinkSheets(const ExternalLink& link) : link_(link) {}
  // Gives -1 for a name the link has no sheet of.
  int sheet_id(std::string_view name) const override {
    const ExternalSheet* s = link_.find_sheet(name);
    return s ? s->id : -1;
  }
  std::string sheet_name(int id) const override {
    for (const ExternalSheet& s : link_.sheets)
      if (s.id == id) return s.name;
    return "#REF";
  }

 private:
  const ExternalLink& link_;
};

// The text is parsed against the link's own sheets, not those of this workbook, so a sheet name in
// it resolves to the linked file's sheet even when both have one of that name.
void parse_external_name(const ExternalLink& link, ExternalName& n) {
  try {
    n.parsed = std::make_shared<const formula::Formula>(
      formula::parse_formula(n.refers_to, Syntax::A1, LinkSheets(link), formula::Host{link.id, {}}));
  } catch (const EngineError&) {
    n.parsed.reset();  // kept as text: it reads as #REF!
  }
}

// Looks at both the cell references and the names used in the tree. A reference whose sheet was
// deleted is passed over, since its id no longer points to a sheet.
bool refers_to_ids(const formula::Node& root, const std::vector<int>& ids) {
  std::vector<const formula::Ref*> refs;
  std::vector<const formula::Node*> names;
  formula::collect_references(root, refs, names);
  auto named = [&](int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  for (const formula::Ref* r : refs)
    if (!r->sheet_deleted && named(r->sheet_id)) return true;
  for (const formula::Node* n : names)
    if (named(n->name_sheet_id)) return true;
  return false;
}

// The link's own id comes along with those of its sheets, because a formula can refer to the
// linked workbook without naming one of its sheets.
std::vector<int> ids_of(const ExternalLink& link) {
  std::vector<int> ids{link.id};
  for (const ExternalSheet& s : link.sheets) ids.push_back(s.id);
  return ids;
}

}  // namespace

// Compares names ignoring ASCII case. The pointer leads into the link's list of sheets and holds
// until that list changes.
const ExternalSheet* ExternalLink::find_sheet(std::string_view name) const {
  const std::string lower = formula::ascii_lower(name);
  for (const ExternalSheet& s : sheets)
    if (formula::ascii_lower(s.name) == lower) return &s;
  return nullptr;
}

ExternalLink& Workbook::external_link(size_t index) const { return *external_link_ptr(index); }

std::shared_ptr<ExternalLink> Workbook::external_link_ptr(size_t index) const {
  if (index >= links_.size())
    throw_out_of_range("There is no external link at " + std::to_string(index) + " (" + std::to_string(links_.size()) +
                       " links)");
  return links_[index];
}

size_t Workbook::add_external_link(std::string_view data_source, const std::vector<std::string>& sheet_names) {
  if (data_source.empty()) throw_argument("The file name of an external link cannot be empty");
  // The sheets are another workbook's, named as it names them: a name this workbook could not
  // give a sheet of its own (one holding '[' or ':') is kept, and quoted in formulas.
  for (size_t i = 0; i < sheet_names.size(); ++i) {
    if (sheet_names[i].empty()) throw_argument("A sheet name of an external link cannot be empty");
    if (utf16_units(sheet_names[i]) > kMaxSheetNameUnits)
      throw_argument("The sheet name \"" + sheet_names[i] + "\" of an external link is longer than 31 UTF-16 units");
    // Names that differ by case alone, as "Data" and "data", are refused too: find_sheet would
    // give the first for both.
    for (size_t k = 0; k < i; ++k)
      if (formula::ascii_lower(sheet_names[k]) == formula::ascii_lower(sheet_names[i]))
        throw_argument("The sheet name \"" + sheet_names[i] + "\" is given twice");
  }
  auto link = std::make_shared<ExternalLink>();
  link->id = new_external_id();
  link->data_source = link->original_data_source = std::string(data_source);
  for (const std::string& name : sheet_names) link->sheets.push_back({name, new_external_id(), false, {}});
  links_.push_back(std::move(link));
  // The table external_of_id answers from was built without the new ids, so it has to be built
  // again at the next question.
  external_ids_made_ = false;
  return links_.size() - 1;
}

void Workbook::add_external_name(size_t index, std::string_view name, std::string_view refers_to, int sheet) {
  ExternalLink& link = external_link(index);
  if (name.empty()) throw_argument("An external name cannot be empty");
  // Here -1 means a name of the linked workbook as a whole; 0 and up is a place in the link's list
  // of sheets.
  if (sheet < -1 || sheet >= int(link.sheets.size()))
    throw_out_of_range("The external link has no sheet " + std::to_string(sheet));
  ExternalName n;
  n.name = std::string(name);
  n.refers_to = std::string(refers_to);
  n.sheet = sheet;
  parse_external_name(link, n);
  link.names.push_back(std::move(n));
  formulas_changed();
}

void Workbook::remove_external_link(size_t index, bool as_local) {
  // This shared pointer keeps the link alive past the erase below, and the rewriting reads its ids
  // and sheet names.
  std::shared_ptr<ExternalLink> link = external_link_ptr(index);
  rewrite_formulas([&](formula::Formula& f) {
    // Ids of the removed link become -1, or the id of this workbook's sheet of the same name when
    // as_local is set and there is one. Ids of other sheets and links pass through unchanged.
    return formula::remap_sheets(f.root, [&](int id) {
      if (id == link->id) return -1;
      for (const ExternalSheet& s : link->sheets) {
        if (s.id != id) continue;
        const Worksheet* local = as_local ? find_sheet(s.name) : nullptr;
        return local ? local->id() : -1;
      }
      return id;
    });
  });
  links_.erase(links_.begin() + long(index));
  external_ids_made_ = false;
  formulas_changed();
}

// Defined names are searched before cells. With visible_only hidden names are skipped, but
// formulas in cells still count.
bool Workbook::external_link_referred(size_t index, bool visible_only) const {
  const std::vector<int> ids = ids_of(external_link(index));
  bool found = false;
  for (const DefinedName& n : names_)
    if (n.refers_to && (n.visible || !visible_only) && refers_to_ids(n.refers_to->root, ids)) return true;
  for (const auto& s : sheets_) {
    s->cells_.read_formula_cells([&](CellPos, Cell& c) {
      // The walk over the cells cannot be stopped from here, so once a reference is found the
      // remaining cells skip the search of their trees.
      if (!found && refers_to_ids(c.formula_->formula.root, ids)) found = true;  // the tree names the same links
    });
    if (found) return true;
  }
  return false;
}

const ExternalLink* Workbook::external_of_id(int id, int* sheet) const {
  // Ids of links and their sheets run downwards from -2, and next_external_id_ lies below the ones
  // given out. Anything outside that span belongs to no link.
  if (id > -2 || id <= next_external_id_) return nullptr;
  if (!external_ids_made_) {
    // An id maps to slot -2 - id: -2 to 0, -3 to 1, -4 to 2. Slots start empty, so the ids of a
    // removed link answer null.
    external_ids_.assign(size_t(-2 - next_external_id_ + 1), {nullptr, -1});
    for (const auto& link : links_) {
      external_ids_[size_t(-2 - link->id)] = {link.get(), -1};
      for (size_t i = 0; i < link->sheets.size(); ++i)
        external_ids_[size_t(-2 - link->sheets[i].id)] = {link.get(), int(i)};
    }
    external_ids_made_ = true;
  }
  const auto& slot = external_ids_[size_t(-2 - id)];
  if (sheet) *sheet = slot.second;
  return slot.first;
}

}  // namespace engine
