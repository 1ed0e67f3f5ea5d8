// The package liborcus's filter reads: the workbook and styles parts as the screen passed them, the
// parts the reader reads itself emptied.
#include <algorithm>
#include <map>

#include "engine/xlsx/import.h"
#include "engine/xlsx/package_write.h"

namespace engine::files::xlsx {

std::string package_for_liborcus(std::string_view content, const Package& pkg, const PartTexts& texts,
                                 const PackageExtras& x) {
  std::map<std::string, std::string> emptied;  // a part two sheets name is emptied once
  constexpr sv kMain = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>";
  for (const SheetInfo& info : x.sheet_infos)
    if (info.worksheet && !info.part.empty() && pkg.has(info.part)) emptied.emplace(info.part, "<worksheet " + std::string(kMain));
  if (!x.shared_strings_part.empty() && pkg.has(x.shared_strings_part))
    emptied.emplace(x.shared_strings_part, "<sst " + std::string(kMain));
  const auto emptied_here = [&](const std::string& part) { return emptied.count(part) > 0; };
  const bool at_hand = texts.ascii_names && std::all_of(texts.not_held.begin(), texts.not_held.end(), emptied_here);
  if (at_hand) {
    // Every XML part liborcus reads is at hand: a package of them alone, made without the package
    // read (what else it holds, pictures and the like, liborcus has no use for).
    std::vector<std::pair<std::string, sv>> parts(emptied.begin(), emptied.end());
    for (const auto& [part, held] : texts.parts)
      if (!emptied.count(part)) parts.emplace_back(part, held.text);
    return stored_package(parts);
  }
  std::vector<std::pair<std::string, std::string>> edits(emptied.begin(), emptied.end());
  for (const auto& [part, held] : texts.parts)
    if (held.rewritten && !emptied.count(part) && pkg.has(part)) edits.emplace_back(part, held.text);
  return edits.empty() ? std::string() : replace_parts(content, edits);
}

}  // namespace engine::files::xlsx
