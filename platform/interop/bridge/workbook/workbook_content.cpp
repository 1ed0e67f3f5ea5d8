// Orvane.Tabrix.Workbook over the engine's content: replacing values in every sheet, copying and
// combining workbooks, the style pool and the palette, the file's own settings (absolute path, OLE
// size, connection refresh, ribbon customization); the names' order, scopes and uses; linked document properties; and the
// members of features the engine does not model, which refuse rather than report success.
#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>

#include "cells/engine_cells.h"
#include "engine/files.h"
#include "engine/formula/evaluator.h"
#include "engine/number_format.h"
#include "engine/replace.h"
#include "generic_array_impl.h"
#include "styles/engine_styles.h"

namespace interop {
namespace bridge {
namespace {

using ::engine::Area;
using ::engine::CellType;
using ::engine::CellValue;
using ::engine::WorkbookFileInfo;

// ---- replace ------------------------------------------------------------------------------------

// How a placeholder matches a text cell. The placeholder is a view of the argument's own bytes
// where they are ASCII (their own UTF-8), else of its UTF-8 text kept here; made in place only.
struct TextMatch {
    explicit TextMatch(const StringArg* value) {
        if (value == nullptr || value->length < 0)
            throw_argument_null("placeHolder");
        if (!ascii_text(*value, placeholder))
            placeholder = owned.emplace(text(value, "placeHolder"));
    }
    TextMatch(const TextMatch&) = delete;
    TextMatch& operator=(const TextMatch&) = delete;

    std::string_view placeholder;
    bool case_sensitive = true;
    bool entire = false;  // the whole text, not a part of it

private:
    std::optional<std::string> owned;
};

const TextMatch& checked(const TextMatch& m) {
    if (m.placeholder.empty())
        throw_argument("The text to replace must not be empty. (Parameter 'placeHolder')");
    return m;
}

int32_t count_of(size_t n) { return static_cast<int32_t>(std::min<size_t>(n, 2147483647)); }

// The placeholder replaced by a text wherever it stands; a number where it is the whole text.
int32_t replace_in_texts(void* self, const TextMatch& m, std::function<std::string()> make_by, const CellValue* whole) {
    auto receiver = receiver_as<WorkbookObject>(self);
    WorkbookObject& wb = *receiver;
    checked(m);
    ::engine::ReplaceOptions options;
    options.case_sensitive = m.case_sensitive;
    options.match_entire = m.entire;
    return count_of(::engine::replace(wb.engine(), m.placeholder, {std::move(make_by), whole}, options));
}

// The delegates of the overloads over texts run behind Guarded, whose call() reports what they
// throw as call() here would.
int32_t replace_text(void* self, const StringArg* placeholder, const StringArg* value) {
    std::string by;
    optional_text(value, by);
    return replace_in_texts(
        self, TextMatch(placeholder), [&] { return by; }, nullptr);
}

int32_t replace_int(void* self, const StringArg* placeholder, int32_t value) {
    const CellValue number = CellValue::integer(value);
    return replace_in_texts(
        self, TextMatch(placeholder), [&] { return std::to_string(value); }, &number);
}

int32_t replace_double(void* self, const StringArg* placeholder, double value) {
    const CellValue number = CellValue::number(value);
    return replace_in_texts(
        self, TextMatch(placeholder), [&] { return ::engine::number_to_text(value); }, &number);
}

// A setting of the ReplaceOptions of the default model, read through its delegate.
template <class Getter>
bool option_of(void* options, const Getter& getter) {
    const auto get = default_delegate(getter);
    return get != nullptr && get(options);
}

int32_t replace_with_options(void* self, const StringArg* placeholder, const StringArg* value, void* options) {
    return call<int32_t>(0, [&] {
        TextMatch m(placeholder);
        if (options != nullptr) {
            if (option_of(options, api::ReplaceOptions::get_RegexKey))
                throw_not_supported("Workbook.replace does not take regular expressions: the engine has no bounded matcher for them.");
            m.case_sensitive = option_of(options, api::ReplaceOptions::get_CaseSensitive);
            m.entire = option_of(options, api::ReplaceOptions::get_MatchEntireCellContents);
        }
        std::string by;
        optional_text(value, by);
        return replace_in_texts(
            self, m, [&] { return by; }, nullptr);
    });
}

// The elements of a typed array argument as cell values: of String, Int32 or Double (the element
// type's full name).
std::vector<CellValue> values_of(const VariantArg* value, const char* element_type, ::engine::DateSystem system) {
    // A Python list or tuple reaches the first of the array overloads, whatever its items: each is
    // taken as the cell value it is.
    const bool python = value != nullptr && value->code != kClrObject && value->code != kClrStruct;
    const generic::ElementTag* element = &generic::element_named(python ? "System.Object" : element_type);
    clr::ObjectRef array = value == nullptr ? nullptr : generic::array_from_argument(*element, value);
    auto typed = std::dynamic_pointer_cast<generic::TypedArray>(array);
    if (!typed)
        throw_argument_null("newValues");
    std::vector<CellValue> out;
    for (const clr::ObjectRef& item : typed->objects()) {
        if (python) {
            out.push_back(from_object(item, system));
            continue;
        }
        if (auto s = std::dynamic_pointer_cast<clr::String>(item)) {
            out.push_back(CellValue::string(clr::utf8(s->value())));
            continue;
        }
        auto* boxed = dynamic_cast<const clr::BoxedValue*>(item.get());
        if (boxed == nullptr) {
            out.push_back(CellValue());
        } else if (element->cat == generic::Cat::Int32 && boxed->bytes().size() >= sizeof(int32_t)) {
            int32_t v = 0;
            std::memcpy(&v, boxed->bytes().data(), sizeof v);
            out.push_back(CellValue::integer(v));
        } else if (boxed->bytes().size() >= sizeof(double)) {
            double v = 0;
            std::memcpy(&v, boxed->bytes().data(), sizeof v);
            out.push_back(CellValue::number(v));
        }
    }
    return out;
}

// Each cell whose whole text is the placeholder takes the values, the first in the cell and the
// next ones in the cells below it (vertical) or right of it; the number of cells written.
template <const char* ElementType>
int32_t replace_values(void* self, const StringArg* placeholder, const VariantArg* values, bool vertical) {
    return call<int32_t>(0, [&] {
        TextMatch m(placeholder);
        m.entire = true;
        checked(m);
        auto wb = receiver_as<WorkbookObject>(self);
        const std::vector<CellValue> items = values_of(values, ElementType, wb->engine().date_system());
        return count_of(::engine::replace_with_values(wb->engine(), m.placeholder, items, vertical));
    });
}

constexpr char kStringElements[] = "System.String";
constexpr char kInt32Elements[] = "System.Int32";
constexpr char kDoubleElements[] = "System.Double";

// Every cell without a formula whose value `matches` takes the new value; the number changed.
int32_t replace_value(void* self, std::function<bool(const CellValue&)> matches, const VariantArg* value) {
    auto wb = receiver_as<WorkbookObject>(self);
    ::engine::Workbook& book = wb->engine();
    return count_of(::engine::replace_values(book, matches, from_variant(value, book.date_system())));
}

int32_t replace_bool(void* self, bool was, const VariantArg* value) {
    return call<int32_t>(0, [&] {
        return replace_value(
            self, [&](const CellValue& v) { return v.type() == CellType::Bool && v.as_bool() == was; }, value);
    });
}

// Whole numbers are kept as Int or as Double: a cell of either kind holding the number matches.
int32_t replace_number(void* self, int32_t was, const VariantArg* value) {
    return call<int32_t>(0, [&] {
        return replace_value(
            self, [&](const CellValue& v) {
                return (v.type() == CellType::Int || v.type() == CellType::Double) && v.as_double() == was;
            },
            value);
    });
}

// ---- copy and combine ---------------------------------------------------------------------------

std::shared_ptr<WorkbookObject> source_of(void* handle, const char* parameter) {
    auto source = argument_as<WorkbookObject>(handle, parameter);
    source->check_usable();
    return source;
}

void workbook_copy(void* self, void* source) {
    call_void([&] {
        auto wb = receiver_as<WorkbookObject>(self);
        auto from = source_of(source, "source");
        wb->engine().copy_of(from->engine());
    });
}

void workbook_copy_with(void* self, void* source, void*) { workbook_copy(self, source); }

void workbook_combine(void* self, void* second) {
    call_void([&] {
        auto wb = receiver_as<WorkbookObject>(self);
        auto from = source_of(second, "secondWorkbook");
        wb->engine().append_copy_of(from->engine());
    });
}

// ---- styles and formulas ------------------------------------------------------------------------

void remove_unused_styles(void* self) {
    call_void([&] { receiver_as<WorkbookObject>(self)->engine().remove_unused_styles(); });
}

// Formulas are parsed as they are put or read from a file (one of a file that does not parse is a
// warning of the load): nothing is left to parse.
void parse_formulas(void* self, bool) {
    call_void([&] { receiver_as<WorkbookObject>(self)->engine(); });
}

void refresh_dynamic_arrays(void* self, bool calculate) {
    call_void([&] {
        ::engine::Workbook& wb = receiver_as<WorkbookObject>(self)->engine();
        if (calculate)
            wb.calculate();
    });
}

void refresh_dynamic_arrays_with(void* self, bool calculate, void*) { refresh_dynamic_arrays(self, calculate); }

// ---- palette ------------------------------------------------------------------------------------

uint32_t rgb_of(const ShlColorObject* color, const char* parameter) {
    if (color == nullptr)
        throw_argument_null(parameter);
    return color->argb | 0xFF000000u;
}

void change_palette(void* self, const ShlColorObject* color, int32_t index) {
    call_void([&] {
        ::engine::Workbook& wb = receiver_as<WorkbookObject>(self)->engine();
        if (index < 0 || static_cast<size_t>(index) >= ::engine::Workbook::kPaletteSize)
            throw_out_of_range("index", "The index of a palette colour must be 0 to 55, not " + std::to_string(index) + ".");
        wb.set_palette_color(static_cast<size_t>(index), rgb_of(color, "color"));
    });
}

bool is_color_in_palette(void* self, const ShlColorObject* color) {
    return call<bool>(false, [&] {
        ::engine::Workbook& wb = receiver_as<WorkbookObject>(self)->engine();
        const uint32_t rgb = rgb_of(color, "color");
        for (size_t i = 0; i < ::engine::Workbook::kPaletteSize; ++i)
            if (wb.palette_color(i) == rgb)
                return true;
        return false;
    });
}

// The palette's colour nearest to a colour (by the distance of red, green and blue).
void get_matching_color(void* self, const ShlColorObject* color, ShlColorObject* out) {
    call_void([&] {
        ::engine::Workbook& wb = receiver_as<WorkbookObject>(self)->engine();
        const uint32_t rgb = rgb_of(color, "rawColor");
        if (out == nullptr)
            clr::throw_null_reference();
        auto channel = [](uint32_t c, int shift) { return static_cast<int64_t>((c >> shift) & 0xFF); };
        int64_t best = INT64_MAX;
        for (size_t i = 0; i < ::engine::Workbook::kPaletteSize; ++i) {
            const uint32_t p = wb.palette_color(i);
            int64_t d = 0;
            for (int shift : {16, 8, 0})
                d += (channel(p, shift) - channel(rgb, shift)) * (channel(p, shift) - channel(rgb, shift));
            if (d < best) {
                best = d;
                *out = ShlColorObject{p, 0};
            }
        }
    });
}

void* get_colors(void* self) {
    return call<void*>(nullptr, [&] {
        ::engine::Workbook& wb = receiver_as<WorkbookObject>(self)->engine();
        const generic::ElementTag* tag = &generic::element_named("System.Drawing.Color");
        std::vector<clr::ObjectRef> colors;
        for (size_t i = 0; i < ::engine::Workbook::kPaletteSize; ++i) {
            ShlColorObject record{wb.palette_color(i), 0};
            colors.push_back(generic::element_in(*tag, &record));
        }
        return handle_of(std::make_shared<generic::TypedArray>(*tag, std::move(colors)));
    });
}

// ---- the file's own settings --------------------------------------------------------------------

// A text of the workbook's file settings: None when empty; None sets it empty, and `Check` refuses
// what the text cannot be.
template <std::string WorkbookFileInfo::*Field>
PyRef info_text_get(void* self) {
    return call<PyRef>(nullptr, [&] {
        const std::string& text = receiver_as<WorkbookObject>(self)->engine().file_info().*Field;
        return new_text_or_none(text.empty() ? nullptr : &text);
    });
}

template <std::string WorkbookFileInfo::*Field, void (*Check)(const std::string&)>
void info_text_set(void* self, const StringArg* value) {
    call_void([&] {
        ::engine::Workbook& wb = receiver_as<WorkbookObject>(self)->engine();
        std::string text;
        optional_text(value, text);
        if (!text.empty())
            Check(text);
        wb.file_info().*Field = std::move(text);
    });
}

void any_path(const std::string&) {}

// The ribbon customization is written as given, so it must be an XML document.
void ribbon_document(const std::string& xml) { ::engine::check_xml_document(xml, "The ribbon XML"); }

::engine::WorkbookFileInfo& file_info_of(void* self) {
    return receiver_as<WorksheetCollectionObject>(self)->book().file_info();
}

bool get_refresh_all(void* self) {
    return call<bool>(false, [&] { return file_info_of(self).refresh_all_connections; });
}

void set_refresh_all(void* self, bool value) {
    call_void([&] { file_info_of(self).refresh_all_connections = value; });
}

// OleSize: the area as its text ("A1:H20"), None when none is set; set from such a text (None
// clears it).
PyRef get_ole_size(void* self) {
    return call<PyRef>(nullptr, [&] {
        const std::optional<Area>& area = file_info_of(self).ole_size;
        if (!area)
            return new_text_or_none(nullptr);
        return new_text(::engine::cell_name(area->first_row, area->first_column) + ":" +
                        ::engine::cell_name(area->last_row, area->last_column));
    });
}

void set_ole_size(void* self, const VariantArg* value) {
    call_void([&] {
        ::engine::WorkbookFileInfo& info = file_info_of(self);
        const CellValue v = from_variant(value, ::engine::DateSystem::D1900);
        if (v.is_empty()) {
            info.ole_size.reset();
            return;
        }
        if (v.type() != CellType::String)
            throw_argument("The OLE size is an area's text such as \"A1:H20\". (Parameter 'value')");
        info.ole_size = ::engine::parse_area(v.as_string());
    });
}

void set_ole_size_of(void* self, int32_t first_row, int32_t last_row, int32_t first_column, int32_t last_column) {
    call_void([&] { file_info_of(self).ole_size = ::engine::make_area(first_row, first_column, last_row, last_column); });
}

// ---- names --------------------------------------------------------------------------------------

void sort_names(void* self) {
    call_void([&] { receiver_as<WorksheetCollectionObject>(self)->book().sort_names(); });
}

bool name_is_referred(void* self) {
    return call<bool>(false, [&] {
        auto name = receiver_as<NameObject>(self);
        return name->book().name_is_referred(name->index());
    });
}

// GetRange(sheet_index, row, column): the range of a name of one reference as a formula of that
// cell of that sheet reads it (relative parts moved from A1 to the cell); None otherwise.
void* name_get_range_at(void* self, int32_t sheet_index, int32_t row, int32_t column) {
    return call<void*>(nullptr, [&]() -> void* {
        auto name = receiver_as<NameObject>(self);
        ::engine::Workbook& wb = name->book();
        if (sheet_index < 0 || static_cast<size_t>(sheet_index) >= wb.sheet_count())
            throw_out_of_range("sheetIndex", "There is no worksheet of index " + std::to_string(sheet_index) + ".");
        ::engine::check_cell(row, column);
        std::vector<std::pair<int, Area>> areas;
        if (!wb.name_areas(name->index(), areas, ::engine::CellPos{row, column}, sheet_index) || areas.size() != 1)
            return nullptr;
        return handle_of(std::make_shared<RangeObject>(name->root(), wb.sheet_ptr(static_cast<size_t>(areas[0].first)),
                                                       areas[0].second));
    });
}

// Filter(type, sheet_index): the names of a scope (NameScopeType: all, the workbook's, or those
// of the sheet of that index).
void* names_filter(void* self, int32_t type, int32_t sheet_index) {
    return call<void*>(nullptr, [&] {
        auto names = receiver_as<NameCollectionObject>(self);
        ::engine::Workbook& wb = names->book();
        enum_arg(type, "Orvane.Tabrix.NameScopeType", "type");
        int sheet_id = -1;
        if (type == 2) {
            if (sheet_index < 0 || static_cast<size_t>(sheet_index) >= wb.sheet_count())
                throw_out_of_range("sheetIndex", "There is no worksheet of index " + std::to_string(sheet_index) + ".");
            sheet_id = wb.sheet(static_cast<size_t>(sheet_index)).id();
        }
        std::vector<clr::ObjectRef> items;
        for (size_t i = 0; i < wb.name_count(); ++i) {
            const int scope = wb.name(i).scope_sheet_id;
            if (type == 0 || (type == 1 && scope < 0) || (type == 2 && scope == sheet_id))
                items.push_back(names->name_at(i));
        }
        const generic::ElementTag* tag = &generic::element_named("Orvane.Tabrix.Name");
        return handle_of(std::make_shared<generic::TypedArray>(*tag, std::move(items)));
    });
}

// A sheet's name that has the text and the reference of a workbook name is a duplicate of it and
// goes; formulas that used it read the workbook's, which refers to the same.
void remove_duplicate_names(void* self) {
    call_void([&] {
        ::engine::Workbook& wb = receiver_as<NameCollectionObject>(self)->book();
        for (size_t i = wb.name_count(); i-- > 0;) {
            const ::engine::DefinedName& n = wb.name(i);
            if (n.scope_sheet_id < 0)
                continue;
            const long global = wb.find_name(n.name, -1);
            if (global >= 0 && wb.refers_to(static_cast<size_t>(global)) == wb.refers_to(i))
                wb.remove_name(i);
        }
    });
}

// ---- refused ------------------------------------------------------------------------------------

// A member of a feature the engine has no model of: System.NotSupportedException naming it.
template <class Receiver, const char* Member, const char* Why, class R, class... A>
R refuse_on(void* self, A...) {
    auto refused = [&] {
        receiver_as<Receiver>(self);
        throw_not_supported(std::string(Member) + " is not supported: " + Why + ".");
    };
    if constexpr (std::is_void<R>::value)
        call_void(refused);
    else
        return call<R>(R(), [&]() -> R {
            refused();
            return R();
        });
}
template <const char* Member, const char* Why, class... A>
void refuse(void* self, A... args) {
    refuse_on<WorkbookObject, Member, Why, void, A...>(self, args...);
}

constexpr char kImportXml[] = "Workbook.import_xml", kExportXml[] = "Workbook.export_xml",
               kXmlMaps[] = "the engine keeps no XML maps";
constexpr char kSignature[] = "Workbook.set_digital_signature", kAddSignature[] = "Workbook.add_digital_signature",
               kSigning[] = "the engine does not sign files";
constexpr char kEncryption[] = "Workbook.set_encryption_options", kEncrypting[] = "the engine does not encrypt files";
constexpr char kShared[] = "Workbook.protect_shared_workbook", kUnshared[] = "Workbook.unprotect_shared_workbook",
               kSharing[] = "the engine keeps no shared-workbook revisions";
constexpr char kCustomTheme[] = "Workbook.custom_theme", kCopyTheme[] = "Workbook.copy_theme",
               kThemes[] = "the engine changes the colours of a workbook's theme one by one (set_theme_color)";
constexpr char kUpdateLinks[] = "Workbook.update_linked_data_source",
               kLinkedData[] = "the engine does not read the values of linked workbooks";

constexpr char kAddIn[] = "WorksheetCollection.register_add_in_function",
               kAddIns[] = "the engine calls no functions of add-ins";
constexpr char kXmlMapsSet[] = "WorksheetCollection.xml_maps";

// A colour of the workbook's theme (its file's, or the default one), the one files are written with.
void get_theme_color(void* self, int32_t type, ShlColorObject* out) {
    call_void([&] {
        const ::engine::Workbook& wb = receiver_as<WorkbookObject>(self)->engine();
        enum_arg(type, "Orvane.Tabrix.ThemeColorType", "type");
        if (out == nullptr)
            clr::throw_null_reference();
        *out = ShlColorObject{wb.theme_color(static_cast<::engine::ThemeColorType>(type)), 0};
    });
}

// The empty colour is no colour of a theme; the colour is kept opaque, as a theme keeps it.
void set_theme_color(void* self, int32_t type, const ShlColorObject* color) {
    call_void([&] {
        ::engine::Workbook& wb = receiver_as<WorkbookObject>(self)->engine();
        enum_arg(type, "Orvane.Tabrix.ThemeColorType", "type");
        if (color_of(color, "color").is_automatic())
            throw_argument("A theme colour cannot be the empty colour. (Parameter 'color')");
        wb.set_theme_color(static_cast<::engine::ThemeColorType>(type), color->argb);
    });
}

// The people the document properties name go: author, last saved by, manager and company.
void remove_personal_information(void* self) {
    call_void([&] {
        ::engine::DocumentProperties& p = receiver_as<WorkbookObject>(self)->engine().properties();
        for (std::string* field : {&p.author, &p.last_saved_by, &p.manager, &p.company})
            field->clear();
    });
}

// interrupt_monitor: None is what the engine runs without; a monitor would never be asked.
void set_interrupt_monitor(void* self, void* monitor) {
    call_void([&] {
        receiver_as<WorkbookObject>(self);
        if (monitor != nullptr)
            throw_not_supported("Workbook.interrupt_monitor is not supported: the engine's loads, saves and calculations are not interruptible.");
    });
}

void* get_interrupt_monitor(void* self) {
    return call<void*>(nullptr, [&]() -> void* {
        receiver_as<WorkbookObject>(self);
        return nullptr;
    });
}

const EngineClass<api::Workbook::type> kWorkbookContent = {
    ENGINE_METHOD(api::Workbook::call_000_Replace, replace_text),
    ENGINE_METHOD(api::Workbook::call_001_Replace, replace_int),
    ENGINE_METHOD(api::Workbook::call_002_Replace, replace_double),
    ENGINE_METHOD(api::Workbook::call_003_Replace, replace_values<kStringElements>),
    ENGINE_METHOD(api::Workbook::call_004_Replace, replace_values<kInt32Elements>),
    ENGINE_METHOD(api::Workbook::call_005_Replace, replace_values<kDoubleElements>),
    ENGINE_METHOD(api::Workbook::call_006_Replace, replace_bool),
    ENGINE_METHOD(api::Workbook::call_007_Replace, replace_number),
    ENGINE_METHOD(api::Workbook::call_008_Replace, replace_with_options),
    ENGINE_METHOD(api::Workbook::call_000_Copy, workbook_copy_with),
    ENGINE_METHOD(api::Workbook::call_001_Copy, workbook_copy),
    ENGINE_METHOD(api::Workbook::call_000_Combine, workbook_combine),
    ENGINE_METHOD(api::Workbook::call_000_RemoveUnusedStyles, remove_unused_styles),
    ENGINE_METHOD(api::Workbook::call_000_ParseFormulas, parse_formulas),
    ENGINE_METHOD(api::Workbook::call_000_RefreshDynamicArrayFormulas, refresh_dynamic_arrays),
    ENGINE_METHOD(api::Workbook::call_001_RefreshDynamicArrayFormulas, refresh_dynamic_arrays_with),
    ENGINE_METHOD(api::Workbook::call_000_ChangePalette, change_palette),
    ENGINE_METHOD(api::Workbook::call_000_IsColorInPalette, is_color_in_palette),
    ENGINE_METHOD(api::Workbook::call_000_GetMatchingColor, get_matching_color),
    ENGINE_METHOD(api::Workbook::get_Colors, get_colors),
    ENGINE_METHOD(api::Workbook::get_AbsolutePath, info_text_get<&WorkbookFileInfo::absolute_path>),
    ENGINE_METHOD(api::Workbook::set_AbsolutePath, (info_text_set<&WorkbookFileInfo::absolute_path, any_path>)),
    ENGINE_METHOD(api::Workbook::get_RibbonXml, info_text_get<&WorkbookFileInfo::ribbon_xml>),
    ENGINE_METHOD(api::Workbook::set_RibbonXml, (info_text_set<&WorkbookFileInfo::ribbon_xml, ribbon_document>)),
    ENGINE_METHOD(api::Workbook::get_InterruptMonitor, get_interrupt_monitor),
    ENGINE_METHOD(api::Workbook::call_000_GetThemeColor, get_theme_color),
    ENGINE_METHOD(api::Workbook::call_000_RemovePersonalInformation, remove_personal_information),
    ENGINE_METHOD(api::Workbook::set_InterruptMonitor, set_interrupt_monitor),
    ENGINE_METHOD(api::Workbook::call_000_ImportXml, (refuse<kImportXml, kXmlMaps, const StringArg*, const StringArg*, int32_t, int32_t>)),
    ENGINE_METHOD(api::Workbook::call_001_ImportXml, (refuse<kImportXml, kXmlMaps, const VariantArg*, const StringArg*, int32_t, int32_t>)),
    ENGINE_METHOD(api::Workbook::call_000_ExportXml, (refuse<kExportXml, kXmlMaps, const StringArg*, const StringArg*>)),
    ENGINE_METHOD(api::Workbook::call_001_ExportXml, (refuse<kExportXml, kXmlMaps, const StringArg*, const VariantArg*>)),
    ENGINE_METHOD(api::Workbook::call_000_SetDigitalSignature, (refuse<kSignature, kSigning, void*>)),
    ENGINE_METHOD(api::Workbook::call_000_AddDigitalSignature, (refuse<kAddSignature, kSigning, void*>)),
    ENGINE_METHOD(api::Workbook::call_000_SetEncryptionOptions, (refuse<kEncryption, kEncrypting, int32_t, int32_t>)),
    ENGINE_METHOD(api::Workbook::call_000_ProtectSharedWorkbook, (refuse<kShared, kSharing, const StringArg*>)),
    ENGINE_METHOD(api::Workbook::call_000_UnprotectSharedWorkbook, (refuse<kUnshared, kSharing, const StringArg*>)),
    ENGINE_METHOD(api::Workbook::call_000_SetThemeColor, set_theme_color),
    ENGINE_METHOD(api::Workbook::call_000_CustomTheme, (refuse<kCustomTheme, kThemes, const StringArg*, const VariantArg*>)),
    ENGINE_METHOD(api::Workbook::call_000_CopyTheme, (refuse<kCopyTheme, kThemes, void*>)),
    ENGINE_METHOD(api::Workbook::call_000_UpdateLinkedDataSource, (refuse<kUpdateLinks, kLinkedData, const VariantArg*>)),
};

const EngineClass<api::WorksheetCollection::type> kWorksheetsContent = {
    ENGINE_METHOD(api::WorksheetCollection::call_000_SortNames, sort_names),
    ENGINE_METHOD(api::WorksheetCollection::get_IsRefreshAllConnections, get_refresh_all),
    ENGINE_METHOD(api::WorksheetCollection::set_IsRefreshAllConnections, set_refresh_all),
    ENGINE_METHOD(api::WorksheetCollection::get_OleSize, get_ole_size),
    ENGINE_METHOD(api::WorksheetCollection::set_OleSize, set_ole_size),
    ENGINE_METHOD(api::WorksheetCollection::call_000_SetOleSize, set_ole_size_of),
    ENGINE_METHOD(api::WorksheetCollection::call_000_RegisterAddInFunction,
                  (refuse_on<WorksheetCollectionObject, kAddIn, kAddIns, int32_t, const StringArg*, const StringArg*, bool>)),
    ENGINE_METHOD(api::WorksheetCollection::call_001_RegisterAddInFunction,
                  (refuse_on<WorksheetCollectionObject, kAddIn, kAddIns, PyRef, int32_t, const StringArg*>)),
    ENGINE_METHOD(api::WorksheetCollection::set_XmlMaps, (refuse_on<WorksheetCollectionObject, kXmlMapsSet, kXmlMaps, void, void*>)),
};

const EngineClass<api::Name::type> kNameUses = {
    ENGINE_METHOD(api::Name::get_IsReferred, name_is_referred),
    ENGINE_METHOD(api::Name::call_002_GetRange, name_get_range_at),
};

const EngineClass<api::NameCollection::type> kNameScopes = {
    ENGINE_METHOD(api::NameCollection::call_000_Filter, names_filter),
    ENGINE_METHOD(api::NameCollection::call_000_RemoveDuplicateNames, remove_duplicate_names),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
