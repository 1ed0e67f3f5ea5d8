// The workbook-level parts of the XLSX writer: the workbook part, the document properties and a
// sheet's comments (notes with their legacy drawing, threaded comments and their persons).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/workbook.h"
#include "engine/xlsx/vocabulary.h"
#include "engine/xlsx/xml_writer.h"

namespace engine::files::xlsx {

// xl/workbook.xml: `sheet_rids` and `link_rids` are the relationship ids of the sheet parts and of
// the external link parts, by position. sort_names: the defined names in the order of their names
// (ignoring case), else as the workbook keeps them.
void write_workbook_part(XmlWriter& out, const Workbook& wb, const std::vector<std::string>& sheet_rids,
                         const std::vector<std::string>& link_rids, bool sort_names = false);

// xl/externalLinks/externalLinkN.xml (`number` is N); `target_rid` the id of its relationship to
// the linked file. sort_names: the link's names in the order of their names (ignoring case; those of
// the whole book first, then those of each sheet), else as the link keeps them.
void write_external_link_part(XmlWriter& out, const ExternalLink& link, size_t number, const std::string& target_rid,
                              bool sort_names = false);

// docProps/core.xml, with `saved` as the time of the save; docProps/app.xml; docProps/custom.xml
// (only when there are custom properties).
void write_core_properties(XmlWriter& out, const DocumentProperties& p, int64_t saved);
void write_app_properties(XmlWriter& out, const DocumentProperties& p);
void write_custom_properties(XmlWriter& out, const DocumentProperties& p);

// The authors of threaded comments over the workbook, each with the id its comments name.
class Persons {
 public:
  // The id of the author of `note` (added when new).
  const std::string& id_of(const ThreadedNote& note);
  bool empty() const { return list_.empty(); }
  void write(XmlWriter& out) const;

 private:
  struct Person {
    std::string name, user_id, provider_id, id;
  };
  std::vector<Person> list_;
  std::map<std::string, size_t> index_;
};

bool has_threads(const Worksheet& ws);
// xl/commentsN.xml of a sheet with comments.
void write_comments_part(XmlWriter& out, const Worksheet& ws);
// The legacy drawing of the comments' boxes; `number` is the drawing's, counted from 1 over the package.
void write_comments_drawing(XmlWriter& out, const Worksheet& ws, size_t number);
// xl/threadedComments/threadedCommentN.xml of a sheet whose comments have threads.
void write_threaded_comments(XmlWriter& out, const Workbook& wb, const Worksheet& ws, Persons& persons);

}  // namespace engine::files::xlsx
