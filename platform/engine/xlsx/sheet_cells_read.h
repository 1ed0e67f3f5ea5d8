// The cells of the sheet parts, put into their sheets through the sheets' loading door as each part
// is read (sheet_cells_read.cpp), their formulas with them (sheet_formulas_read.cpp).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/workbook.h"
#include "engine/worksheet.h"
#include "engine/xlsx/reader.h"
#include "engine/xlsx/shared_strings.h"

namespace engine::formula {
struct Formula;
struct Node;
}  // namespace engine::formula

namespace engine::files::xlsx {

// What the sheets of a workbook share as the reader puts their cells: the style of each of the
// styles part's cell formats, the shared strings, the places of the links kept; and what the
// putting gathers for the whole workbook (the formulas left without a result, the functions the
// engine does not have).
class BookCells {
 public:
  BookCells(Workbook& wb, std::vector<FileWarning>* warnings) : wb_(wb), warnings_(warnings) {}

  Workbook& workbook() const { return wb_; }
  SharedStrings strings;
  std::vector<uint32_t> xf_style;                     // of each cell format (xf) of the styles part, its style
  std::vector<size_t> link_places;                    // of each link of the file (from 1), its place here (0: not kept)
  bool renumbered = false;                            // a link was not kept
  std::vector<std::pair<int, CellPos>> uncalculated;  // formula cells the file left without a result

  uint32_t style_for_xf(size_t xf) const { return xf < xf_style.size() ? xf_style[xf] : 0; }
  // A formula's text as the engine reads it: without the prefixes of later functions, and the
  // places of the links renumbered when one was not kept ("[999999]", which no link has, for that
  // one; "[0]" is this workbook).
  std::string file_formula(const std::string& text) const;
  // The functions the engine does not have that the formula of a cell calls, counted for one
  // warning each (warn_unknown_functions), which names the first cell calling it.
  void note_unknown_calls(const Worksheet& ws, CellPos p);
  void warn_unknown_functions();

  // What putting a sheet's cells warns of is held while its part is read, and named after what
  // the sheet's own settings warn of: the columns', then the rows' by row, then the cells' and
  // formulas' by position; when order_held says so (the part has error cells, array formulas or
  // formulas out of order), the cells' by position, then the formulas' in the part's order
  // (`at`: the cell, `seq`: the formula's place in the part), then the array formulas'.
  enum Phase : uint8_t { Columns,
                         Rows,
                         Cells,
                         Formulas,
                         Arrays };
  void hold(Phase phase, WarningKind kind, std::string text, CellPos at = {0, 0}, size_t seq = 0) {
    held_.push_back({phase, at, seq, {kind, std::move(text)}});
  }
  void warn_cell(const Worksheet& ws, int32_t r, int32_t c, const std::string& what);
  // The warnings held of one phase dropped (the columns', when they are put again).
  void drop_held(Phase phase);
  void order_held(bool formulas_last) { formulas_last_ = formulas_last; }
  void release_warnings();
  void warn(WarningKind kind, std::string text) const {
    if (warnings_) warnings_->push_back({kind, std::move(text)});
  }

 private:
  struct Held {
    Phase phase;
    CellPos at;
    size_t seq;
    FileWarning warning;
  };
  struct UnknownUse {
    std::string name;   // of the function
    std::string first;  // the first cell calling it
    size_t formulas;
  };

  Workbook& wb_;
  std::vector<FileWarning>* warnings_;
  std::vector<Held> held_;
  bool formulas_last_ = false;
  std::vector<UnknownUse> unknown_uses_;  // in the order first met
  std::map<std::string, size_t> unknown_index_;
  const formula::Formula* unknown_tree_ = nullptr;  // the last tree walked, and what it calls
  std::set<std::string> unknown_names_;
};

// The formulas of one sheet, put as its part gives them. Two kinds wait until the part's cells are
// all put: a shared formula's follower whose master comes later, and the array formulas (the
// values of an array's other cells are its results).
class SheetFormulas {
 public:
  SheetFormulas(BookCells& book, Worksheet& ws);
  ~SheetFormulas();

  // A formula of a cell; `text` is empty for a shared formula's follower (`shared` its group).
  struct Read {
    CellPos at;
    std::string_view text;
    long shared = -1;
    bool calculated_always = false;  // ca
    std::optional<CellValue> result;
  };
  void put(const Read& f);
  // An array formula and its first cell's result, put once the cells are.
  void add_array(const Area& area, std::string text, CellPos at, std::optional<CellValue> result);
  // The formulas that waited. True when the formulas were not all in position order or the sheet has
  // array formulas.
  bool finish();

 private:
  struct Masters;
  struct Waiting {
    CellPos at;
    size_t seq;  // its place among the part's formulas
    long shared;
    bool calculated_always;
    std::optional<CellValue> result;
  };
  struct Array {
    Area area;
    std::string text;
    std::map<std::pair<int32_t, int32_t>, CellValue> results;
  };

  void put_follower(const Read& f);
  void put_text(const Read& f, const std::string& text);
  void put_array(Array& a, std::vector<std::pair<CellPos, CellValue>>& cached);

  BookCells& book_;
  Worksheet& ws_;
  std::unique_ptr<Masters> masters_;  // of the shared formulas, by group
  std::vector<Waiting> waiting_;      // followers whose master is not yet read
  std::vector<Array> arrays_;
  std::optional<CellPos> last_;  // the last formula put
  bool out_of_order_ = false;
  size_t count_ = 0;  // of the part's formulas read
  size_t seq_ = 0;    // of the formula being put, its place among them
};

// A row past the last of a sheet refuses the file: `part` names the part (quoted), `beyond` the
// first row number past the last as written ("" for none).
[[noreturn]] void refuse_row(const std::string& shown, const std::string& part, const std::string& beyond, int32_t r);
inline void check_sheet_row(const std::string& shown, const std::string& part, const std::string& beyond, int32_t r) {
  if (r < 0 || r > kMaxRow) refuse_row(shown, part, beyond, r);
}

// A sheet part, read once as it inflates: its columns' settings and its rows' styles put into `ws`
// before the cells, the cells with their values, styles and formulas as they come, the rows'
// other settings and what the part holds beside its cells into `record`. `shown` names the file,
// `quoted` the part in messages.
void read_sheet_part(const PartReader& package, const std::string& part, const std::string& shown, const std::string& quoted,
                     Worksheet& ws, SheetRecord& record, BookCells& book);

}  // namespace engine::files::xlsx
