// One rule for every reference of a part to another (a relationship, named by its id or found by
// its type): one that leads nowhere or to a part of another kind is left out, and named with its
// reason; the book opens without it. Only the workbook part, which is the book itself, refuses the
// package when its reference leads nowhere.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/xlsx/reader.h"

namespace engine::files::xlsx {

// The kinds of part a reference leads to.
enum class Referred : uint8_t {
  Workbook,
  Worksheet,
  Styles,
  SharedStrings,
  Theme,
  Persons,
  Comments,
  ThreadedComments,
  VmlDrawing,
  Picture,
  CoreProperties,
  ExtendedProperties,
  CustomProperties,
  ExternalLink,
};

// Why the relationship `rel` does not lead to a part of the kind `what`: its target is external,
// missing, or a part whose content type is another kind's; "" when it leads to one. A part of a
// content type no maker of the format gives (application/xml) is taken for what it is named as.
std::string reference_fault(const Package& pkg, const Package::Rel& rel, Referred what);
// The same for a reference by the id `rid` into `rels` (`rels_in` names where they are, after
// "in": "\"xl/_rels/workbook.xml.rels\"", "the sheet's relationships"), whose relationship must
// also be of the kind's type.
std::string reference_fault(const Package& pkg, const std::map<std::string, Package::Rel>& rels, const std::string& rels_in,
                            const std::string& rid, Referred what);
// Whether `rel` names a sheet of a kind the engine keeps no model of (a chart, dialog or macro
// sheet), which is left out and named as the part it is.
bool names_other_sheet(const Package& pkg, const Package::Rel& rel);

// The warning of a reference left out: "<reference> leads to no <kind> (<why>) and <what is left>"
// (the workbook's and a sheet's: no more than "<reference> leads to no worksheet (<why>)").
std::string reference_left_out(const std::string& reference, Referred what, const std::string& why);
// A relationship found by its type, as a warning names it: "the styles relationship "rId3" of
// <source>".
std::string relationship_named(Referred what, const std::string& id, const std::string& source);

// Of the relationships in `rels` (of `source`, as a warning names it) of the kind `what`, the one
// read: the first by id that leads to its kind; nullptr when none does. Each that leads nowhere is
// named in `faults`; each other that leads to one is named in `passed_over` (part: kind), as a
// part a save leaves out.
const Package::Rel* single_reference(const Package& pkg, const std::map<std::string, Package::Rel>& rels, Referred what,
                                     const std::string& source, std::vector<std::string>& faults,
                                     std::map<std::string, std::string>& passed_over);

}  // namespace engine::files::xlsx
