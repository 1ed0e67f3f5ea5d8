// The load and save options the engine reads: LoadOptions and TxtLoadOptions (the format to expect,
// the memory setting and paper size given to the sheets loaded, the standard font of text, the
// password, the parts kept (LoadFilter), separator, text qualifier, encoding, formulas and value
// conversion of text), SaveOptions (save_format, clearing, folders, sorted names, merged rule areas), TxtSaveOptions
// (separator, encoding, quoting, shown or plain values, the sheets and area written) and
// OoxmlSaveOptions (the package kind and its compression). Objects of these types made by the
// constructors here keep those settings. A switch of a part the engine does not keep answers the
// engine's one value and refuses the other; every property of the options types the engine does not
// read keeps the default model's behaviour.
#include "engine_files.h"

#include "cells/engine_cells.h"
#include "engine/ascii.h"

namespace interop {
namespace bridge {
namespace files {

namespace {

// The same text formats have other numbers on each side: TSV is 3 for loading and 6 for saving,
// tab-delimited text 4 and 7. The numbers agree with the rows of kFormats.
constexpr int32_t kLoadFormatTsv = 3, kLoadFormatTabDelimited = 4;
constexpr int32_t kSaveFormatCsv = 0, kSaveFormatXlsx = 1, kSaveFormatTsv = 6, kSaveFormatTabDelimited = 7;

// Options made by the engine's constructors. `format` is a LoadFormat value for load options and a
// SaveFormat value for save options.
class OptionsObject : public model::ModelObject, public Standalone {
public:
    // One class serves the load and the save options: `full_name` gives the object its CLR type,
    // and that type decides which properties accept it as a receiver. The caller must pass a
    // format of the scheme that fits the type.
    OptionsObject(const char* full_name, int32_t chosen_format)
        : ModelObject(bound_type(full_name)), format(chosen_format) {}
    // Set by the constructor and changed by nothing here, which is why the properties have a
    // getter for the format but no setter.
    int32_t format;
    ::engine::TextOptions text;
    // The spelling the caller used, kept for the getter. text.encoding_name is a different thing:
    // it is filled only for encodings that go by name.
    std::string encoding_name;      // as set; empty: not set
    // Kept beside text.displayed_text, which is a single yes or no and could not give the chosen
    // strategy back to the getter.
    int32_t format_strategy = 1;    // CellValueFormatStrategy.CellStyle
    int32_t memory_setting = 0;     // MemorySetting.Normal
    int32_t region = 0;             // CountryCode.Default
    clr::ObjectRef style_settings;  // DefaultStyleSettings, made on first read
    // Held apart from text.quote, so switching the qualifier off and on again does not lose the
    // character that was chosen. load_settings brings the two together.
    bool has_text_qualifier = true;
    // Loading: whether a password was given (never kept: the engine cannot decrypt), the standard
    // font of text ("" and 0: the engine's) and the paper size given to every sheet (-1: the file's).
    bool has_password = false;
    // Empty means not set; the getter then answers None.
    std::string standard_font;
    // Zero means not set; the getter then answers the size of the engine's default font.
    double standard_font_size = 0;
    int32_t paper_size = -1;
    bool auto_filter = false;    // the auto-filters of the sheets applied to their rows
    // A reference to the filter and not its bits: a change made to the filter after it was set
    // here still counts, because load_settings reads the bits when the load starts.
    clr::ObjectRef load_filter;  // a LoadFilterObject, or null: every part
    // Saving.
    int32_t compression = 0;  // OoxmlCompressionType.Level1: deflate level 1
    // Plain switches that do nothing by themselves; save_settings copies them into the engine's
    // options under the engine's names.
    bool clear_data = false, create_directory = false, sort_names = false, sort_external_names = false, merge_areas = false;
    bool export_cell_name = true;
    std::string cached_file_folder;
};

// The options object behind a receiver (default-model objects never get here: ENGINE_METHOD runs
// the generated default for them).
std::shared_ptr<OptionsObject> options_of(void* handle, const char* declaring) {
    // receiver_as checks the handle against the declaring type, and the cast then tells whether
    // the object keeps its settings here. An object that passes the first but not the second is
    // refused, since it has no fields to read or write.
    auto options = std::dynamic_pointer_cast<OptionsObject>(receiver_as<clr::Object>(handle, type_index(declaring)).shared());
    if (!options)
        throw_not_supported("The options object is not read by the engine.");
    return options;
}

// A property the engine reads on its own options objects.
#define OPTION_GETTER(fn, declaring, type, on_error, body) \
    type fn(void* self) {                                  \
        return call<type>(on_error, [&]() -> type {        \
            auto o = options_of(self, declaring);          \
            body                                           \
        });                                                \
    }
// The body sees the options as `o` and the new value as `value`. It is one macro argument, so a
// comma outside parentheses would split it, even inside braces. If the body raises, statements
// before the raise have taken effect, so a check belongs ahead of the assignment.
#define OPTION_SETTER(fn, declaring, arg, body)   \
    void fn(void* self, arg value) {              \
        call_void([&] {                           \
            auto o = options_of(self, declaring); \
            body                                  \
        });                                       \
    }

// These names are what receivers are checked against, so a property must pass the class that
// declares it: a TxtLoadOptions object is accepted for kLoadOptions and kTextLoadOptions too, but
// a plain LoadOptions object is not accepted for kTxtLoadOptions.
const char* const kLoadOptions = "Orvane.Tabrix.LoadOptions";
const char* const kTextLoadOptions = "Orvane.Tabrix.AbstractTextLoadOptions";
const char* const kTxtLoadOptions = "Orvane.Tabrix.TxtLoadOptions";
const char* const kSaveOptions = "Orvane.Tabrix.SaveOptions";
const char* const kTxtSaveOptions = "Orvane.Tabrix.TxtSaveOptions";
const char* const kOoxmlSaveOptions = "Orvane.Tabrix.OoxmlSaveOptions";
const char* const kLoadFilter = "Orvane.Tabrix.LoadFilter";

// Orvane.Tabrix.LoadFilter made by its constructors: the parts of a file a load keeps, as
// LoadDataFilterOptions bits.
class LoadFilterObject : public model::ModelObject, public Standalone {
public:
    // The bits are stored as given, without a check that they form a named member, as a filter may
    // combine several parts.
    explicit LoadFilterObject(int32_t kept) : ModelObject(bound_type(kLoadFilter)), parts(kept) {}
    int32_t parts;
};

// ---- values -------------------------------------------------------------------------------------

std::string utf8_of(uint16_t unit) {
    // Half of a surrogate pair is not a character and has no UTF-8 form. A character beyond the
    // basic plane therefore cannot go through the one-character properties; the string properties
    // take it.
    if (unit >= 0xD800 && unit <= 0xDFFF)
        throw_argument("A separator or qualifier must be one character of the basic plane.");
    return clr::utf8(std::u16string(1, static_cast<char16_t>(unit)));
}

// The way back from utf8_of, for properties whose type is a single character. A text that is not
// exactly one UTF-16 unit cannot be shown there and gives 0: "||" does, and so does one character
// that needs a surrogate pair.
uint16_t unit_of(const std::string& utf8) {
    const std::u16string units = clr::utf16(utf8);
    return units.size() == 1 ? static_cast<uint16_t>(units[0]) : 0;
}

// Encoding names as text files give them: UTF-8 (with a byte order mark: UTF-8-BOM), UTF-16LE
// (Unicode), UTF-16BE (BigEndianUnicode), ISO-8859-1 (Latin1), and every other name iconv converts
// ("Windows-1252", "Shift_JIS", ...). A null or empty name: told from the content (UTF-8 on saving).
void set_encoding(OptionsObject& o, const StringArg* value) {
    std::string name;
    // None and "" both undo an earlier choice. All three fields are reset together, or the getter
    // would go on naming an encoding that is no longer used.
    if (!optional_text(value, name) || name.empty()) {
        o.encoding_name.clear();
        o.text.encoding = ::engine::TextEncoding::Auto;
        o.text.encoding_name.clear();
        return;
    }
    // The comparison key drops hyphens, underscores and spaces and lowers the case, so "UTF-8",
    // "utf_8" and "Utf 8" all become "utf8". `name` stays as written, since the lookup of other
    // encodings and the getter need it.
    std::string key;
    for (char c : name)
        if (c != '-' && c != '_' && c != ' ')
            key += ::engine::ascii_lower(c);
    ::engine::TextEncoding encoding = ::engine::TextEncoding::Named;
    // The encodings with a value of their own are tried first. What matches none of them stays
    // Named and must be known to the system; "Windows-1252" goes that way. An unknown name raises
    // before anything in `o` has changed, so the earlier encoding stays in force.
    if (key == "utf8")
        encoding = ::engine::TextEncoding::Utf8;
    else if (key == "utf8bom" || key == "utf8sig")
        encoding = ::engine::TextEncoding::Utf8Bom;
    else if (key == "utf16" || key == "utf16le" || key == "unicode")
        encoding = ::engine::TextEncoding::Utf16LE;
    else if (key == "utf16be" || key == "bigendianunicode")
        encoding = ::engine::TextEncoding::Utf16BE;
    else if (key == "iso88591" || key == "latin1" || key == "l1")
        encoding = ::engine::TextEncoding::Latin1;
    else if (!::engine::is_known_encoding(name))
        throw_argument("'" + name + "' is not an encoding this system converts (UTF-8, UTF-16LE, Windows-1252, ...).");
    // The engine gets a name only with Named; for "latin1" the value Latin1 says enough and
    // text.encoding_name is emptied, while o.encoding_name still holds "latin1" for the getter.
    o.text.encoding = encoding;
    o.text.encoding_name = encoding == ::engine::TextEncoding::Named ? name : std::string();
    o.encoding_name = name;
}

// Loading and saving need a test each because their numbers differ: 3 and 4 here, 6 and 7 in the
// one below. Passing a format of the other scheme would give the wrong default separator.
bool is_tab_format_load(int32_t format) { return format == kLoadFormatTsv || format == kLoadFormatTabDelimited; }
bool is_tab_format_save(int32_t format) { return format == kSaveFormatTsv || format == kSaveFormatTabDelimited; }

// A separator of fields, which cannot hold a line end (a line end ends a record).
std::string separator_of(std::string separator, const char* member) {
    // Returns the separator unchanged or raises. The message shows the line end in its escaped
    // form, and names CR when the text holds both CR and LF. An empty separator passes and means
    // that the format's own is used.
    if (separator.find_first_of("\r\n") != std::string::npos)
        throw_argument(std::string(member) + " cannot hold a line end (CR or LF), as \"" +
                       (separator.find('\r') != std::string::npos ? "\\r" : "\\n") +
                       "\" does; a line end ends a record.");
    return separator;
}

// The separator a getter reports: the one set, or else a tab or a comma by the format. The
// fallback is worked out on reading and not stored, so text.separator stays empty until a caller
// sets one.
std::string separator_shown(const OptionsObject& o, bool tabs) {
    return !o.text.separator.empty() ? o.text.separator : tabs ? "\t"
                                                               : ",";
}

// ---- load options -------------------------------------------------------------------------------

void* make_load_options(const char* full_name, int32_t format) {
    // Lets errors through, so it has to run inside `call`, as the four constructors below do.
    return handle_of(std::make_shared<OptionsObject>(full_name, format));
}

void* load_options_new() {
    return call<void*>(nullptr, [] { return make_load_options(kLoadOptions, kLoadFormatAuto); });
}
// Takes each member of LoadFormat, unlike the TxtLoadOptions constructor, which accepts text
// formats alone. enum_arg raises for a number that is no member, before an object is made.
void* load_options_new_of(int32_t format) {
    return call<void*>(nullptr, [&] {
        enum_arg(format, "Orvane.Tabrix.LoadFormat", "loadFormat");
        return make_load_options(kLoadOptions, format);
    });
}
// Without a format the text is taken to be CSV, so the separator shown is a comma.
void* txt_load_options_new() {
    return call<void*>(nullptr, [] { return make_load_options(kTxtLoadOptions, kLoadFormatCsv); });
}
void* txt_load_options_new_of(int32_t format) {
    return call<void*>(nullptr, [&] {
        enum_arg(format, "Orvane.Tabrix.LoadFormat", "loadFormat");
        // The number is a valid LoadFormat by now; this narrows it to 1, 3 and 4. HTML (5), for
        // example, passes the first check and is refused here.
        if (format != kLoadFormatCsv && !is_tab_format_load(format))
            throw_argument("TxtLoadOptions reads CSV, TSV or tab-delimited text. (Parameter 'loadFormat')");
        return make_load_options(kTxtLoadOptions, format);
    });
}

// The properties from here on work directly on the object. Nothing is handed to the engine before
// load_settings copies the fields, so changes made up to the start of a load count, and later ones
// do not affect it.
OPTION_GETTER(load_get_load_format, kLoadOptions, int32_t, 0, return o->format;)
OPTION_GETTER(load_get_memory_setting, kLoadOptions, int32_t, 0, return o->memory_setting;)
OPTION_SETTER(load_set_memory_setting, kLoadOptions, int32_t, o->memory_setting = value;)

OPTION_GETTER(load_get_region, kLoadOptions, int32_t, 0, return o->region;)
OPTION_SETTER(load_set_region, kLoadOptions, int32_t,
              o->region = enum_arg(value, "Orvane.Tabrix.CountryCode", "value");)

OPTION_GETTER(text_get_encoding, kTextLoadOptions, PyRef, nullptr,
              return o->encoding_name.empty() ? py_none() : new_text(o->encoding_name);)
OPTION_SETTER(text_set_encoding, kTextLoadOptions, const StringArg*, set_encoding(*o, value);)
OPTION_GETTER(text_get_convert_numeric_data, kTextLoadOptions, bool, false,
              return o->text.convert_values;)
OPTION_SETTER(text_set_convert_numeric_data, kTextLoadOptions, bool,
              o->text.convert_values = value;)

OPTION_GETTER(txt_load_get_separator, kTxtLoadOptions, uint16_t, 0,
              return unit_of(separator_shown(*o, is_tab_format_load(o->format)));)
OPTION_SETTER(txt_load_set_separator, kTxtLoadOptions, uint16_t,
              o->text.separator = separator_of(utf8_of(value), "TxtLoadOptions.Separator");)
OPTION_GETTER(txt_load_get_separator_string, kTxtLoadOptions, PyRef, nullptr,
              return new_text(separator_shown(*o, is_tab_format_load(o->format)));)
OPTION_SETTER(txt_load_set_separator_string, kTxtLoadOptions, const StringArg*,
              std::string separator;
              if (optional_text(value, separator) && separator.empty())
                  throw_argument("TxtLoadOptions.SeparatorString cannot be \"\": fields need a separator (None "
                                 "keeps the format's own).");
              o->text.separator = separator_of(std::move(separator), "TxtLoadOptions.SeparatorString");)
OPTION_GETTER(txt_load_get_has_formula, kTxtLoadOptions, bool, false, return o->text.formulas;)
OPTION_SETTER(txt_load_set_has_formula, kTxtLoadOptions, bool, o->text.formulas = value;)
OPTION_GETTER(txt_load_get_text_qualifier, kTxtLoadOptions, uint16_t, 0,
              return static_cast<uint8_t>(o->text.quote);)
OPTION_SETTER(txt_load_set_text_qualifier, kTxtLoadOptions, uint16_t,
              if (value >= 0x80) throw_argument("A text qualifier must be an ASCII character.");
              o->text.quote = static_cast<char>(value);)

// ---- save options -------------------------------------------------------------------------------

// The format of options objects of the default model, by their type.
struct TypeFormat {
    // Compared with the full name of the object's own type, so a type derived from a listed one
    // does not match.
    const char* full_name;
    // The numbering depends on the table: SaveFormat in kSaveTypes, LoadFormat in kLoadTypes. HTML
    // is 8 in the first and 5 in the second.
    int32_t format;
};
// clang-format off
const TypeFormat kSaveTypes[] = {
    {"Orvane.Tabrix.DifSaveOptions", 20},  {"Orvane.Tabrix.DocxSaveOptions", 29},
    {"Orvane.Tabrix.HtmlSaveOptions", 8},  {"Orvane.Tabrix.ImageSaveOptions", 18},
    {"Orvane.Tabrix.JsonSaveOptions", 35}, {"Orvane.Tabrix.MarkdownSaveOptions", 25},
    {"Orvane.Tabrix.OdsSaveOptions", 10},  {"Orvane.Tabrix.PdfSaveOptions", 16},
    {"Orvane.Tabrix.PptxSaveOptions", 28}, {"Orvane.Tabrix.XpsSaveOptions", 17},
    {"Orvane.Tabrix.SvgSaveOptions", 19},  {"Orvane.Tabrix.SpreadsheetML2003SaveOptions", 12},
    {"Orvane.Tabrix.XlsSaveOptions", 11},  {"Orvane.Tabrix.XlsbSaveOptions", 13},
    {"Orvane.Tabrix.XmlSaveOptions", 23},  {"Orvane.Tabrix.Saving.SqlScriptSaveOptions", 36},
};
// clang-format off
// clang-format on
const TypeFormat kLoadTypes[] = {
    {"Orvane.Tabrix.HtmlLoadOptions", 5},
    {"Orvane.Tabrix.JsonLoadOptions", 18},
    {"Orvane.Tabrix.OdsLoadOptions", 7},
    {"Orvane.Tabrix.XmlLoadOptions", 15},
    {"Orvane.Tabrix.Numbers.NumbersLoadOptions", 12},
};
// clang-format on

template <size_t N>
int32_t format_of_type(const TypeFormat (&table)[N], const clr::Type* type, int32_t otherwise) {
    // A linear search by exact name. `otherwise` lets the caller choose what an unlisted type
    // means: -1 for the getter, which then asks the default model, and Auto for the load and save
    // settings.
    for (const TypeFormat& row : table)
        if (type->full_name() == row.full_name)
            return row.format;
    return otherwise;
}

void* make_save_options(const char* full_name, int32_t format) {
    return handle_of(std::make_shared<OptionsObject>(full_name, format));
}

// Starts as CSV, whose SaveFormat number is 0.
void* txt_save_options_new() {
    return call<void*>(nullptr, [] { return make_save_options(kTxtSaveOptions, kSaveFormatCsv); });
}
void* txt_save_options_new_of(int32_t format) {
    return call<void*>(nullptr, [&] {
        enum_arg(format, "Orvane.Tabrix.SaveFormat", "format");
        // Leaves 0, 6 and 7. The check keeps `format` within what is_tab_format_save can tell
        // apart: a format that is not tabbed is CSV and gets a comma.
        if (format != kSaveFormatCsv && !is_tab_format_save(format))
            throw_argument("TxtSaveOptions writes CSV, TSV or tab-delimited text. (Parameter 'format')");
        return make_save_options(kTxtSaveOptions, format);
    });
}
void* ooxml_save_options_new() {
    return call<void*>(nullptr, [] { return make_save_options(kOoxmlSaveOptions, kSaveFormatXlsx); });
}
void* ooxml_save_options_new_of(int32_t format) {
    return call<void*>(nullptr, [&] {
        enum_arg(format, "Orvane.Tabrix.SaveFormat", "saveFormat");
        // The five Office Open XML kinds are consecutive in SaveFormat, from XLSX (1) to XLAM (5),
        // so a range test is enough. It relies on that numbering.
        if (format < 1 || format > 5)
            throw_argument("OoxmlSaveOptions writes XLSX, XLSM, XLTX, XLTM or XLAM. (Parameter 'saveFormat')");
        return make_save_options(kOoxmlSaveOptions, format);
    });
}

// Answers for options of both kinds, in three steps: an object made here knows its format, a
// default-model object of a listed type gets the format of that type, and the rest is left to the
// default getter. PdfSaveOptions, for instance, gives 16 by the second step.
int32_t save_get_save_format(void* self) {
    return call<int32_t>(0, [&] {
        auto object = receiver_as<clr::Object>(self, type_index(kSaveOptions));
        if (auto o = std::dynamic_pointer_cast<OptionsObject>(object.shared()))
            return o->format;
        // -1 marks a type that is not listed. Zero could not, being the number of CSV.
        const int32_t known = format_of_type(kSaveTypes, object->type(), -1);
        if (known >= 0)
            return known;
        // Looked up once, on the first call that needs it, and reused after that.
        static const auto fallback = default_delegate(api::SaveOptions::get_SaveFormat);
        return fallback(self);
    });
}

// Two of the properties below share one field: AlwaysQuoted is a yes-or-no view of the quote mode
// that QuoteType sets. Setting AlwaysQuoted to False changes the mode to Normal only if it was
// Always, so another mode chosen through QuoteType survives.
OPTION_GETTER(txt_save_get_separator, kTxtSaveOptions, uint16_t, 0,
              return unit_of(separator_shown(*o, is_tab_format_save(o->format)));)
OPTION_SETTER(txt_save_set_separator, kTxtSaveOptions, uint16_t,
              o->text.separator = separator_of(utf8_of(value), "TxtSaveOptions.Separator");)
OPTION_GETTER(txt_save_get_separator_string, kTxtSaveOptions, PyRef, nullptr,
              return new_text(separator_shown(*o, is_tab_format_save(o->format)));)
OPTION_SETTER(txt_save_set_separator_string, kTxtSaveOptions, const StringArg*,
              std::string separator;
              if (optional_text(value, separator) && separator.empty())
                  throw_argument("TxtSaveOptions.SeparatorString cannot be \"\": fields need a separator (None "
                                 "keeps the format's own).");
              o->text.separator = separator_of(std::move(separator), "TxtSaveOptions.SeparatorString");)
OPTION_GETTER(txt_save_get_encoding, kTxtSaveOptions, PyRef, nullptr,
              return o->encoding_name.empty() ? py_none() : new_text(o->encoding_name);)
OPTION_SETTER(txt_save_set_encoding, kTxtSaveOptions, const StringArg*, set_encoding(*o, value);)
OPTION_GETTER(txt_save_get_always_quoted, kTxtSaveOptions, bool, false,
              return o->text.quote_mode == ::engine::QuoteMode::Always;)
OPTION_SETTER(txt_save_set_always_quoted, kTxtSaveOptions, bool,
              if (value) o->text.quote_mode = ::engine::QuoteMode::Always;
              else if (o->text.quote_mode == ::engine::QuoteMode::Always) o->text.quote_mode = ::engine::QuoteMode::Normal;)
// TxtValueQuoteType and the engine's QuoteMode number their members alike.
OPTION_GETTER(txt_save_get_quote_type, kTxtSaveOptions, int32_t, 0,
              return static_cast<int32_t>(o->text.quote_mode);)
OPTION_SETTER(txt_save_set_quote_type, kTxtSaveOptions, int32_t,
              o->text.quote_mode = static_cast<::engine::QuoteMode>(
                  enum_arg(value, "Orvane.Tabrix.TxtValueQuoteType", "value"));)
// CellValueFormatStrategy.None writes the plain values, the others the cells as they show.
OPTION_GETTER(txt_save_get_format_strategy, kTxtSaveOptions, int32_t, 0,
              return o->format_strategy;)
OPTION_SETTER(txt_save_set_format_strategy, kTxtSaveOptions, int32_t,
              o->format_strategy = enum_arg(value, "Orvane.Tabrix.CellValueFormatStrategy", "value");
              o->text.displayed_text = o->format_strategy != 0;)

// ---- switches and settings of loads and saves -------------------------------------------------

#define OPTION_FLAG(name, declaring, field)                             \
    OPTION_GETTER(name##_get, declaring, bool, false, return o->field;) \
    OPTION_SETTER(name##_set, declaring, bool, o->field = value;)

OPTION_FLAG(text_convert_dates, kTextLoadOptions, text.convert_dates)
OPTION_FLAG(text_keep_precision, kTextLoadOptions, text.keep_precision)
OPTION_FLAG(txt_load_extend, kTxtLoadOptions, text.extend_to_next_sheet)
OPTION_FLAG(txt_load_has_qualifier, kTxtLoadOptions, has_text_qualifier)
OPTION_FLAG(txt_load_multi_encoded, kTxtLoadOptions, text.multi_encoded)
OPTION_FLAG(txt_load_consecutive, kTxtLoadOptions, text.consecutive_separators_as_one)
OPTION_FLAG(txt_load_quote_prefix, kTxtLoadOptions, text.quote_prefix_as_value)
OPTION_FLAG(txt_save_all_sheets, kTxtSaveOptions, text.all_sheets)
OPTION_FLAG(txt_save_quote_prefix, kTxtSaveOptions, text.quote_prefix)
OPTION_FLAG(txt_save_blank_rows, kTxtSaveOptions, text.blank_row_separators)
OPTION_FLAG(txt_save_trim_leading, kTxtSaveOptions, text.trim_leading)
OPTION_FLAG(txt_save_trim_trailing, kTxtSaveOptions, text.trim_trailing)
OPTION_FLAG(save_clear_data, kSaveOptions, clear_data)
OPTION_FLAG(save_create_directory, kSaveOptions, create_directory)
OPTION_FLAG(save_sort_names, kSaveOptions, sort_names)
OPTION_FLAG(save_sort_external_names, kSaveOptions, sort_external_names)
OPTION_FLAG(save_merge_areas, kSaveOptions, merge_areas)
OPTION_FLAG(load_auto_filter, kLoadOptions, auto_filter)
OPTION_FLAG(ooxml_export_cell_name, kOoxmlSaveOptions, export_cell_name)

// TxtLoadStyleStrategy: None gives converted values no number format, BuiltIn the built-in one of
// their kind, ExactFormat one that shows each as its field writes it.
OPTION_GETTER(text_get_style_strategy, kTextLoadOptions, int32_t, 0, return o->text.style_strategy;)
OPTION_SETTER(text_set_style_strategy, kTextLoadOptions, int32_t,
              o->text.style_strategy = enum_arg(value, "Orvane.Tabrix.TxtLoadStyleStrategy", "value");)

OPTION_GETTER(save_get_cached_file_folder, kSaveOptions, PyRef, nullptr,
              return o->cached_file_folder.empty() ? py_none() : new_text(o->cached_file_folder);)
OPTION_SETTER(save_set_cached_file_folder, kSaveOptions, const StringArg*, std::string folder;
              optional_text(value, folder); o->cached_file_folder = folder;)

OPTION_GETTER(load_get_password, kLoadOptions, PyRef, nullptr, (void)o; return py_none();)
OPTION_SETTER(load_set_password, kLoadOptions, const StringArg*,
              std::string password;
              o->has_password = optional_text(value, password) && !password.empty();)
// interrupt_monitor: None is what a load runs with. A load holds the interpreter's lock from its
// start to its end, so no other thread could interrupt it: a monitor is refused, as the workbook's is.
OPTION_GETTER(load_get_interrupt_monitor, kLoadOptions, void*, nullptr, (void)o; return nullptr;)
OPTION_SETTER(load_set_interrupt_monitor, kLoadOptions, void*, (void)o; if (value != nullptr) throw_not_supported(
                  "LoadOptions.interrupt_monitor is not supported: the engine's loads are not interruptible.");)
OPTION_GETTER(load_get_standard_font, kLoadOptions, PyRef, nullptr,
              return o->standard_font.empty() ? py_none() : new_text(o->standard_font);)
void load_set_standard_font(void* self, const StringArg* value) {
    call_void([&] {
        auto o = options_of(self, kLoadOptions);
        std::string name;
        // The name is tried on a temporary Style, which is dropped at once; it is there for the
        // error it raises on an unusable name. That happens before the assignment, so a refused
        // name leaves the earlier font in place. None and "" skip the trial and clear the font.
        if (optional_text(value, name) && !name.empty())
            ::engine::Style().set_font_name(name);  // refuses what no font is named
        o->standard_font = name;
    });
}
// A size that was not set reads as the engine's default, while the field stays 0 so that the load
// can tell the two apart. The setter tries the value on a temporary Style first, as the font
// name's does.
OPTION_GETTER(load_get_standard_font_size, kLoadOptions, double, 0,
              return o->standard_font_size > 0 ? o->standard_font_size : ::engine::Font().size;)
OPTION_SETTER(load_set_standard_font_size, kLoadOptions, double, ::engine::Style().set_font_size(value);
              o->standard_font_size = value;)
void load_set_paper_size(void* self, int32_t type) {
    // enum_arg raises for a number that is no paper size, before the field is touched. Until a
    // size is set the field is -1, and sheets keep the size their file gives.
    call_void([&] { options_of(self, kLoadOptions)->paper_size = enum_arg(type, "Orvane.Tabrix.PaperSizeType", "type"); });
}

OPTION_GETTER(ooxml_get_compression, kOoxmlSaveOptions, int32_t, 0, return o->compression;)
OPTION_SETTER(ooxml_set_compression, kOoxmlSaveOptions, int32_t,
              o->compression = enum_arg(value, "Orvane.Tabrix.OoxmlCompressionType", "value");)

void* txt_save_get_export_area(void* self) {
    // has_area tells whether an area was set, not the numbers: the zeros shown when there is none
    // could equally be an area that a caller chose. A load or save must therefore test the flag
    // and not compare the area.
    return call<void*>(nullptr, [&] {
        auto o = options_of(self, kTxtSaveOptions);
        return new_cell_area(o->text.has_area ? o->text.area : ::engine::Area{0, 0, 0, 0});
    });
}
void txt_save_set_export_area(void* self, const VariantArg* value) {
    call_void([&] {
        auto o = options_of(self, kTxtSaveOptions);
        // The argument is converted first; if that raises, has_area is not reached. Once set, the
        // flag is not cleared by anything here.
        o->text.area = area_arg(value, "value");
        o->text.has_area = true;
    });
}

// A switch of something the engine does not do answers its one value and refuses the other.
#define FIXED_SWITCH(name, declaring, member, fixed, reason)                                      \
    OPTION_GETTER(name##_get, declaring, bool, fixed, (void)o; return fixed;)                     \
    OPTION_SETTER(name##_set, declaring, bool, (void)o;                                           \
                  if (value != (fixed)) throw_not_supported(std::string(member) + " cannot be " + \
                                                            (value ? "True" : "False") + ": " + reason + ".");)

// Setting a switch to the value it already has is accepted, so code that spells out the defaults
// runs unchanged. CheckDataValid = True passes; False raises "LoadOptions.CheckDataValid cannot be
// False: the engine checks every part it reads." The receiver is checked in both cases.
FIXED_SWITCH(load_check_data_valid, kLoadOptions, "LoadOptions.CheckDataValid", true,
             "the engine checks every part it reads")
FIXED_SWITCH(load_check_restriction, kLoadOptions, "LoadOptions.CheckExcelRestriction", false,
             "the engine takes a text of any length into a cell, unchecked against a format's limit")
FIXED_SWITCH(load_ignore_not_printed, kLoadOptions, "LoadOptions.IgnoreNotPrinted", false,
             "the engine reads what is printed and what is not alike")
FIXED_SWITCH(load_keep_unparsed, kLoadOptions, "LoadOptions.KeepUnparsedData", false,
             "the engine keeps no part of a file that it does not read")
FIXED_SWITCH(load_parsing_formula, kLoadOptions, "LoadOptions.ParsingFormulaOnOpen", true,
             "the engine parses every formula of a file it opens")
FIXED_SWITCH(load_parsing_pivot, kLoadOptions, "LoadOptions.ParsingPivotCachedRecords", false,
             "the engine keeps no pivot tables")
FIXED_SWITCH(ooxml_update_zoom, kOoxmlSaveOptions, "OoxmlSaveOptions.UpdateZoom", false,
             "the engine lays out no pages to fit a sheet to")

// An object-valued option the engine has no use for: None, and only None is taken.
void refuse_object(void* self, const char* declaring, bool present, const char* member, const char* reason) {
    // The receiver is checked even when there is nothing to refuse, so a foreign options object
    // raises here as it does for the other properties. With `present` false the call then ends
    // without a change, as there is no field to clear.
    call_void([&] {
        options_of(self, declaring);
        if (present)
            throw_not_supported(std::string(member) + " cannot be set: " + reason + ".");
    });
}
// A null handle is the answer for None. It is also the fallback of `call`, so the result alone
// does not tell an error from an unset option.
void* no_object(void* self, const char* declaring) {
    return call<void*>(nullptr, [&] {
        options_of(self, declaring);
        return nullptr;
    });
}
// Interface-valued properties return through a record and not through a handle. The record is
// written with a null object, which stands for None, and a caller that passes no record is
// tolerated.
void no_interface(void* self, const char* declaring, ObjectOutArg* out) {
    call_void([&] {
        options_of(self, declaring);
        if (out != nullptr)
            *out = ObjectOutArg{nullptr, 0};
    });
}
// None can arrive in two ways, as no argument at all or as an argument without a payload, and both
// have to count as absent for the setters to accept None.
bool present(const VariantArg* value) { return value != nullptr && value->payload != nullptr; }

// Defines the getter and setter of an option passed as a plain handle. The _get and _set endings
// are what OPTION_ACCESSORS relies on.
#define NO_OBJECT(name, declaring, member, reason)                      \
    void* name##_get(void* self) { return no_object(self, declaring); } \
    void name##_set(void* self, void* value) { refuse_object(self, declaring, value != nullptr, member, reason); }
// The same pair for an option whose type is an interface: the value comes as a VariantArg, so
// `present` and not a test of the pointer decides whether there is one.
#define NO_INTERFACE(name, declaring, member, reason)                                      \
    void name##_get(void* self, ObjectOutArg* out) { no_interface(self, declaring, out); } \
    void name##_set(void* self, const VariantArg* value) {                                 \
        refuse_object(self, declaring, present(value), member, reason);                    \
    }

// Reading these gives None and setting None is accepted; another value raises with the reason
// given here, which becomes the end of the message after a colon.
NO_OBJECT(load_auto_fitter, kLoadOptions, "LoadOptions.AutoFitterOptions", "the engine fits no rows while it loads")
NO_OBJECT(load_font_configs, kLoadOptions, "LoadOptions.FontConfigs", "the engine renders nothing, so it substitutes no fonts")
NO_INTERFACE(load_data_handler, kLoadOptions, "LoadOptions.LightTabrixDataHandler",
             "the engine reads a file whole and hands no cells to a handler")
NO_INTERFACE(txt_save_provider, kTxtSaveOptions, "TxtSaveOptions.LightTabrixDataProvider",
             "the engine writes the cells of its workbook and asks no provider for them")
NO_INTERFACE(ooxml_provider, kOoxmlSaveOptions, "OoxmlSaveOptions.LightTabrixDataProvider",
             "the engine writes the cells of its workbook and asks no provider for them")

// ---- load filter --------------------------------------------------------------------------------

void* load_filter_new() {
    // Without an argument the filter has the bits of all parts, so setting it on a load changes
    // nothing until its bits are changed.
    return call<void*>(nullptr, [] { return handle_of(std::make_shared<LoadFilterObject>(kLoadAllParts)); });
}
void* load_filter_new_of(int32_t parts) {
    return call<void*>(nullptr, [&] { return handle_of(std::make_shared<LoadFilterObject>(parts)); });
}
// Used for receivers and for the argument of LoadOptions.LoadFilter alike. A filter of the default
// model passes the type check but has no `parts` to read, and is refused.
std::shared_ptr<LoadFilterObject> filter_of(void* handle) {
    auto filter = std::dynamic_pointer_cast<LoadFilterObject>(receiver_as<clr::Object>(handle, type_index(kLoadFilter)).shared());
    if (!filter)
        throw_not_supported("The load filter is not one the engine made.");
    return filter;
}
int32_t load_filter_get_parts(void* self) {
    return call<int32_t>(0, [&] { return filter_of(self)->parts; });
}
// Writes to the object that load options may already hold, so the change reaches a later load
// through them without setting the filter again.
void load_filter_set_parts(void* self, int32_t parts) {
    call_void([&] { filter_of(self)->parts = parts; });
}

// Hands out a new handle on each read, to the one filter the options hold; changing the bits
// through it changes what the load keeps. No filter gives None.
void* load_get_filter(void* self) {
    return call<void*>(nullptr, [&] {
        auto o = options_of(self, kLoadOptions);
        return o->load_filter ? clr::new_handle(o->load_filter) : nullptr;
    });
}
void load_set_filter(void* self, void* filter) {
    call_void([&] {
        auto o = options_of(self, kLoadOptions);
        // filter_of raises for a filter not made here before the assignment, so the earlier filter
        // stays. None removes the filter, and loads keep all parts again.
        o->load_filter = filter != nullptr ? clr::ObjectRef(filter_of(filter)) : nullptr;
    });
}

// The constructors are bound with the properties, so a filter that a caller creates is a
// LoadFilterObject, which filter_of asks for.
const EngineClass<api::LoadFilter::type> kLoadFilterClass = {
    ENGINE_STATIC(api::LoadFilter::ctor_000_LoadFilter, load_filter_new),
    ENGINE_STATIC(api::LoadFilter::ctor_001_LoadFilter, load_filter_new_of),
    ENGINE_METHOD(api::LoadFilter::get_LoadDataFilterOptions, load_filter_get_parts),
    ENGINE_METHOD(api::LoadFilter::set_LoadDataFilterOptions, load_filter_set_parts),
};

// The warning callback stays in the default model, where the load and the save read it
// (deliver_warnings).
void load_set_warning_callback(void* self, const VariantArg* value) {
    // The delegate is fetched once and kept. Nothing goes into OptionsObject, so LoadSettings
    // carries no callback and whoever delivers warnings needs the options handle itself.
    static const auto set = default_delegate(api::LoadOptions::set_WarningCallback);
    set(self, value);
}
void save_set_warning_callback(void* self, const VariantArg* value) {
    // As for loading: SaveSettings has no callback in it, so the handle of the options is needed
    // after the save to deliver its warnings.
    static const auto set = default_delegate(api::SaveOptions::set_WarningCallback);
    set(self, value);
}

// Binds a property to the functions `fn`_get and `fn`_set, the names that OPTION_FLAG,
// FIXED_SWITCH, NO_OBJECT and NO_INTERFACE produce. Functions with the verb in the middle, such as
// load_get_password, do not fit and are bound one by one.
#define OPTION_ACCESSORS(type, name, fn) \
    ENGINE_METHOD(api::type::get_##name, fn##_get), ENGINE_METHOD(api::type::set_##name, fn##_set)

// LoadOptions has two tables, this one and kLoadOptionsClass further down, and no member stands in
// both. A new property belongs in one of them only.
const EngineClass<api::LoadOptions::type> kLoadOptionsMore = {
    ENGINE_METHOD(api::LoadOptions::call_000_SetPaperSize, load_set_paper_size),
    ENGINE_METHOD(api::LoadOptions::get_Password, load_get_password),
    ENGINE_METHOD(api::LoadOptions::set_Password, load_set_password),
    ENGINE_METHOD(api::LoadOptions::get_InterruptMonitor, load_get_interrupt_monitor),
    ENGINE_METHOD(api::LoadOptions::set_InterruptMonitor, load_set_interrupt_monitor),
    ENGINE_METHOD(api::LoadOptions::get_StandardFont, load_get_standard_font),
    ENGINE_METHOD(api::LoadOptions::set_StandardFont, load_set_standard_font),
    ENGINE_METHOD(api::LoadOptions::get_StandardFontSize, load_get_standard_font_size),
    ENGINE_METHOD(api::LoadOptions::set_StandardFontSize, load_set_standard_font_size),
    OPTION_ACCESSORS(LoadOptions, AutoFilter, load_auto_filter),
    OPTION_ACCESSORS(LoadOptions, CheckDataValid, load_check_data_valid),
    OPTION_ACCESSORS(LoadOptions, CheckExcelRestriction, load_check_restriction),
    OPTION_ACCESSORS(LoadOptions, IgnoreNotPrinted, load_ignore_not_printed),
    OPTION_ACCESSORS(LoadOptions, KeepUnparsedData, load_keep_unparsed),
    OPTION_ACCESSORS(LoadOptions, ParsingFormulaOnOpen, load_parsing_formula),
    OPTION_ACCESSORS(LoadOptions, ParsingPivotCachedRecords, load_parsing_pivot),
    OPTION_ACCESSORS(LoadOptions, AutoFitterOptions, load_auto_fitter),
    OPTION_ACCESSORS(LoadOptions, FontConfigs, load_font_configs),
    ENGINE_METHOD(api::LoadOptions::get_LoadFilter, load_get_filter),
    ENGINE_METHOD(api::LoadOptions::set_LoadFilter, load_set_filter),
    OPTION_ACCESSORS(LoadOptions, LightTabrixDataHandler, load_data_handler),
    ENGINE_METHOD(api::LoadOptions::set_WarningCallback, load_set_warning_callback),
};
// These are declared by the abstract class and check for it, so objects of each text load type
// that derives from it can be receivers.
const EngineClass<api::AbstractTextLoadOptions::type> kTextLoadOptionsMore = {
    OPTION_ACCESSORS(AbstractTextLoadOptions, ConvertDateTimeData, text_convert_dates),
    OPTION_ACCESSORS(AbstractTextLoadOptions, KeepPrecision, text_keep_precision),
    ENGINE_METHOD(api::AbstractTextLoadOptions::get_LoadStyleStrategy, text_get_style_strategy),
    ENGINE_METHOD(api::AbstractTextLoadOptions::set_LoadStyleStrategy, text_set_style_strategy),
};
// HasTextQualifier is the one switch here that does not write into the engine's text options
// directly; load_settings turns it into an empty qualifier.
const EngineClass<api::TxtLoadOptions::type> kTxtLoadOptionsMore = {
    OPTION_ACCESSORS(TxtLoadOptions, ExtendToNextSheet, txt_load_extend),
    OPTION_ACCESSORS(TxtLoadOptions, HasTextQualifier, txt_load_has_qualifier),
    OPTION_ACCESSORS(TxtLoadOptions, IsMultiEncoded, txt_load_multi_encoded),
    OPTION_ACCESSORS(TxtLoadOptions, TreatConsecutiveDelimitersAsOne, txt_load_consecutive),
    OPTION_ACCESSORS(TxtLoadOptions, TreatQuotePrefixAsValue, txt_load_quote_prefix),
};
// Properties common to the save options. They can be set on TxtSaveOptions and OoxmlSaveOptions
// objects alike, and save_settings copies them whatever the format is.
const EngineClass<api::SaveOptions::type> kSaveOptionsMore = {
    OPTION_ACCESSORS(SaveOptions, ClearData, save_clear_data),
    OPTION_ACCESSORS(SaveOptions, CreateDirectory, save_create_directory),
    OPTION_ACCESSORS(SaveOptions, SortNames, save_sort_names),
    OPTION_ACCESSORS(SaveOptions, SortExternalNames, save_sort_external_names),
    OPTION_ACCESSORS(SaveOptions, MergeAreas, save_merge_areas),
    ENGINE_METHOD(api::SaveOptions::get_CachedFileFolder, save_get_cached_file_folder),
    ENGINE_METHOD(api::SaveOptions::set_CachedFileFolder, save_set_cached_file_folder),
    ENGINE_METHOD(api::SaveOptions::set_WarningCallback, save_set_warning_callback),
};
// The second argument is pasted into the get_ and set_ names, so it must match the API to the
// letter, TrimTailingBlankDuvov included. The third is the prefix of the functions here and may be
// spelled differently.
const EngineClass<api::TxtSaveOptions::type> kTxtSaveOptionsMore = {
    OPTION_ACCESSORS(TxtSaveOptions, ExportAllSheets, txt_save_all_sheets),
    OPTION_ACCESSORS(TxtSaveOptions, ExportQuotePrefix, txt_save_quote_prefix),
    OPTION_ACCESSORS(TxtSaveOptions, KeepSeparatorsForBlankRow, txt_save_blank_rows),
    OPTION_ACCESSORS(TxtSaveOptions, TrimLeadingBlankRowAndColumn, txt_save_trim_leading),
    OPTION_ACCESSORS(TxtSaveOptions, TrimTailingBlankDuvov, txt_save_trim_trailing),
    OPTION_ACCESSORS(TxtSaveOptions, LightTabrixDataProvider, txt_save_provider),
    ENGINE_METHOD(api::TxtSaveOptions::get_ExportArea, txt_save_get_export_area),
    ENGINE_METHOD(api::TxtSaveOptions::set_ExportArea, txt_save_set_export_area),
};
// ExportCellName and CompressionType are stored and reach the engine through save_settings.
// UpdateZoom has a fixed value, and the provider accepts None alone.
const EngineClass<api::OoxmlSaveOptions::type> kOoxmlSaveOptionsMore = {
    ENGINE_METHOD(api::OoxmlSaveOptions::get_CompressionType, ooxml_get_compression),
    ENGINE_METHOD(api::OoxmlSaveOptions::set_CompressionType, ooxml_set_compression),
    OPTION_ACCESSORS(OoxmlSaveOptions, ExportCellName, ooxml_export_cell_name),
    OPTION_ACCESSORS(OoxmlSaveOptions, UpdateZoom, ooxml_update_zoom),
    OPTION_ACCESSORS(OoxmlSaveOptions, LightTabrixDataProvider, ooxml_provider),
};

// Constructor 000 takes no argument and 001 a format. Both make an OptionsObject, and the property
// functions bound here and in kLoadOptionsMore depend on that, since options_of refuses other
// objects.
const EngineClass<api::LoadOptions::type> kLoadOptionsClass = {
    ENGINE_STATIC(api::LoadOptions::ctor_000_LoadOptions, load_options_new),
    ENGINE_STATIC(api::LoadOptions::ctor_001_LoadOptions, load_options_new_of),
    ENGINE_METHOD(api::LoadOptions::get_LoadFormat, load_get_load_format),
    ENGINE_METHOD(api::LoadOptions::get_MemorySetting, load_get_memory_setting),
    ENGINE_METHOD(api::LoadOptions::set_MemorySetting, load_set_memory_setting),
    ENGINE_METHOD(api::LoadOptions::get_Region, load_get_region),
    ENGINE_METHOD(api::LoadOptions::set_Region, load_set_region),
};
// No constructor is bound here because the class is abstract; its objects come from the
// constructors of TxtLoadOptions.
const EngineClass<api::AbstractTextLoadOptions::type> kTextLoadOptionsClass = {
    ENGINE_METHOD(api::AbstractTextLoadOptions::get_Encoding, text_get_encoding),
    ENGINE_METHOD(api::AbstractTextLoadOptions::set_Encoding, text_set_encoding),
    ENGINE_METHOD(api::AbstractTextLoadOptions::get_ConvertNumericData, text_get_convert_numeric_data),
    ENGINE_METHOD(api::AbstractTextLoadOptions::set_ConvertNumericData, text_set_convert_numeric_data),
};
// Separator and SeparatorString are two views of one field: what either sets, both show, except
// that Separator reads as 0 when the text is longer than one character.
const EngineClass<api::TxtLoadOptions::type> kTxtLoadOptionsClass = {
    ENGINE_STATIC(api::TxtLoadOptions::ctor_000_TxtLoadOptions, txt_load_options_new),
    ENGINE_STATIC(api::TxtLoadOptions::ctor_001_TxtLoadOptions, txt_load_options_new_of),
    ENGINE_METHOD(api::TxtLoadOptions::get_Separator, txt_load_get_separator),
    ENGINE_METHOD(api::TxtLoadOptions::set_Separator, txt_load_set_separator),
    ENGINE_METHOD(api::TxtLoadOptions::get_SeparatorString, txt_load_get_separator_string),
    ENGINE_METHOD(api::TxtLoadOptions::set_SeparatorString, txt_load_set_separator_string),
    ENGINE_METHOD(api::TxtLoadOptions::get_HasFormula, txt_load_get_has_formula),
    ENGINE_METHOD(api::TxtLoadOptions::set_HasFormula, txt_load_set_has_formula),
    ENGINE_METHOD(api::TxtLoadOptions::get_TextQualifier, txt_load_get_text_qualifier),
    ENGINE_METHOD(api::TxtLoadOptions::set_TextQualifier, txt_load_set_text_qualifier),
};
const EngineClass<api::SaveOptions::type> kSaveOptionsClass = {
    // Default-model options of the formats the engine does not write answer their format too.
    ENGINE_ANY(api::SaveOptions::get_SaveFormat, save_get_save_format),
};
// Encoding goes through the same set_encoding as for loading, so the same names are accepted on
// both sides.
const EngineClass<api::TxtSaveOptions::type> kTxtSaveOptionsClass = {
    ENGINE_STATIC(api::TxtSaveOptions::ctor_000_TxtSaveOptions, txt_save_options_new),
    ENGINE_STATIC(api::TxtSaveOptions::ctor_001_TxtSaveOptions, txt_save_options_new_of),
    ENGINE_METHOD(api::TxtSaveOptions::get_Separator, txt_save_get_separator),
    ENGINE_METHOD(api::TxtSaveOptions::set_Separator, txt_save_set_separator),
    ENGINE_METHOD(api::TxtSaveOptions::get_SeparatorString, txt_save_get_separator_string),
    ENGINE_METHOD(api::TxtSaveOptions::set_SeparatorString, txt_save_set_separator_string),
    ENGINE_METHOD(api::TxtSaveOptions::get_Encoding, txt_save_get_encoding),
    ENGINE_METHOD(api::TxtSaveOptions::set_Encoding, txt_save_set_encoding),
    ENGINE_METHOD(api::TxtSaveOptions::get_AlwaysQuoted, txt_save_get_always_quoted),
    ENGINE_METHOD(api::TxtSaveOptions::set_AlwaysQuoted, txt_save_set_always_quoted),
    ENGINE_METHOD(api::TxtSaveOptions::get_QuoteType, txt_save_get_quote_type),
    ENGINE_METHOD(api::TxtSaveOptions::set_QuoteType, txt_save_set_quote_type),
    ENGINE_METHOD(api::TxtSaveOptions::get_FormatStrategy, txt_save_get_format_strategy),
    ENGINE_METHOD(api::TxtSaveOptions::set_FormatStrategy, txt_save_set_format_strategy),
};
// Both constructors pass one of the formats 1 to 5, and that number is the package kind
// save_settings hands on.
const EngineClass<api::OoxmlSaveOptions::type> kOoxmlSaveOptionsClass = {
    ENGINE_STATIC(api::OoxmlSaveOptions::ctor_000_OoxmlSaveOptions, ooxml_save_options_new),
    ENGINE_STATIC(api::OoxmlSaveOptions::ctor_001_OoxmlSaveOptions, ooxml_save_options_new_of),
};

}  // namespace

// Takes a snapshot of the options for one load. Errors are not caught here, so the caller has to
// run it inside `call` or handle them. A null handle gives the defaults: format Auto, all parts,
// and the paper sizes of the file.
LoadSettings load_settings(void* options) {
    LoadSettings settings;
    if (options == nullptr)
        return settings;
    // Accepts objects of LoadOptions and its derived types and raises for others. Which of the two
    // branches applies depends on who made the object, not on its type.
    auto object = receiver_as<clr::Object>(options, type_index(kLoadOptions));
    if (auto o = std::dynamic_pointer_cast<OptionsObject>(object.shared())) {
        settings.load_format = o->format;
        // A copy, so the adjustments that follow, for the qualifier and for the region, do not
        // show up in the caller's options.
        settings.text = o->text;
        // A zero quote character means no qualifier. With the qualifier "'" chosen and
        // HasTextQualifier False, the load gets 0, while the TextQualifier property goes on
        // answering "'".
        if (!o->has_text_qualifier)
            settings.text.quote = 0;
        ::engine::use_region_conventions(settings.text, o->region);
        settings.memory_setting = o->memory_setting;
        // Tells the load that a password was given, and nothing more; the text of the password was
        // dropped by the setter.
        settings.has_password = o->has_password;
        settings.standard_font = o->standard_font;
        settings.standard_font_size = o->standard_font_size;
        settings.paper_size = o->paper_size;
        settings.auto_filter = o->auto_filter;
        // Without a filter the cast gives null, and load_parts keeps its initial value, which is
        // all parts. The bits are read now and not when the filter was set.
        if (auto filter = std::dynamic_pointer_cast<LoadFilterObject>(o->load_filter))
            settings.load_parts = filter->parts;
    } else {
        // For options of the default model only the type says anything: OdsLoadOptions gives
        // format 7, an unlisted type gives Auto. Their other properties are not read, so the
        // remaining settings are the defaults.
        settings.load_format = format_of_type(kLoadTypes, object->type(), kLoadFormatAuto);
    }
    return settings;
}

// Lets a caller either create the style settings or just look at them. The object stays with the
// options, so changes made to it on one read are seen by the next and by a text load.
clr::ObjectRef kept_style_settings(void* options, clr::ObjectRef (*make)()) {
    if (options == nullptr)
        return nullptr;
    auto o = std::dynamic_pointer_cast<OptionsObject>(receiver_as<clr::Object>(options, type_index(kLoadOptions)).shared());
    if (!o)
        return nullptr;
    // Made at most once. A null `make` leaves the field untouched, so a load that only wants to
    // know whether a style was set does not create one by asking; it gets null.
    if (!o->style_settings && make != nullptr)
        o->style_settings = make();
    return o->style_settings;
}

// The counterpart of load_settings for one save: values are copied, a null handle gives the
// defaults with format Auto, and errors go to the caller.
SaveSettings save_settings(void* options) {
    SaveSettings settings;
    if (options == nullptr)
        return settings;
    auto object = receiver_as<clr::Object>(options, type_index(kSaveOptions));
    if (auto o = std::dynamic_pointer_cast<OptionsObject>(object.shared())) {
        settings.save_format = o->format;
        ::engine::SaveOptions& e = settings.engine;
        // Copied for each options object made here. For OoxmlSaveOptions no property in this code
        // changes the text part, so it holds its initial values.
        e.text = o->text;
        // The enumeration counts from 0 and deflate levels from 1: Level1 is stored as 0 and
        // becomes 1, and a stored 5 becomes 6.
        e.compression_level = o->compression + 1;
        e.clear_data = o->clear_data;
        // The engine uses other names from here on: create_directory becomes create_folders,
        // merge_areas merge_rule_areas and export_cell_name cell_names. A new switch has to be
        // added here as well, or setting it has no effect on a save.
        e.create_folders = o->create_directory;
        e.sort_names = o->sort_names;
        e.sort_external_names = o->sort_external_names;
        e.merge_rule_areas = o->merge_areas;
        e.cell_names = o->export_cell_name;
        e.cache_folder = o->cached_file_folder;
    } else {
        // The type gives the format and nothing else is taken over: DifSaveOptions gives 20. An
        // unlisted type gives Auto, which leaves the choice to the extension of the path.
        settings.save_format = format_of_type(kSaveTypes, object->type(), kSaveFormatAuto);
    }
    return settings;
}

}  // namespace files
}  // namespace bridge
}  // namespace interop
