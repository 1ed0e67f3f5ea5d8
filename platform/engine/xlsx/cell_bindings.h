#pragma once
// The attributes of what a sheet holds at its cells: the cell data's rows, cells and formulas
// (sheet_cells_read.cpp, sheet_cells_write.cpp), the merged areas and hyperlinks
// (sheet_links_read.cpp, sheet_links_write.cpp), the notes and the threads of comments (comments_read.cpp,
// comments_write.cpp). Each is named once here, its name (and a word of its value) checked against
// its element's declaration when the build compiles it; the readers and writers take the names from
// here and read and write the values with their own code, which keeps a cell's read and write free
// of any look-up by row. The tables below are the attributes the load's survey keeps of each
// element (attribute_survey.h, `kKept`); a hint the cells' reader takes as what it means (a row's
// spans, a shared formula's index) is taken without being kept.

#include <stdexcept>
#include <string_view>

#include "engine/xlsx/attribute_binding.h"

namespace engine::files::xlsx {

namespace bound {
constexpr std::string_view kRow = schema_attributes("worksheet", "row");
constexpr std::string_view kCell = schema_attributes("worksheet", "c");
constexpr std::string_view kFormula = schema_attributes("worksheet", "f");
constexpr std::string_view kHyperlink = schema_attributes("worksheet", "hyperlink");
constexpr std::string_view kMergeCells = schema_attributes("worksheet", "mergeCells");
constexpr std::string_view kMergeCell = schema_attributes("worksheet", "mergeCell");
constexpr std::string_view kComment = schema_attributes("comments", "comment");
// The parts of threaded comments, which the schema's files do not declare: an entry of a thread,
// and a person who wrote one.
constexpr std::string_view kThreadedComment = "ref dT personId id parentId";
constexpr std::string_view kPerson = "displayName id userId providerId";
// The legacy drawing of the notes' boxes (VML, which the schema's files do not declare either): the
// attributes of its shapes and their parts that the notes' reader and writer both name, and the
// keys of a shape's style.
constexpr std::string_view kVmlShape = "id type style fillcolor";
constexpr std::string_view kVmlStyle = "width height";

// The child `child` of `element` of `part` (kSchemaElements); one the schema does not declare there
// fails the build.
constexpr std::string_view declared_child(std::string_view part, std::string_view element, std::string_view child) {
  for (const SchemaElement& e : kSchemaElements)
    if (e.part == part && e.element == element)
      for (size_t at = 0; at < e.children.size();) {
        size_t end = e.children.find(' ', at);
        if (end == std::string_view::npos) end = e.children.size();
        if (e.children.substr(at, end - at) == child) return child;
        at = end + 1;
      }
  throw std::logic_error("a child the schema does not declare");
}

// The word `word` of the enumeration the declaration `attributes` gives `name`; a word it does not
// hold fails the build.
constexpr std::string_view declared_word(std::string_view attributes, std::string_view name, std::string_view word) {
  const std::string_view type = declared_attribute(attributes, name).type;
  if (type.size() < 2 || type.front() != '(' || type.back() != ')') throw std::logic_error("an attribute of no enumeration");
  for (size_t at = 1; at < type.size();) {
    size_t end = type.find('|', at);
    if (end == std::string_view::npos) end = type.size() - 1;
    if (type.substr(at, end - at) == word) return word;
    at = end + 1;
  }
  throw std::logic_error("a word the enumeration does not hold");
}
}  // namespace bound

namespace cell_names {
// A row: its number (from 1), its columns' span, its style and whether it has one, its height and
// whether it is its own, whether it is hidden, its outline's level and whether its group is
// collapsed.
inline constexpr std::string_view kRowNumber = bound::declared_name(bound::kRow, "r");
inline constexpr std::string_view kRowSpans = bound::declared_name(bound::kRow, "spans");
inline constexpr std::string_view kRowStyle = bound::declared_name(bound::kRow, "s");
inline constexpr std::string_view kRowCustomFormat = bound::declared_name(bound::kRow, "customFormat");
inline constexpr std::string_view kRowHeight = bound::declared_name(bound::kRow, "ht");
inline constexpr std::string_view kRowCustomHeight = bound::declared_name(bound::kRow, "customHeight");
inline constexpr std::string_view kRowHidden = bound::declared_name(bound::kRow, "hidden");
inline constexpr std::string_view kRowOutlineLevel = bound::declared_name(bound::kRow, "outlineLevel");
inline constexpr std::string_view kRowCollapsed = bound::declared_name(bound::kRow, "collapsed");
// A cell: its place, its style and the type of its value.
inline constexpr std::string_view kCellPlace = bound::declared_name(bound::kCell, "r");
inline constexpr std::string_view kCellStyle = bound::declared_name(bound::kCell, "s");
inline constexpr std::string_view kCellType = bound::declared_name(bound::kCell, "t");
// The types of a cell's value: a boolean, a number, an error, a shared string, a formula's text and
// a text of the cell's own.
inline constexpr std::string_view kTypeBoolean = bound::declared_word(bound::kCell, kCellType, "b");
inline constexpr std::string_view kTypeNumber = bound::declared_word(bound::kCell, kCellType, "n");
inline constexpr std::string_view kTypeError = bound::declared_word(bound::kCell, kCellType, "e");
inline constexpr std::string_view kTypeShared = bound::declared_word(bound::kCell, kCellType, "s");
inline constexpr std::string_view kTypeFormulaText = bound::declared_word(bound::kCell, kCellType, "str");
inline constexpr std::string_view kTypeInline = bound::declared_word(bound::kCell, kCellType, "inlineStr");
// A formula: its kind, the area of an array or of a shared formula's group, whether it is
// calculated at every calculation, and a shared formula's group.
inline constexpr std::string_view kFormulaType = bound::declared_name(bound::kFormula, "t");
inline constexpr std::string_view kFormulaRef = bound::declared_name(bound::kFormula, "ref");
inline constexpr std::string_view kFormulaAlways = bound::declared_name(bound::kFormula, "ca");
inline constexpr std::string_view kFormulaShared = bound::declared_name(bound::kFormula, "si");
// The kinds of formula: an array's, a shared one's, a data table's.
inline constexpr std::string_view kKindArray = bound::declared_word(bound::kFormula, kFormulaType, "array");
inline constexpr std::string_view kKindShared = bound::declared_word(bound::kFormula, kFormulaType, "shared");
inline constexpr std::string_view kKindDataTable = bound::declared_word(bound::kFormula, kFormulaType, "dataTable");
// A hyperlink: its area, its relationship (written r:id), its place in the workbook, the text it
// shows and its screen tip.
inline constexpr std::string_view kLinkRef = bound::declared_name(bound::kHyperlink, "ref");
inline constexpr std::string_view kLinkId = bound::declared_name(bound::kHyperlink, "id");
inline constexpr std::string_view kLinkLocation = bound::declared_name(bound::kHyperlink, "location");
inline constexpr std::string_view kLinkDisplay = bound::declared_name(bound::kHyperlink, "display");
inline constexpr std::string_view kLinkTooltip = bound::declared_name(bound::kHyperlink, "tooltip");
// The merged areas: their count, and each one's area.
inline constexpr std::string_view kMergeCount = bound::declared_name(bound::kMergeCells, "count");
inline constexpr std::string_view kMergeRef = bound::declared_name(bound::kMergeCell, "ref");
// A note: its cell and its author's place in the part's authors.
inline constexpr std::string_view kNoteRef = bound::declared_name(bound::kComment, "ref");
inline constexpr std::string_view kNoteAuthor = bound::declared_name(bound::kComment, "authorId");
// The elements of a note: the note, its text, the text's runs and the text of a run or of a text
// without runs (a cell's text of its own has the same).
inline constexpr std::string_view kNoteElement = bound::declared_child("comments", "commentList", "comment");
inline constexpr std::string_view kNoteText = bound::declared_child("comments", "comment", "text");
inline constexpr std::string_view kTextRun = bound::declared_child("comments", "text", "r");
inline constexpr std::string_view kRunText = bound::declared_child("comments", "r", "t");
static_assert(kTextRun == bound::declared_child("worksheet", "is", "r") && kRunText == bound::declared_child("worksheet", "r", "t") &&
              kRunText == bound::declared_child("worksheet", "is", "t") && kRunText == bound::declared_child("comments", "text", "t"));
// A shape of the legacy drawing: its id, its type, its style and its fill's colour; a fill's type and
// a text box's style are named alike. The keys of its style that give its size.
inline constexpr std::string_view kShapeId = bound::declared_name(bound::kVmlShape, "id");
inline constexpr std::string_view kShapeType = bound::declared_name(bound::kVmlShape, "type");
inline constexpr std::string_view kShapeStyle = bound::declared_name(bound::kVmlShape, "style");
inline constexpr std::string_view kShapeFill = bound::declared_name(bound::kVmlShape, "fillcolor");
inline constexpr std::string_view kStyleWidth = bound::declared_name(bound::kVmlStyle, "width");
inline constexpr std::string_view kStyleHeight = bound::declared_name(bound::kVmlStyle, "height");
// The words of the drawing: true, automatic, and a shape's visibility in its style.
inline constexpr std::string_view kVmlTrue = "t", kVmlAuto = "auto", kVmlVisible = "visible", kVmlHidden = "hidden";
// An entry of a thread: its text's element, its cell, its time, its person, its own id and that of
// the entry it answers.
inline constexpr std::string_view kThreadText = "text";
inline constexpr std::string_view kThreadRef = bound::declared_name(bound::kThreadedComment, "ref");
inline constexpr std::string_view kThreadTime = bound::declared_name(bound::kThreadedComment, "dT");
inline constexpr std::string_view kThreadPerson = bound::declared_name(bound::kThreadedComment, "personId");
inline constexpr std::string_view kThreadId = bound::declared_name(bound::kThreadedComment, "id");
inline constexpr std::string_view kThreadParent = bound::declared_name(bound::kThreadedComment, "parentId");
// A person: the name shown, the id the entries name, and the user's id with its provider.
inline constexpr std::string_view kPersonName = bound::declared_name(bound::kPerson, "displayName");
inline constexpr std::string_view kPersonId = bound::declared_name(bound::kPerson, "id");
inline constexpr std::string_view kPersonUser = bound::declared_name(bound::kPerson, "userId");
inline constexpr std::string_view kPersonProvider = bound::declared_name(bound::kPerson, "providerId");
}  // namespace cell_names

// The attributes kept of each element, in the survey's order, and the hints taken beside them.
inline constexpr std::string_view kRowKept[] = {cell_names::kRowNumber, cell_names::kRowStyle, cell_names::kRowCustomFormat,
                                                cell_names::kRowHeight, cell_names::kRowCustomHeight, cell_names::kRowHidden,
                                                cell_names::kRowOutlineLevel, cell_names::kRowCollapsed};
inline constexpr std::string_view kRowHints[] = {cell_names::kRowSpans};
inline constexpr std::string_view kCellKept[] = {cell_names::kCellPlace, cell_names::kCellStyle, cell_names::kCellType};
inline constexpr std::string_view kFormulaKept[] = {cell_names::kFormulaType, cell_names::kFormulaRef, cell_names::kFormulaAlways};
inline constexpr std::string_view kFormulaHints[] = {cell_names::kFormulaShared};
inline constexpr std::string_view kHyperlinkKept[] = {cell_names::kLinkRef, cell_names::kLinkId, cell_names::kLinkLocation,
                                                      cell_names::kLinkDisplay, cell_names::kLinkTooltip};
inline constexpr std::string_view kMergeCellsKept[] = {cell_names::kMergeCount};
inline constexpr std::string_view kMergeCellKept[] = {cell_names::kMergeRef};
inline constexpr std::string_view kCommentKept[] = {cell_names::kNoteRef, cell_names::kNoteAuthor};

}  // namespace engine::files::xlsx
