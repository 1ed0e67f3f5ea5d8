// The advanced filter: the rows of a list that a criteria area lets through, shown in place (the
// others hidden) or copied with the list's header to another place.
#pragma once

#include "engine/address.h"

namespace engine {

class Worksheet;

// The criteria area's first row holds labels of the list's columns (any case); each row below is
// one set of criteria, all of whose cells must hold for a list row, and a row passes when one set
// holds. A cell's criterion is read as COUNTIF reads one ("=x", ">5", "<>", wildcards); a text
// without a comparison matches the texts that begin with it. An empty criteria cell holds always.
// With unique_only a record passes once.
struct AdvancedFilter {
  Area list;                            // of the sheet filtered, its header first
  Worksheet* criteria_sheet = nullptr;  // null: the sheet filtered
  Area criteria;
  bool unique_only = false;
  // Null: in place (the rows that do not pass hidden, the others shown); else the header and the
  // rows that pass, values (formulas as their results) and styles, from copy_to on in that sheet
  // of the same workbook.
  Worksheet* copy_sheet = nullptr;
  CellPos copy_to;
};

// EngineError Argument for a list without rows below its header, a criteria area without rows below
// its labels or a label that names no column of the list; the copy refuses a place past the sheet's
// end or that would cut an array formula. All before anything changes.
void advanced_filter(Worksheet& sheet, const AdvancedFilter& filter);

}  // namespace engine
