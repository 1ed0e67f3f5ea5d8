// What a workbook holds about itself: its calculation settings and its document properties.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// CalcModeType values.
enum class CalcMode : int32_t { Automatic = 0,
                                AutomaticExceptTable = 1,
                                Manual = 2 };

// A workbook's calculation settings, as files keep them (`calcPr`).
struct CalcSettings {
  CalcMode mode = CalcMode::Automatic;
  bool iterate = false;
  int32_t iterate_count = 100;
  double iterate_delta = 0.001;
  bool full_calc_on_load = false;
  // Recalculated before a save, fully on every calculation, with the full precision of the values
  // (not as shown).
  bool calc_on_save = true, force_full_calc = false, full_precision = true;
  std::string calc_id;  // "" when none is known
  // Whether a text is a calculation id a file holds: an unsigned 32-bit number in decimal digits.
  static bool is_calc_id(std::string_view id) {
    if (id.empty() || id.size() > 10 || id.find_first_not_of("0123456789") != std::string_view::npos) return false;
    return std::stoull(std::string(id)) <= UINT32_MAX;
  }
  bool operator==(const CalcSettings& o) const {
    return mode == o.mode && iterate == o.iterate && iterate_count == o.iterate_count &&
           iterate_delta == o.iterate_delta && full_calc_on_load == o.full_calc_on_load &&
           calc_on_save == o.calc_on_save && force_full_calc == o.force_full_calc &&
           full_precision == o.full_precision && calc_id == o.calc_id;
  }
};

// A time of a document property: seconds since 1970-01-01 UTC.
using PropertyTime = std::optional<int64_t>;

// A user's property: text, a whole number, a number, a logical value or a time.
struct CustomProperty {
  std::string name;
  enum class Kind : uint8_t { Text,
                              Int,
                              Double,
                              Bool,
                              Time } kind = Kind::Text;
  std::string text;
  int64_t number = 0;  // Int and Bool; Time: seconds since 1970 UTC
  double real = 0;
};

// The document properties of the package (core, extended and custom).
struct DocumentProperties {
  std::string title, subject, author, keywords, comments, category, company, manager, last_saved_by, status;
  // The rest of the core and extended properties parts, as they hold them ("" or 0 for none held):
  // language, revision, content type, template, application and its version, hyperlink base, total
  // editing time in minutes, the document's counts and the part's flags.
  std::string language, revision, content_type, template_name, application, app_version, hyperlink_base,
    document_version;
  double total_editing_time = 0;
  int32_t pages = 0, words = 0, characters = 0, characters_with_spaces = 0, lines = 0, paragraphs = 0, bytes = 0;
  bool scale_crop = false, links_up_to_date = false;
  PropertyTime last_printed;  // none held unless set
  PropertyTime created;       // kept as the file held it; a new workbook's is its creation
  PropertyTime modified;      // a save writes the time of the save
  std::vector<CustomProperty> custom;
  // The custom property of a name (ignoring case), null when none.
  CustomProperty* find_custom(const std::string& name);
};

}  // namespace engine
