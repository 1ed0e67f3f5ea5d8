// Formula text to its parsed form and back, in the A1 and R1C1 notations.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/formula/ast.h"

namespace engine::formula {

enum class Syntax : uint8_t { A1,
                              R1C1 };

// How the formula module names sheets; the workbook implements it.
class SheetNames {
 public:
  virtual ~SheetNames() = default;
  // The id of a sheet by its name (ignoring case); -1 if there is none.
  virtual int sheet_id(std::string_view name) const = 0;
  // The current name of a sheet.
  virtual std::string sheet_name(int sheet_id) const = 0;
  // The sheets of a span from one end to the other, in the workbook's order whichever end comes
  // first (a sheet gone is left out).
  virtual void span_sheets(int first_id, int last_id, std::vector<int>& out) const {
    out.assign(1, first_id);
    if (last_id != first_id) out.push_back(last_id);
  }
  // Links to other workbooks: the id (below -1) of a sheet of the link at `place` (from 1), or of
  // the link itself for an empty sheet name; -1 if there is none.
  virtual int external_id(size_t place, std::string_view sheet) const {
    (void)place, (void)sheet;
    return -1;
  }
  // The place of the link of an id below -1 (from 1), with the sheet's name ("" for the link
  // itself); 0 once the link is gone.
  virtual size_t external_place(int id, std::string* sheet) const {
    (void)id, (void)sheet;
    return 0;
  }
  // Whether the link of an id below -1 is to another program's object (whose items formulas name
  // but the engine does not read).
  virtual bool external_object(int id) const {
    (void)id;
    return false;
  }
};

// Where a formula lives: relative references and R1C1 offsets are taken from this cell.
struct Host {
  int sheet_id = -1;
  CellPos cell;
};

// Parses a formula ("=SUM(A1:B2)*2"; the '=' is optional). Throws EngineError (Argument) with the
// formula and what is wrong, as "Invalid formula \"=SUM(A1\": ')' expected at the end".
// `bare_union`: a ',' at the top joins references (as a defined name's text may), not only inside
// parentheses ("=SUM((A1:A2,C1:C2))").
Formula parse_formula(std::string_view text, Syntax syntax, const SheetNames& sheets, const Host& host,
                      bool bare_union = false);

// A file's formula that parse_formula refuses, kept as written (`text` without '='): it prints as
// it was read, reads no cell and calls a function the engine does not have (#NAME? once calculated).
Formula unread_formula(std::string_view text);
inline bool is_unread(const Formula* f) { return f && f->root.kind == NodeKind::Unread; }

// Whether parse_formula(text) for `host` would give a formula that `base`, parsed for `origin`, stands
// for there (same_when_moved), told without building its tree; false as well for formulas of more
// than cell references, numbers, operators, parentheses and calls, which only parse_formula can tell.
bool parses_as_moved(std::string_view text, Syntax syntax, const Host& host, const Formula& base, CellPos origin);

// The formula's text with its leading '='. `file_form` names the functions added to the file format
// after its first edition as files do ("_xlfn.IFS").
std::string print_formula(const Formula& f, Syntax syntax, const SheetNames& sheets, const Host& host,
                          bool file_form = false);
// The formula's text without '=', with its spaces.
std::string print_body(const Formula& f, Syntax syntax, const SheetNames& sheets, const Host& host, bool file_form = false);
// One expression, without '=' (and without the spaces its formula holds).
std::string print_node(const Node& n, Syntax syntax, const SheetNames& sheets, const Host& host, bool file_form = false);

// A sheet name as written in a reference: quoted when it has to be ("'My Sheet'", "'It''s'").
std::string quote_sheet_name(const std::string& name);

}  // namespace engine::formula
