// What a workbook holds about itself: its calculation settings, window, file options and document
// properties.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/address.h"
#include "engine/keyed_hash.h"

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
  // Calculated on several threads, and on how many when the file fixes it (0: as many as the
  // processors).
  bool concurrent_calc = true;
  int32_t concurrent_manual_count = 0;
  // Whether a text is a calculation id a file holds: an unsigned 32-bit number in decimal digits.
  static bool is_calc_id(std::string_view id) {
    if (id.empty() || id.size() > 10 || id.find_first_not_of("0123456789") != std::string_view::npos) return false;
    return std::stoull(std::string(id)) <= UINT32_MAX;
  }
  // Whether a file's results are its formulas' as it says: calculated by a program that names its
  // id, automatically, and not asked to be calculated again on open or in full each time.
  bool results_current() const {
    return !calc_id.empty() && mode == CalcMode::Automatic && !full_calc_on_load && !force_full_calc;
  }
  bool operator==(const CalcSettings& o) const {
    return mode == o.mode && iterate == o.iterate && iterate_count == o.iterate_count &&
           iterate_delta == o.iterate_delta && full_calc_on_load == o.full_calc_on_load &&
           calc_on_save == o.calc_on_save && force_full_calc == o.force_full_calc &&
           full_precision == o.full_precision && calc_id == o.calc_id && concurrent_calc == o.concurrent_calc &&
           concurrent_manual_count == o.concurrent_manual_count;
  }
};

// The workbook's window, as files keep it (`workbookView`): position and size in twips (1/1440
// inch), the thousandths of its width the sheet tabs take, the first tab shown and what it shows.
struct BookView {
  double left = 240, top = 15, width = 16095, height = 9660;
  int32_t tab_ratio = 600;
  int32_t first_sheet = 0;
  bool show_tabs = true, show_horizontal_scroll = true, show_vertical_scroll = true;
  bool minimized = false, hidden = false;
};

// What files keep of the workbook beside its calculation: `workbookPr` (drawing objects shown as a
// DisplayDrawingObjects value, links updated as an UpdateLinksType value, pictures compressed,
// personal information filtered, the pivot field list hidden, compatibility with older formats
// checked on saving), `fileRecoveryPr`, and the build of
// the program that wrote the file (`fileVersion`; "" for none).
struct BookOptions {
  int32_t show_objects = 0, update_links = 0;
  bool auto_compress_pictures = true, filter_privacy = false, hide_pivot_field_list = false, check_compatibility = false;
  bool auto_recover = true, crash_save = false, data_extract_load = false, repair_load = false;
  std::string build_version;
  // The theme version a file's workbookPr names (a whole number as written; "" for a new workbook,
  // written as 124226).
  std::string default_theme_version;
  // The rest of fileVersion: the program that saved the file, the versions that last and first
  // edited it (none where the file gives none, an empty text as given) and its code name, as written
  // ("" for none).
  std::optional<std::string> app_name, last_edited, lowest_edited;
  std::string version_code_name;
  // The settings of the workbook's smart tags (smartTagPr) and of its publishing as a web page
  // (webPublishing): each attribute their declarations take, as read, in the declarations' order;
  // none where the file gave no such element (one given without attributes is kept so).
  std::optional<std::vector<std::pair<std::string, std::string>>> smart_tag_settings, web_publishing;
  // The conformance class the workbook part names ("transitional", the markup a save writes; "" for
  // none).
  std::string conformance;
  // The significant digits of the numbers a save writes, 1 to 17 (17: the shortest text that reads
  // back as the same number); no file holds it.
  int32_t significant_digits = 17;
};

// What the package keeps of the file beside its sheets: in the workbook part, the folder it was
// saved in (`absPath`), the area an embedding of it shows (`oleSize`) and whether its data
// connections refresh when it opens; and the ribbon customization part, as its XML text. In the
// styles part, the built-in ids the file gave its named styles, by their names in lower case (a save
// writes them back for the styles of those names).
struct WorkbookFileInfo {
  std::string absolute_path;
  std::optional<Area> ole_size;
  bool refresh_all_connections = false;
  std::string ribbon_xml;  // "" for none
  std::map<std::string, int32_t> style_builtin_ids;
  // The apply flags of each named style's format (by its name in lower case): which parts of a
  // format the style holds, as the file gave them ("applyFont" -> "0").
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> style_applies;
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
  // Int: `number` holds the bits of an unsigned whole number past Int64's range (up to 2^64 - 1,
  // the most a ui8 holds).
  bool is_unsigned = false;
  double real = 0;  // Double: a finite number
  // The defined name whose cell the value is taken from ("" for a property of its own value).
  std::string link_source;
  // The value type a file gave it (the local name of its vt element: "ui4", "lpstr", "date", "cy",
  // "blob", ...), written again while the value is the one read; "" writes the kind's own type.
  std::string file_type;
  // The number an Int, Bool or Double holds (an Int past 2^53 to the nearest double).
  double numeric() const {
    if (kind == Kind::Double) return real;
    return is_unsigned ? double(uint64_t(number)) : double(number);
  }
  // The digits of an Int.
  std::string whole_text() const { return is_unsigned ? std::to_string(uint64_t(number)) : std::to_string(number); }
};

// The custom properties in their order, no two of a name ignoring (ASCII) case, each found by its
// name through an index kept in step with the list.
class CustomProperties {
 public:
  using const_iterator = std::vector<CustomProperty>::const_iterator;
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const CustomProperty& operator[](size_t i) const { return items_[i]; }
  const CustomProperty& at(size_t i) const { return items_.at(i); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  // The place of the property of a name (ignoring case), -1 when there is none.
  long find(std::string_view name) const;
  // Adds a property after the others, or gives the one of its name its value (keeping that one's
  // name as written and its place); returns its place.
  size_t put(CustomProperty p);
  // Gives the property at `i` a value, keeping its name.
  void replace(size_t i, CustomProperty p);
  void erase(size_t i);
  // The properties in a new order: the k-th is the one at order[k], each place once.
  void reorder(const std::vector<size_t>& order);

 private:
  static uint64_t hash_of(std::string_view name);
  std::vector<CustomProperty> items_;
  HashedPositions index_;
};

// The document properties of the package (core, extended and custom).
struct DocumentProperties {
  std::string title, subject, author, keywords, comments, category, company, manager, last_saved_by, status;
  // The rest of the core and extended properties parts, as they hold them ("" or 0 for none held):
  // language, revision, content type, template, application and its version, hyperlink base, total
  // editing time in minutes, the document's counts and the part's flags.
  std::string language, revision, content_type, template_name, application, app_version, hyperlink_base,
    document_version;
  // The core part's identifier of the document and the extended part's format it is presented in.
  std::string identifier, presentation_format;
  double total_editing_time = 0;
  int32_t pages = 0, words = 0, characters = 0, characters_with_spaces = 0, lines = 0, paragraphs = 0, bytes = 0;
  bool scale_crop = false, links_up_to_date = false;
  // The extended part's security level (a sum of DocSecurity's bits), whether the workbook is
  // shared and whether its hyperlinks changed since the part was written.
  int32_t doc_security = 0;
  bool shared_doc = false, hyperlinks_changed = false;
  PropertyTime last_printed;  // none held unless set
  PropertyTime created;       // kept as the file held it; a new workbook's is its creation
  PropertyTime modified;      // a save writes the time of the save
  CustomProperties custom;
};

// ---- properties linked to content (link_source: a defined name of the workbook) ----

class CellValue;
class Workbook;

// The property `linked` with the value the first cell of its name's range holds now (an empty cell
// and an error value as their text); an Argument error naming 'source' when the name refers to no
// range of the workbook.
CustomProperty refreshed_property(Workbook& wb, const CustomProperty& linked);
// Puts the property's value into the first cell of its name's range (the same error).
void put_linked_value(Workbook& wb, const CustomProperty& p);
// A property's value as a cell value: texts, numbers, logical values, times (the local clock time).
CellValue property_cell_value(const CustomProperty& p);

}  // namespace engine
