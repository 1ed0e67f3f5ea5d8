// Orvane.Tabrix.PageSetup and Orvane.Tabrix.AutoFilter of a worksheet over the engine sheet's page
// setup and auto-filter range. Margins are in centimetres (the *Inch members in inches); header and
// footer sections are 0 (left), 1 (centre) and 2 (right). What files keep no model of here (printer
// settings, pictures) stays with the default model.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/formula/evaluator.h"
#include "engine/formula/text.h"
#include "engine/number_format.h"
#include "engine_bridge.h"
#include "engine_cells.h"
#include "engine_styles.h"
#include "generic_array_impl.h"
#include "top10_settings.h"
#include "untyped_lists.h"

namespace interop {
namespace bridge {
namespace {

using ::engine::PageMargins;
using ::engine::PageSetup;

constexpr double kCentimetresPerInch = 2.54;

class PageSetupObject : public SheetBoundObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.PageSetup";
    PageSetupObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet)
        : SheetBoundObject(bridge::bound_type_of<PageSetupObject>(), root, true, std::move(sheet)) {}
};

class AutoFilterObject : public SheetBoundObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.AutoFilter";
    AutoFilterObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet)
        : SheetBoundObject(bridge::bound_type_of<AutoFilterObject>(), root, true, std::move(sheet)) {}
};

template <class T>
void* sheet_part(void* self) {
    return call<void*>(nullptr, [&] {
        WorksheetObject& ws = *receiver_as<WorksheetObject>(self);
        const std::shared_ptr<::engine::Worksheet>& sheet = ws.sheet_ref();
        return handle_of(ws.root().part<T>(PartKey(sheet.get(), bound_type_of<T>(), 0),
                                           [&] { return new T(ws.root(), sheet); }));
    });
}

template <class R, class F>
R setup_get(void* self, R fallback, F read) {
    return call<R>(fallback, [&] { return read(receiver_as<PageSetupObject>(self)->sheet().page_setup()); });
}

// Changes a copy of the page setup and sets it back: the engine checks it before anything changes.
template <class F>
void setup_set(void* self, F edit) {
    call_void([&] {
        ::engine::Worksheet& sheet = receiver_as<PageSetupObject>(self)->sheet();
        PageSetup p = sheet.page_setup();
        edit(p);
        sheet.set_page_setup(p);
    });
}

template <bool PageSetup::*Flag>
bool flag_get(void* self) {
    return setup_get<bool>(self, false, [](const PageSetup& p) { return p.*Flag; });
}

template <bool PageSetup::*Flag>
void flag_set(void* self, bool value) {
    setup_set(self, [&](PageSetup& p) { p.*Flag = value; });
}

template <int32_t PageSetup::*Field>
int32_t int_get(void* self) {
    return setup_get<int32_t>(self, 0, [](const PageSetup& p) { return p.*Field; });
}

template <int32_t PageSetup::*Field>
void int_set(void* self, int32_t value) {
    setup_set(self, [&](PageSetup& p) { p.*Field = value; });
}

// A margin in inches, or in centimetres (`per_inch` 2.54); setting one makes the sheet hold its
// margins.
double margin_of(void* self, double PageMargins::*margin, double per_inch) {
    return setup_get<double>(self, 0, [&](const PageSetup& p) {
        return (p.margins ? (*p.margins).*margin : PageMargins().*margin) * per_inch;
    });
}

void set_margin(void* self, double PageMargins::*margin, double per_inch, double value) {
    setup_set(self, [&](PageSetup& p) {
        PageMargins m = p.margins.value_or(PageMargins());
        m.*margin = value / per_inch;
        p.margins = m;
    });
}

template <double PageMargins::*Margin>
double margin_cm_get(void* self) {
    return margin_of(self, Margin, kCentimetresPerInch);
}

template <double PageMargins::*Margin>
void margin_cm_set(void* self, double value) {
    set_margin(self, Margin, kCentimetresPerInch, value);
}

template <double PageMargins::*Margin>
double margin_inch_get(void* self) {
    return margin_of(self, Margin, 1);
}

template <double PageMargins::*Margin>
void margin_inch_set(void* self, double value) {
    set_margin(self, Margin, 1, value);
}

template <std::string PageSetup::*Field>
PyRef text_get(void* self) {
    return call<PyRef>(nullptr, [&] {
        const std::string& v = receiver_as<PageSetupObject>(self)->sheet().page_setup().*Field;
        return v.empty() ? py_none() : new_text(v);
    });
}

// A print area or title; None and "" clear it. Its references are kept absolute.
template <std::string PageSetup::*Field>
void print_range_set(void* self, const StringArg* value) {
    setup_set(self, [&](PageSetup& p) {
        std::string v;
        optional_text(value, v);
        p.*Field = v;
        ::engine::check_page_setup(p);
        if (!v.empty())
            p.*Field = ::engine::absolute_areas(v);
    });
}

// ---- headers and footers by section -----------------------------------------------------------

using ::engine::HeaderFooterSections;
using Section = std::string HeaderFooterSections::*;

Section section_of(int32_t section) {
    switch (section) {
    case 0: return &::engine::HeaderFooterSections::left;
    case 1: return &::engine::HeaderFooterSections::center;
    case 2: return &::engine::HeaderFooterSections::right;
    }
    throw_out_of_range("section", "The section must be 0 (left), 1 (centre) or 2 (right), not " +
                                      std::to_string(section) + ".");
}

template <std::string PageSetup::*Script>
PyRef section_get(void* self, int32_t section) {
    return call<PyRef>(nullptr, [&] {
        auto field = section_of(section);
        const PageSetup& p = receiver_as<PageSetupObject>(self)->sheet().page_setup();
        std::string text = ::engine::split_header_footer(p.*Script).*field;
        return text.empty() ? py_none() : new_text(text);
    });
}

template <std::string PageSetup::*Script>
void section_set(void* self, int32_t section, const StringArg* value) {
    setup_set(self, [&](PageSetup& p) {
        auto field = section_of(section);
        ::engine::HeaderFooterSections s = ::engine::split_header_footer(p.*Script);
        std::string text;
        optional_text(value, text);
        s.*field = text;
        p.*Script = ::engine::join_header_footer(s);
    });
}

void clear_header_footer(void* self) {
    setup_set(self, [&](PageSetup& p) {
        p.header.clear();
        p.footer.clear();
        p.even_header.clear();
        p.even_footer.clear();
        p.first_header.clear();
        p.first_footer.clear();
    });
}

// ---- scale ------------------------------------------------------------------------------------

bool is_percent_scale_get(void* self) {
    return setup_get<bool>(self, true, [](const PageSetup& p) { return !p.fit_to_pages; });
}

void is_percent_scale_set(void* self, bool value) {
    setup_set(self, [&](PageSetup& p) { p.fit_to_pages = !value; });
}

// Setting the zoom prints by percent; setting a page count fits to pages.
void zoom_set(void* self, int32_t value) {
    setup_set(self, [&](PageSetup& p) {
        p.zoom = value;
        p.fit_to_pages = false;
    });
}

template <int32_t PageSetup::*Field>
void fit_set(void* self, int32_t value) {
    setup_set(self, [&](PageSetup& p) {
        p.*Field = value;
        p.fit_to_pages = true;
    });
}

void set_fit_to_pages(void* self, int32_t wide, int32_t tall) {
    setup_set(self, [&](PageSetup& p) {
        p.fit_wide = wide;
        p.fit_tall = tall;
        p.fit_to_pages = true;
    });
}

// ---- enumerations -----------------------------------------------------------------------------

// PageOrientationType: Landscape (0), Portrait (1).
int32_t orientation_get(void* self) {
    return setup_get<int32_t>(self, 1, [](const PageSetup& p) { return p.landscape ? 0 : 1; });
}

void orientation_set(void* self, int32_t value) {
    setup_set(self, [&](PageSetup& p) { p.landscape = enum_arg(value, "Orvane.Tabrix.PageOrientationType", "value") == 0; });
}

// PrintOrderType: DownThenOver (0), OverThenDown (1).
int32_t order_get(void* self) {
    return setup_get<int32_t>(self, 0, [](const PageSetup& p) { return p.over_then_down ? 1 : 0; });
}

void order_set(void* self, int32_t value) {
    setup_set(self, [&](PageSetup& p) { p.over_then_down = enum_arg(value, "Orvane.Tabrix.PrintOrderType", "value") == 1; });
}

// PrintCommentsType and PrintErrorsType values, as the engine keeps them.
template <int32_t PageSetup::*Field, const char* const* Enum>
void enum_set(void* self, int32_t value) {
    setup_set(self, [&](PageSetup& p) { p.*Field = enum_arg(value, *Enum, "value"); });
}
const char* const kPrintCommentsType = "Orvane.Tabrix.PrintCommentsType";
const char* const kPrintErrorsType = "Orvane.Tabrix.PrintErrorsType";

// ---- the paper's size ---------------------------------------------------------------------------

// Width and height in millimetres (or inches, `inches`) of the paper of a file's paperSize code.
struct PaperDimensions {
    int16_t code;
    float width, height;
    bool inches;
};
// clang-format off
constexpr PaperDimensions kPaperDimensions[] = {
    {1, 8.5f, 11, true},    {2, 8.5f, 11, true},   {3, 11, 17, true},       {4, 17, 11, true},
    {5, 8.5f, 14, true},    {6, 5.5f, 8.5f, true}, {7, 7.25f, 10.5f, true}, {8, 297, 420, false},
    {9, 210, 297, false},   {10, 210, 297, false}, {11, 148, 210, false},   {12, 250, 353, false},
    {13, 176, 250, false},  {14, 8.5f, 13, true},  {15, 215, 275, false},   {16, 10, 14, true},
    {17, 11, 17, true},     {18, 8.5f, 11, true},  {19, 3.875f, 8.875f, true}, {20, 4.125f, 9.5f, true},
    {21, 4.5f, 10.375f, true}, {22, 4.75f, 11, true}, {23, 5, 11.5f, true}, {24, 17, 22, true},
    {25, 22, 34, true},     {26, 34, 44, true},    {27, 110, 220, false},   {28, 162, 229, false},
    {29, 324, 458, false},  {30, 229, 324, false}, {31, 114, 162, false},   {32, 114, 229, false},
    {33, 250, 353, false},  {34, 176, 250, false}, {35, 176, 125, false},   {36, 110, 230, false},
    {37, 3.875f, 7.5f, true}, {38, 3.625f, 6.5f, true}, {39, 14.875f, 11, true}, {40, 8.5f, 12, true},
    {41, 8.5f, 13, true},   {42, 250, 353, false}, {43, 200, 148, false},   {44, 9, 11, true},
    {45, 10, 11, true},     {46, 15, 11, true},    {47, 220, 220, false},   {50, 9.275f, 12, true},
    {51, 9.275f, 15, true}, {52, 11.69f, 18, true}, {53, 236, 322, false},  {54, 8.275f, 11, true},
    {55, 210, 297, false},  {56, 9.275f, 12, true}, {57, 227, 356, false},  {58, 305, 487, false},
    {59, 8.5f, 12.69f, true}, {60, 210, 330, false}, {61, 148, 210, false}, {62, 182, 257, false},
    {63, 322, 445, false},  {64, 174, 235, false}, {65, 201, 276, false},   {66, 420, 594, false},
    {67, 297, 420, false},  {68, 322, 445, false},
};
// clang-format on

// A size as files write it ("210mm", "21cm", "8.5in", a bare number in millimetres) in inches; 0
// for a text that is none.
double inches_of(const std::string& text) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !(v > 0))
        return 0;
    const std::string unit(end);
    static const std::pair<const char*, double> kPerInch[] = {{"in", 1}, {"cm", 2.54}, {"mm", 25.4}, {"", 25.4}, {"pt", 72}, {"pc", 6}};
    for (const auto& [name, per_inch] : kPerInch)
        if (unit == name)
            return v / per_inch;
    return 0;
}

// The paper's width (or height) in inches as it prints, turned with the orientation: the custom
// size the sheet holds, else the size of its paper (0 for a paper of no known size).
double paper_extent(const PageSetup& p, bool width) {
    double w = inches_of(p.paper_width), h = inches_of(p.paper_height);
    if (w <= 0 || h <= 0) {
        w = h = 0;
        const int32_t code = ::engine::paper_code_of(p.paper_size);
        for (const PaperDimensions& d : kPaperDimensions)
            if (d.code == code) {
                const double per = d.inches ? 1 : 10 * kCentimetresPerInch;
                w = d.width / per;
                h = d.height / per;
            }
    }
    return (width != p.landscape) ? w : h;
}

double paper_width_get(void* self) {
    return setup_get<double>(self, 0, [](const PageSetup& p) { return paper_extent(p, true); });
}

double paper_height_get(void* self) {
    return setup_get<double>(self, 0, [](const PageSetup& p) { return paper_extent(p, false); });
}

// Another sheet's page setup, whole (the options have nothing to say for a page setup alone).
void page_setup_copy(void* self, void* source, void*) {
    call_void([&] {
        auto to = receiver_as<PageSetupObject>(self);
        auto from = argument_as<PageSetupObject>(source, "source");
        to->sheet().set_page_setup(from->sheet().page_setup());
    });
}

// A paper of its own size, in inches.
void custom_paper_size(void* self, double width, double height) {
    setup_set(self, [&](PageSetup& p) {
        if (!(width > 0 && height > 0 && width <= 1000 && height <= 1000))
            throw_out_of_range("width", "A paper's width and height are more than 0 inches and at most 1000.");
        p.paper_width = ::engine::number_to_text(width) + "in";
        p.paper_height = ::engine::number_to_text(height) + "in";
        p.paper_size = ::engine::kPaperCustom;
    });
}

// First page numbers are automatic until one is set.
void first_page_number_set(void* self, int32_t value) {
    setup_set(self, [&](PageSetup& p) {
        p.first_page_number = value;
        p.auto_first_page_number = false;
    });
}

// ---- the commands of a header or footer script -------------------------------------------------

// Orvane.Tabrix.HeaderFooterCommand: one command of a script (a read-only value).
class HeaderFooterCommandObject : public model::ModelObject, public Standalone {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.HeaderFooterCommand";
    HeaderFooterCommandObject(WorkbookObject& root, int32_t type, std::string text, const ::engine::Font& font)
        : ModelObject(bound_type_of<HeaderFooterCommandObject>()), root(root.shared_root()), type(type), text(std::move(text)), font(font) {}
    const std::shared_ptr<WorkbookObject> root;
    const int32_t type;  // a HeaderFooterCommandType value
    const std::string text;
    const ::engine::Font font;
};

// HeaderFooterCommandType values of the codes that stand for something printed.
int32_t printed_command(char code) {
    switch (code) {
    case 'P': return 1;  // CurrentPage
    case 'N': return 2;  // Pagecount
    case 'D': return 3;  // CurrentDate
    case 'T': return 4;  // CurrentTime
    case 'A': return 5;  // SheetName
    case 'F': return 6;  // FileName
    case 'Z': return 7;  // FilePath
    case 'G': return 8;  // Picture
    }
    return -1;
}

// The commands of a script: texts (type Text) and the codes that print something, each with the
// font it is printed in. Font codes change the font of what follows ("&\"Arial,Bold\"", "&12",
// &B, &I, &U, &E, &S, &X, &Y, "&KFF0000"); a section code (&L, &C, &R) starts again from the
// default font; "&&" is an '&'.
std::vector<clr::ObjectRef> script_commands(WorkbookObject& root, const ::engine::Font& base, const std::string& script) {
    std::vector<clr::ObjectRef> out;
    ::engine::Font font = base;
    std::string text;
    const auto flush = [&] {
        if (!text.empty())
            out.push_back(std::make_shared<HeaderFooterCommandObject>(root, 0, std::move(text), font));
        text.clear();
    };
    for (size_t i = 0; i < script.size(); ++i) {
        if (script[i] != '&' || i + 1 >= script.size()) {
            text += script[i];
            continue;
        }
        const char code = script[++i];
        if (code == '&') {
            text += '&';
            continue;
        }
        flush();
        if (const int32_t type = printed_command(code); type >= 0) {
            out.push_back(std::make_shared<HeaderFooterCommandObject>(root, type, std::string(), font));
        } else if (code == 'L' || code == 'C' || code == 'R') {
            font = base;
        } else if (code == '"') {
            const size_t end = script.find('"', i + 1);
            const std::string spec = script.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            i = end == std::string::npos ? script.size() : end;
            const size_t comma = spec.find(',');
            if (spec.substr(0, comma) != "-")
                font.name = spec.substr(0, comma);
            const std::string style = comma == std::string::npos ? std::string() : ::engine::formula::lower_text(spec.substr(comma + 1));
            font.bold = style.find("bold") != std::string::npos;
            font.italic = style.find("italic") != std::string::npos;
        } else if (code >= '0' && code <= '9') {
            size_t end = i;
            while (end < script.size() && end - i < 3 && script[end] >= '0' && script[end] <= '9')
                ++end;
            font.size = std::atoi(script.substr(i, end - i).c_str());
            i = end - 1;
        } else if (code == 'K') {
            const std::string hex = script.substr(i + 1, 6);
            char* end = nullptr;
            const unsigned long rgb = std::strtoul(hex.c_str(), &end, 16);
            if (hex.size() == 6 && end == hex.c_str() + 6) {
                font.color = ::engine::Color::rgb(0xFF000000u | uint32_t(rgb));
                i += 6;
            }
        } else if (code == 'B') {
            font.bold = !font.bold;
        } else if (code == 'I') {
            font.italic = !font.italic;
        } else if (code == 'U' || code == 'E') {
            const ::engine::Underline kind = code == 'U' ? ::engine::Underline::Single : ::engine::Underline::Double;
            font.underline = font.underline == kind ? ::engine::Underline::None : kind;
        } else if (code == 'S') {
            font.strike = font.is_strikeout() ? ::engine::StrikeType::None : ::engine::StrikeType::Single;
        } else if (code == 'X' || code == 'Y') {
            const ::engine::ScriptType kind = code == 'X' ? ::engine::ScriptType::Superscript : ::engine::ScriptType::Subscript;
            font.script = font.script == kind ? ::engine::ScriptType::None : kind;
        }
    }
    flush();
    return out;
}

// GetCommands(script): the commands as an array; fonts start from the workbook's default font.
void* get_commands(void* self, const StringArg* script) {
    return call<void*>(nullptr, [&] {
        auto setup = receiver_as<PageSetupObject>(self);
        std::string text;
        if (!optional_text(script, text))
            throw_argument_null("headerFooterScript");
        const ::engine::Font& base = setup->sheet().workbook().default_style().font;
        static const generic::ElementTag* const tag = generic::element_by_tag("A66CF538");
        if (tag == nullptr)
            throw_not_supported("The API has no array of header and footer commands.");
        return handle_of(std::make_shared<generic::TypedArray>(*tag, script_commands(setup->root(), base, text)));
    });
}

const HeaderFooterCommandObject& command_of(void* self) { return *plain_receiver<HeaderFooterCommandObject>(self); }

int32_t command_get_type(void* self) {
    return call<int32_t>(0, [&] { return command_of(self).type; });
}
PyRef command_get_text(void* self) {
    return call<PyRef>(nullptr, [&] { return command_of(self).type == 0 ? new_text(command_of(self).text) : py_none(); });
}
// The font as a Font of its own (changing it changes no script).
void* command_get_font(void* self) {
    return call<void*>(nullptr, [&] {
        const HeaderFooterCommandObject& command = command_of(self);
        ::engine::Style style = command.root->engine().default_style();
        style.font = command.font;
        return handle_of(std::make_shared<FontObject>(std::make_shared<StyleObject>(*command.root, style)));
    });
}

const EngineClass<api::HeaderFooterCommand::type> kHeaderFooterCommand = {
    ENGINE_METHOD(api::HeaderFooterCommand::get_Type, command_get_type),
    ENGINE_METHOD(api::HeaderFooterCommand::get_Text, command_get_text),
    ENGINE_METHOD(api::HeaderFooterCommand::get_Font, command_get_font),
};

constexpr char kSetPicture[] = "PageSetup.set_picture is not supported: the engine keeps no header or footer pictures.";
constexpr char kSetHeaderPicture[] = "PageSetup.set_header_picture is not supported: the engine keeps no header or footer pictures.";
constexpr char kSetFooterPicture[] = "PageSetup.set_footer_picture is not supported: the engine keeps no header or footer pictures.";
constexpr char kSetPrinterSettings[] = "PageSetup.printer_settings cannot be set: the engine keeps no printer settings.";

const EngineClass<api::PageSetup::type> kPageSetupRefused = {
    ENGINE_METHOD(api::PageSetup::call_000_GetCommands, get_commands),
    ENGINE_REFUSED(api::PageSetup::call_000_SetPicture, kSetPicture),
    ENGINE_REFUSED(api::PageSetup::call_000_SetHeaderPicture, kSetHeaderPicture),
    ENGINE_REFUSED(api::PageSetup::call_000_SetFooterPicture, kSetFooterPicture),
    ENGINE_REFUSED(api::PageSetup::set_PrinterSettings, kSetPrinterSettings),
};

// clang-format off
const EngineClass<api::PageSetup::type> kPageSetup = {
    ENGINE_METHOD(api::PageSetup::call_000_SetFitToPages, set_fit_to_pages),
    ENGINE_METHOD(api::PageSetup::call_000_ClearHeaderFooter, clear_header_footer),
    ENGINE_METHOD(api::PageSetup::call_000_GetHeader, section_get<&PageSetup::header>),
    ENGINE_METHOD(api::PageSetup::call_000_SetHeader, section_set<&PageSetup::header>),
    ENGINE_METHOD(api::PageSetup::call_000_GetFooter, section_get<&PageSetup::footer>),
    ENGINE_METHOD(api::PageSetup::call_000_SetFooter, section_set<&PageSetup::footer>),
    ENGINE_METHOD(api::PageSetup::call_000_GetEvenHeader, section_get<&PageSetup::even_header>),
    ENGINE_METHOD(api::PageSetup::call_000_SetEvenHeader, section_set<&PageSetup::even_header>),
    ENGINE_METHOD(api::PageSetup::call_000_GetEvenFooter, section_get<&PageSetup::even_footer>),
    ENGINE_METHOD(api::PageSetup::call_000_SetEvenFooter, section_set<&PageSetup::even_footer>),
    ENGINE_METHOD(api::PageSetup::call_000_GetFirstPageHeader, section_get<&PageSetup::first_header>),
    ENGINE_METHOD(api::PageSetup::call_000_SetFirstPageHeader, section_set<&PageSetup::first_header>),
    ENGINE_METHOD(api::PageSetup::call_000_GetFirstPageFooter, section_get<&PageSetup::first_footer>),
    ENGINE_METHOD(api::PageSetup::call_000_SetFirstPageFooter, section_set<&PageSetup::first_footer>),
    ENGINE_METHOD(api::PageSetup::get_PrintArea, text_get<&PageSetup::print_area>),
    ENGINE_METHOD(api::PageSetup::set_PrintArea, print_range_set<&PageSetup::print_area>),
    ENGINE_METHOD(api::PageSetup::get_PrintTitleColumns, text_get<&PageSetup::print_title_columns>),
    ENGINE_METHOD(api::PageSetup::set_PrintTitleColumns, print_range_set<&PageSetup::print_title_columns>),
    ENGINE_METHOD(api::PageSetup::get_PrintTitleRows, text_get<&PageSetup::print_title_rows>),
    ENGINE_METHOD(api::PageSetup::set_PrintTitleRows, print_range_set<&PageSetup::print_title_rows>),
    ENGINE_METHOD(api::PageSetup::get_CenterHorizontally, flag_get<&PageSetup::center_horizontally>),
    ENGINE_METHOD(api::PageSetup::set_CenterHorizontally, flag_set<&PageSetup::center_horizontally>),
    ENGINE_METHOD(api::PageSetup::get_CenterVertically, flag_get<&PageSetup::center_vertically>),
    ENGINE_METHOD(api::PageSetup::set_CenterVertically, flag_set<&PageSetup::center_vertically>),
    ENGINE_METHOD(api::PageSetup::get_LeftMargin, margin_cm_get<&PageMargins::left>),
    ENGINE_METHOD(api::PageSetup::set_LeftMargin, margin_cm_set<&PageMargins::left>),
    ENGINE_METHOD(api::PageSetup::get_LeftMarginInch, margin_inch_get<&PageMargins::left>),
    ENGINE_METHOD(api::PageSetup::set_LeftMarginInch, margin_inch_set<&PageMargins::left>),
    ENGINE_METHOD(api::PageSetup::get_RightMargin, margin_cm_get<&PageMargins::right>),
    ENGINE_METHOD(api::PageSetup::set_RightMargin, margin_cm_set<&PageMargins::right>),
    ENGINE_METHOD(api::PageSetup::get_RightMarginInch, margin_inch_get<&PageMargins::right>),
    ENGINE_METHOD(api::PageSetup::set_RightMarginInch, margin_inch_set<&PageMargins::right>),
    ENGINE_METHOD(api::PageSetup::get_TopMargin, margin_cm_get<&PageMargins::top>),
    ENGINE_METHOD(api::PageSetup::set_TopMargin, margin_cm_set<&PageMargins::top>),
    ENGINE_METHOD(api::PageSetup::get_TopMarginInch, margin_inch_get<&PageMargins::top>),
    ENGINE_METHOD(api::PageSetup::set_TopMarginInch, margin_inch_set<&PageMargins::top>),
    ENGINE_METHOD(api::PageSetup::get_BottomMargin, margin_cm_get<&PageMargins::bottom>),
    ENGINE_METHOD(api::PageSetup::set_BottomMargin, margin_cm_set<&PageMargins::bottom>),
    ENGINE_METHOD(api::PageSetup::get_BottomMarginInch, margin_inch_get<&PageMargins::bottom>),
    ENGINE_METHOD(api::PageSetup::set_BottomMarginInch, margin_inch_set<&PageMargins::bottom>),
    ENGINE_METHOD(api::PageSetup::get_HeaderMargin, margin_cm_get<&PageMargins::header>),
    ENGINE_METHOD(api::PageSetup::set_HeaderMargin, margin_cm_set<&PageMargins::header>),
    ENGINE_METHOD(api::PageSetup::get_HeaderMarginInch, margin_inch_get<&PageMargins::header>),
    ENGINE_METHOD(api::PageSetup::set_HeaderMarginInch, margin_inch_set<&PageMargins::header>),
    ENGINE_METHOD(api::PageSetup::get_FooterMargin, margin_cm_get<&PageMargins::footer>),
    ENGINE_METHOD(api::PageSetup::set_FooterMargin, margin_cm_set<&PageMargins::footer>),
    ENGINE_METHOD(api::PageSetup::get_FooterMarginInch, margin_inch_get<&PageMargins::footer>),
    ENGINE_METHOD(api::PageSetup::set_FooterMarginInch, margin_inch_set<&PageMargins::footer>),
    ENGINE_METHOD(api::PageSetup::get_FirstPageNumber, int_get<&PageSetup::first_page_number>),
    ENGINE_METHOD(api::PageSetup::set_FirstPageNumber, first_page_number_set),
    ENGINE_METHOD(api::PageSetup::get_IsAutoFirstPageNumber, flag_get<&PageSetup::auto_first_page_number>),
    ENGINE_METHOD(api::PageSetup::set_IsAutoFirstPageNumber, flag_set<&PageSetup::auto_first_page_number>),
    ENGINE_METHOD(api::PageSetup::get_FitToPagesTall, int_get<&PageSetup::fit_tall>),
    ENGINE_METHOD(api::PageSetup::set_FitToPagesTall, fit_set<&PageSetup::fit_tall>),
    ENGINE_METHOD(api::PageSetup::get_FitToPagesWide, int_get<&PageSetup::fit_wide>),
    ENGINE_METHOD(api::PageSetup::set_FitToPagesWide, fit_set<&PageSetup::fit_wide>),
    ENGINE_METHOD(api::PageSetup::get_IsPercentScale, is_percent_scale_get),
    ENGINE_METHOD(api::PageSetup::set_IsPercentScale, is_percent_scale_set),
    ENGINE_METHOD(api::PageSetup::get_Zoom, int_get<&PageSetup::zoom>),
    ENGINE_METHOD(api::PageSetup::set_Zoom, zoom_set),
    ENGINE_METHOD(api::PageSetup::get_Order, order_get),
    ENGINE_METHOD(api::PageSetup::set_Order, order_set),
    ENGINE_METHOD(api::PageSetup::get_PaperSize, int_get<&PageSetup::paper_size>),
    ENGINE_METHOD(api::PageSetup::set_PaperSize, int_set<&PageSetup::paper_size>),
    ENGINE_METHOD(api::PageSetup::get_Orientation, orientation_get),
    ENGINE_METHOD(api::PageSetup::set_Orientation, orientation_set),
    ENGINE_METHOD(api::PageSetup::get_PrintHeadings, flag_get<&PageSetup::print_headings>),
    ENGINE_METHOD(api::PageSetup::set_PrintHeadings, flag_set<&PageSetup::print_headings>),
    ENGINE_METHOD(api::PageSetup::get_PrintGridlines, flag_get<&PageSetup::print_gridlines>),
    ENGINE_METHOD(api::PageSetup::set_PrintGridlines, flag_set<&PageSetup::print_gridlines>),
    ENGINE_METHOD(api::PageSetup::get_IsHFDiffOddEven, flag_get<&PageSetup::different_odd_even>),
    ENGINE_METHOD(api::PageSetup::set_IsHFDiffOddEven, flag_set<&PageSetup::different_odd_even>),
    ENGINE_METHOD(api::PageSetup::get_IsHFDiffFirst, flag_get<&PageSetup::different_first>),
    ENGINE_METHOD(api::PageSetup::set_IsHFDiffFirst, flag_set<&PageSetup::different_first>),
    ENGINE_METHOD(api::PageSetup::get_IsHFScaleWithDoc, flag_get<&PageSetup::scale_with_document>),
    ENGINE_METHOD(api::PageSetup::set_IsHFScaleWithDoc, flag_set<&PageSetup::scale_with_document>),
    ENGINE_METHOD(api::PageSetup::get_BlackAndWhite, flag_get<&PageSetup::black_and_white>),
    ENGINE_METHOD(api::PageSetup::set_BlackAndWhite, flag_set<&PageSetup::black_and_white>),
    ENGINE_METHOD(api::PageSetup::get_PrintDraft, flag_get<&PageSetup::print_draft>),
    ENGINE_METHOD(api::PageSetup::set_PrintDraft, flag_set<&PageSetup::print_draft>),
    ENGINE_METHOD(api::PageSetup::get_PrintComments, int_get<&PageSetup::print_comments>),
    ENGINE_METHOD(api::PageSetup::set_PrintComments, (enum_set<&PageSetup::print_comments, &kPrintCommentsType>)),
    ENGINE_METHOD(api::PageSetup::get_PrintErrors, int_get<&PageSetup::print_errors>),
    ENGINE_METHOD(api::PageSetup::set_PrintErrors, (enum_set<&PageSetup::print_errors, &kPrintErrorsType>)),
    ENGINE_METHOD(api::PageSetup::get_PrintCopies, int_get<&PageSetup::copies>),
    ENGINE_METHOD(api::PageSetup::set_PrintCopies, int_set<&PageSetup::copies>),
    ENGINE_METHOD(api::PageSetup::get_PrintQuality, int_get<&PageSetup::print_quality>),
    ENGINE_METHOD(api::PageSetup::set_PrintQuality, int_set<&PageSetup::print_quality>),
    ENGINE_METHOD(api::PageSetup::get_PaperWidth, paper_width_get),
    ENGINE_METHOD(api::PageSetup::call_000_Copy, page_setup_copy),
    ENGINE_METHOD(api::PageSetup::call_000_CustomPaperSize, custom_paper_size),
    ENGINE_METHOD(api::PageSetup::get_PaperHeight, paper_height_get),
    ENGINE_METHOD(api::PageSetup::get_IsHFAlignMargins, flag_get<&PageSetup::align_with_margins>),
    ENGINE_METHOD(api::PageSetup::set_IsHFAlignMargins, flag_set<&PageSetup::align_with_margins>),
};
// clang-format on

// ---- the auto-filter's range -------------------------------------------------------------------

PyRef auto_filter_range_get(void* self) {
    return call<PyRef>(nullptr, [&] {
        const std::optional<::engine::Area>& a = receiver_as<AutoFilterObject>(self)->sheet().auto_filter();
        if (!a)
            return py_none();
        return new_text(::engine::cell_name(a->first_row, a->first_column) + ":" +
                        ::engine::cell_name(a->last_row, a->last_column));
    });
}

// The range as a CellArea (all 0 when the sheet has none).
void* auto_filter_cell_area(void* self) {
    return call<void*>(nullptr, [&] {
        const std::optional<::engine::Area>& a = receiver_as<AutoFilterObject>(self)->sheet().auto_filter();
        return new_cell_area(a.value_or(::engine::Area{0, 0, 0, 0}));
    });
}

void worksheet_remove_auto_filter(void* self) {
    call_void([&] {
        ::engine::Worksheet& sheet = receiver_as<WorksheetObject>(self)->sheet();
        sheet.set_filter_columns({});
        sheet.set_auto_filter(std::nullopt);
    });
}

bool worksheet_has_autofilter(void* self) {
    return call<bool>(false, [&] { return receiver_as<WorksheetObject>(self)->sheet().auto_filter().has_value(); });
}

// None and "" remove the auto-filter; otherwise one area ("A1:F2001").
void auto_filter_range_set(void* self, const StringArg* value) {
    call_void([&] {
        ::engine::Worksheet& sheet = receiver_as<AutoFilterObject>(self)->sheet();
        std::string text;
        if (!optional_text(value, text) || text.empty()) {
            sheet.set_auto_filter(std::nullopt);
            return;
        }
        std::vector<::engine::Area> areas = ::engine::parse_print_areas(text);
        if (areas.size() != 1 || text.find('!') != std::string::npos)
            throw_argument("The auto-filter range must be one area of its sheet, as \"A1:F20\", not \"" + text + "\".");
        sheet.set_auto_filter(areas[0]);
    });
}

// The range of one row from a first to a last column.
void auto_filter_set_row_range(void* self, int32_t row, int32_t start_column, int32_t end_column) {
    call_void([&] {
        ::engine::Worksheet& sheet = receiver_as<AutoFilterObject>(self)->sheet();
        sheet.set_auto_filter(::engine::make_area(row, start_column, row, end_column));
    });
}

// ---- the filters of the auto-filter's columns ---------------------------------------------------

// Changes the filter of one column (made when the column has none) and sets the columns back: the
// engine checks them before anything changes. A column left with no filter is dropped.
template <class F>
void column_set(void* self, int32_t field, F edit) {
    call_void([&] {
        ::engine::Worksheet& sheet = receiver_as<AutoFilterObject>(self)->sheet();
        std::vector<::engine::FilterColumn> columns = sheet.filter_columns();
        auto it = std::find_if(columns.begin(), columns.end(), [&](const ::engine::FilterColumn& c) { return c.field == field; });
        if (it == columns.end()) {
            columns.emplace_back();
            columns.back().field = field;
            it = columns.end() - 1;
        }
        const bool hidden_button = it->hidden_button;  // the kinds of filter come and go, the button stays
        edit(*it);
        it->hidden_button = hidden_button;
        if (it->empty())
            columns.erase(it);
        sheet.set_filter_columns(std::move(columns));
    });
}

// A column filtered by a list (of values, blanks and dates): the filters of other kinds give way.
void as_list(::engine::FilterColumn& c) {
    ::engine::FilterColumn list{c.field, std::move(c.values), c.blanks, {}, false, std::move(c.dates)};
    list.hidden_button = c.hidden_button;
    c = std::move(list);
}

std::string criteria_text(const StringArg* criteria) {
    std::string v;
    if (!optional_text(criteria, v))
        throw_argument_null("criteria");
    return v;
}

// A value shown; the column's comparisons give way to the list.
void add_filter(void* self, int32_t field, const StringArg* criteria) {
    column_set(self, field, [&](::engine::FilterColumn& c) {
        std::string v = criteria_text(criteria);
        as_list(c);
        if (std::find(c.values.begin(), c.values.end(), v) == c.values.end())
            c.values.push_back(v);
    });
}

// The one value shown.
void filter_one(void* self, int32_t field, const StringArg* criteria) {
    column_set(self, field, [&](::engine::FilterColumn& c) { c = {field, {criteria_text(criteria)}, false, {}, false}; });
}

void remove_value(void* self, int32_t field, const StringArg* criteria) {
    std::string v;
    bool given = optional_text(criteria, v);
    column_set(self, field, [&](::engine::FilterColumn& c) {
        if (!given)
            c = {field, {}, false, {}, false};
        else
            c.values.erase(std::remove(c.values.begin(), c.values.end(), v), c.values.end());
    });
}

void remove_column_filter(void* self, int32_t field) {
    column_set(self, field, [&](::engine::FilterColumn& c) { c = {field, {}, false, {}, false}; });
}

// A comparison's value as files write it: a number's shortest text, a text as it is.
::engine::FilterCriterion criterion_of(const ::engine::Worksheet& sheet, int32_t op, const VariantArg* value) {
    enum_arg(op, "Orvane.Tabrix.FilterOperatorType", "operator_type");
    ::engine::CellValue v = from_variant(value, sheet.workbook().date_system());
    std::string text;
    if (v.is_numeric())
        text = ::engine::number_to_text(v.as_double());
    else if (v.type() == ::engine::CellType::String)
        text = v.as_string();
    else if (v.type() == ::engine::CellType::Bool)
        text = v.as_bool() ? "TRUE" : "FALSE";
    else if (!v.is_empty())
        throw_argument("A filter's criteria is a number or a text.");
    return {op, text};
}

::engine::FilterCriterion criterion(void* self, int32_t op, const VariantArg* value) {
    return criterion_of(receiver_as<AutoFilterObject>(self)->sheet(), op, value);
}

void custom_one(void* self, int32_t field, int32_t op, const VariantArg* value) {
    column_set(self, field, [&](::engine::FilterColumn& c) { c = {field, {}, false, {criterion(self, op, value)}, false}; });
}

void custom_two(void* self, int32_t field, int32_t op1, const VariantArg* value1, bool is_and, int32_t op2,
                const VariantArg* value2) {
    column_set(self, field, [&](::engine::FilterColumn& c) {
        c = {field, {}, false, {criterion(self, op1, value1), criterion(self, op2, value2)}, is_and};
    });
}

void match_blanks(void* self, int32_t field) {
    column_set(self, field, [&](::engine::FilterColumn& c) {
        as_list(c);
        c.blanks = true;
    });
}

// Files keep "not blank" as a comparison with one space.
void match_non_blanks(void* self, int32_t field) {
    column_set(self, field, [&](::engine::FilterColumn& c) { c = {field, {}, false, {{4, " "}}, false}; });
}

bool show_filter_button_get(void* self) {
    return call<bool>(true, [&] { return receiver_as<AutoFilterObject>(self)->sheet().auto_filter_buttons(); });
}
void show_filter_button_set(void* self, bool value) {
    call_void([&] { receiver_as<AutoFilterObject>(self)->sheet().set_auto_filter_buttons(value); });
}

// The greatest (or least) items of the column, a count or a percent of its numbers.
void filter_top10(void* self, int32_t field, bool is_top, bool is_percent, int32_t item_count) {
    if (item_count < 1)
        return call_void([&] { throw_out_of_range("itemCount", "A top-10 filter shows at least 1 item, not " + std::to_string(item_count) + "."); });
    column_set(self, field, [&](::engine::FilterColumn& c) {
        c = ::engine::FilterColumn();
        c.field = field;
        c.top10_items = item_count;
        c.top10_top = is_top;
        c.top10_percent = is_percent;
    });
}

// A filter of the values above or below the average, or of dates in a period; None takes the
// column's filter away.
void dynamic_filter(void* self, int32_t field, int32_t type) {
    column_set(self, field, [&](::engine::FilterColumn& c) {
        c = ::engine::FilterColumn();
        c.field = field;
        c.dynamic = type == ::engine::kDynamicFilterNone ? -1 : enum_arg(type, "Orvane.Tabrix.DynamicFilterType", "dynamicFilterType");
    });
}

// A date group: the parts below the grouping's take their first values, so that one group is one.
::engine::FilterDateGroup date_group(int32_t grouping, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                                     int32_t second) {
    enum_arg(grouping, "Orvane.Tabrix.DateTimeGroupingType", "dateTimeGroupingType");
    static constexpr int32_t kDepth[] = {3, 4, 5, 2, 6, 1};  // by grouping: the parts it names
    const int32_t depth = kDepth[grouping];
    ::engine::FilterDateGroup d;
    d.grouping = grouping;
    d.year = year;
    d.month = depth > 1 ? month : 1;
    d.day = depth > 2 ? day : 1;
    d.hour = depth > 3 ? hour : 0;
    d.minute = depth > 4 ? minute : 0;
    d.second = depth > 5 ? second : 0;
    return d;
}

void add_date_filter(void* self, int32_t field, int32_t grouping, int32_t year, int32_t month, int32_t day, int32_t hour,
                     int32_t minute, int32_t second) {
    column_set(self, field, [&](::engine::FilterColumn& c) {
        const ::engine::FilterDateGroup d = date_group(grouping, year, month, day, hour, minute, second);
        as_list(c);
        if (std::find(c.dates.begin(), c.dates.end(), d) == c.dates.end())
            c.dates.push_back(d);
    });
}

void remove_date_filter(void* self, int32_t field, int32_t grouping, int32_t year, int32_t month, int32_t day, int32_t hour,
                        int32_t minute, int32_t second) {
    column_set(self, field, [&](::engine::FilterColumn& c) {
        const ::engine::FilterDateGroup d = date_group(grouping, year, month, day, hour, minute, second);
        c.dates.erase(std::remove(c.dates.begin(), c.dates.end(), d), c.dates.end());
    });
}

// No filter left, and the rows of the range below its first shown again.
void show_all(void* self) {
    call_void([&] {
        ::engine::Worksheet& sheet = receiver_as<AutoFilterObject>(self)->sheet();
        sheet.set_filter_columns({});
        if (const std::optional<::engine::Area>& a = sheet.auto_filter())
            if (a->last_row > a->first_row)
                sheet.set_rows_hidden(a->first_row + 1, a->last_row - a->first_row, false);
    });
}

// ---- applying the filters -------------------------------------------------------------------------

// Whether a cell passes one comparison: numbers compare as numbers when both are, texts ignoring
// case (= and <> with wildcards); " " after <> is "not blank", as files keep it.
bool passes(const ::engine::FilterCriterion& k, const ::engine::CellValue& value, const std::string& shown) {
    namespace f = ::engine::formula;
    if (k.op == 4 && k.value == " ")
        return !value.is_empty();
    double number = 0;
    const bool numeric = value.is_numeric() && ::engine::parse_number_text(k.value, ::engine::DateSystem::D1900, number);
    const int order = numeric ? int(value.as_double() > number) - int(value.as_double() < number)
                              : f::compare_text(shown, k.value);
    switch (k.op) {
    case 0: return order <= 0;
    case 1: return order < 0;
    case 2: return numeric ? order == 0 : f::wildcard_match(k.value, shown);
    case 3: return order > 0;
    case 4: return numeric ? order != 0 : !f::wildcard_match(k.value, shown);
    case 5: return order >= 0;
    }
    const std::string text = f::fold_case(shown), part = f::fold_case(k.value);
    switch (k.op) {
    case 7: return text.compare(0, part.size(), part) == 0;
    case 8: return text.size() >= part.size() && text.compare(text.size() - part.size(), part.size(), part) == 0;
    case 9: return text.find(part) != std::string::npos;
    case 10: return text.find(part) == std::string::npos;
    }
    return true;
}

// Whether a date falls in a group: the same parts down to the grouping's.
bool in_group(const ::engine::FilterDateGroup& d, const ::engine::DateTimeParts& p) {
    static constexpr int32_t kDepth[] = {3, 4, 5, 2, 6, 1};
    const int32_t want[] = {d.year, d.month, d.day, d.hour, d.minute, d.second};
    const int32_t have[] = {p.year, p.month, p.day, p.hour, p.minute, p.second};
    return std::equal(want, want + kDepth[d.grouping], have);
}

bool passes(const ::engine::FilterColumn& c, ::engine::Worksheet& sheet, int32_t row, int32_t column) {
    const ::engine::CellValue value = sheet.value(row, column);
    const std::string shown = sheet.string_value(row, column);
    if (c.custom.empty()) {
        if (value.is_empty() || shown.empty())
            return c.blanks;
        ::engine::DateTimeParts parts;
        if (!c.dates.empty() && value.type() == ::engine::CellType::DateTime &&
            ::engine::parts_from_serial(value.as_double(), sheet.workbook().date_system(), parts) &&
            std::any_of(c.dates.begin(), c.dates.end(), [&](const ::engine::FilterDateGroup& d) { return in_group(d, parts); }))
            return true;
        return std::any_of(c.values.begin(), c.values.end(),
                           [&](const std::string& v) { return ::engine::formula::equal_text(v, shown); });
    }
    auto one = [&](const ::engine::FilterCriterion& k) { return passes(k, value, shown); };
    return c.custom_and ? std::all_of(c.custom.begin(), c.custom.end(), one)
                        : std::any_of(c.custom.begin(), c.custom.end(), one);
}

// What a top-10 or dynamic filter lets through, decided once over the column's rows: numbers within
// [lo, hi] (dates by their serials), or dates of the months a month or quarter filter names.
struct ColumnTest {
    double lo = -HUGE_VAL, hi = HUGE_VAL;
    bool dates_only = false;
    int32_t months = 0;  // a bit per month (1 << month), for M1..M12 and Q1..Q4
    bool passes(const ::engine::CellValue& v, ::engine::DateSystem system) const {
        if (!v.is_numeric() || (dates_only && v.type() != ::engine::CellType::DateTime))
            return false;
        if (months != 0) {
            ::engine::DateTimeParts p;
            return ::engine::parts_from_serial(v.as_double(), system, p) && (months >> p.month & 1);
        }
        return v.as_double() >= lo && v.as_double() <= hi;
    }
};

ColumnTest column_test(const ::engine::FilterColumn& c, ::engine::Worksheet& sheet, const ::engine::Area& range) {
    ColumnTest test;
    std::vector<double> numbers;
    for (int32_t row = range.first_row + 1; row <= range.last_row; ++row) {
        const ::engine::CellValue v = sheet.value(row, range.first_column + c.field);
        if (v.is_numeric())
            numbers.push_back(v.as_double());
    }
    if (c.top10_items > 0) {
        if (numbers.empty())
            return test;
        std::sort(numbers.begin(), numbers.end());
        const size_t n = c.top10_percent ? size_t(std::ceil(double(numbers.size()) * c.top10_items / 100)) : size_t(c.top10_items);
        const size_t count = std::min(std::max<size_t>(n, 1), numbers.size());
        if (c.top10_top)
            test.lo = numbers[numbers.size() - count];
        else
            test.hi = numbers[count - 1];
        return test;
    }
    const std::string name = ::engine::kDynamicFilterNames[c.dynamic];
    if (name == "aboveAverage" || name == "belowAverage") {
        double sum = 0;
        for (double x : numbers)
            sum += x;
        const double average = numbers.empty() ? 0 : sum / double(numbers.size());
        (name == "aboveAverage" ? test.lo : test.hi) = std::nextafter(average, name == "aboveAverage" ? HUGE_VAL : -HUGE_VAL);
        return test;
    }
    test.dates_only = true;
    if (name[0] == 'M' || name[0] == 'Q') {
        const int first = std::atoi(name.c_str() + 1);
        test.months = name[0] == 'M' ? 1 << first : 7 << (3 * first - 2);
        return test;
    }
    // A period around today, by the workbook's clock: [first day, last day] as serials.
    ::engine::Workbook& wb = sheet.workbook();
    const ::engine::DateSystem system = wb.date_system();
    const double today = std::floor(wb.calculate_formula("=TODAY()").as_double());
    ::engine::DateTimeParts t;
    ::engine::parts_from_serial(today, system, t);
    const auto serial = [&](int year, int month, int day) {
        ::engine::DateTimeParts p;
        const int64_t months = int64_t(year) * 12 + (month - 1);
        p.year = int(months / 12), p.month = int(months % 12) + 1, p.day = day;
        return ::engine::serial_from_parts(p, system);
    };
    const auto days = [&](double first, double count) {
        test.lo = first;
        test.hi = std::nextafter(first + count, -HUGE_VAL);
    };
    const int quarter_month = (t.month - 1) / 3 * 3 + 1;
    const int64_t since_1970 = ::engine::days_from_civil(t.year, t.month, t.day);
    const double week = today - double(((since_1970 + 4) % 7 + 7) % 7);  // this week's Sunday (1970-01-01 was a Thursday)
    const auto period = [&](int year, int month, int months) { days(serial(year, month, 1), serial(year, month + months, 1) - serial(year, month, 1)); };
    if (name == "today")
        days(today, 1);
    else if (name == "yesterday")
        days(today - 1, 1);
    else if (name == "tomorrow")
        days(today + 1, 1);
    else if (name == "thisWeek")
        days(week, 7);
    else if (name == "lastWeek")
        days(week - 7, 7);
    else if (name == "nextWeek")
        days(week + 7, 7);
    else if (name == "thisMonth")
        period(t.year, t.month, 1);
    else if (name == "lastMonth")
        period(t.year, t.month - 1, 1);
    else if (name == "nextMonth")
        period(t.year, t.month + 1, 1);
    else if (name == "thisQuarter")
        period(t.year, quarter_month, 3);
    else if (name == "lastQuarter")
        period(t.year, quarter_month - 3, 3);
    else if (name == "nextQuarter")
        period(t.year, quarter_month + 3, 3);
    else if (name == "thisYear")
        period(t.year, 1, 12);
    else if (name == "lastYear")
        period(t.year - 1, 1, 12);
    else if (name == "nextYear")
        period(t.year + 1, 1, 12);
    else if (name == "yearToDate")
        days(serial(t.year, 1, 1), today + 1 - serial(t.year, 1, 1));
    return test;
}

}  // namespace

std::vector<int32_t> apply_auto_filter(::engine::Worksheet& sheet, bool hide) {
    std::vector<int32_t> hidden;
    if (const std::optional<::engine::Area>& a = sheet.auto_filter()) {
        std::vector<std::pair<const ::engine::FilterColumn*, ColumnTest>> tests;
        for (const ::engine::FilterColumn& c : sheet.filter_columns())
            if (c.field <= a->last_column - a->first_column)
                tests.emplace_back(&c, c.top10_items > 0 || c.dynamic >= 0 ? column_test(c, sheet, *a) : ColumnTest());
        const ::engine::DateSystem system = sheet.workbook().date_system();
        for (int32_t row = a->first_row + 1; row <= a->last_row; ++row) {
            bool shown = true;
            for (const auto& [c, test] : tests) {
                const int32_t column = a->first_column + c->field;
                shown = shown && (c->top10_items > 0 || c->dynamic >= 0 ? test.passes(sheet.value(row, column), system)
                                                                        : passes(*c, sheet, row, column));
            }
            if (hide)
                sheet.set_rows_hidden(row, 1, !shown);
            if (!shown)
                hidden.push_back(row);
        }
    }
    return hidden;
}

namespace {

// Hides the rows of the range below its first that a column's filter leaves out and shows the
// others (when `hide`); the Int32[] of the rows left out.
void* refresh(void* self, bool hide) {
    return call<void*>(nullptr, [&] {
        ::engine::Worksheet& sheet = receiver_as<AutoFilterObject>(self)->sheet();
        std::vector<clr::ObjectRef> hidden;
        for (int32_t row : apply_auto_filter(sheet, hide))
            hidden.push_back(clr::box_int32(row));
        const generic::ElementTag* tag = generic::element_by_tag("A4A29720");
        if (tag == nullptr)
            throw_not_supported("The API has no array of Int32.");
        return handle_of(std::make_shared<generic::TypedArray>(*tag, std::move(hidden)));
    });
}

void* refresh_all(void* self) { return refresh(self, true); }

// ---- the filter columns as objects ---------------------------------------------------------------

// One column's filter of a sheet's auto-filter, found by its field on every use (a view; equal for
// the same sheet and field).
class FilterColumnObject : public SheetBoundObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.FilterColumn";
    FilterColumnObject(const clr::Type* type, WorkbookObject& root, const std::shared_ptr<::engine::Worksheet>& sheet,
                       int32_t field)
        : SheetBoundObject(type, root.shared_root(), sheet), field(field) {}
    // The column's filter: what the sheet keeps of it (System.InvalidOperationException once gone).
    const ::engine::FilterColumn& column() const {
        for (const ::engine::FilterColumn& c : sheet().filter_columns())
            if (c.field == field)
                return c;
        throw_invalid_operation("The filter of column " + std::to_string(field) + " was removed.");
    }
    // Changes the column's filter and sets the columns back; a column left with no filter goes.
    template <class F>
    void edit(F change) const {
        column();
        std::vector<::engine::FilterColumn> columns = sheet().filter_columns();
        for (auto it = columns.begin(); it != columns.end(); ++it)
            if (it->field == field) {
                change(*it);
                if (it->empty())
                    columns.erase(it);
                break;
            }
        sheet().set_filter_columns(std::move(columns));
    }
    bool equals(const clr::Object& other) const override {
        auto o = dynamic_cast<const FilterColumnObject*>(&other);
        return o != nullptr && o->type() == type() && o->sheet_ref() == sheet_ref() && o->field == field;
    }
    int32_t hash_code() const override { return static_cast<int32_t>(std::hash<const void*>()(sheet_ref().get())) ^ field; }
    int32_t field;
};

// The list of a sheet's filter columns (an owned part per sheet). Columns are made by the
// auto-filter's methods; removing one removes its filter.
class FilterColumnsObject : public SheetBoundObject, public TypedList {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.FilterColumnCollection";
    FilterColumnsObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet)
        : SheetBoundObject(bridge::bound_type_of<FilterColumnsObject>(), root, true, std::move(sheet)) {}
    const clr::Type* element_type() const override { return bound_type_of<FilterColumnObject>(); }
    size_t size() const override { return sheet().filter_columns().size(); }
    clr::ObjectRef at(size_t index) const override {
        return std::make_shared<FilterColumnObject>(element_type(), root(), sheet_ref(),
                                                    sheet().filter_columns().at(index).field);
    }
    void set(size_t, clr::ObjectRef) override { refuse(); }
    void insert(size_t, clr::ObjectRef) override { refuse(); }
    void remove_at(size_t index) override {
        std::vector<::engine::FilterColumn> columns = sheet().filter_columns();
        columns.erase(columns.begin() + static_cast<std::ptrdiff_t>(index));
        sheet().set_filter_columns(std::move(columns));
    }
    void clear() override { sheet().set_filter_columns({}); }
    void reorder(const std::vector<size_t>& order) override {
        std::vector<::engine::FilterColumn> sorted;
        for (size_t from : order)
            sorted.push_back(sheet().filter_columns().at(from));
        sheet().set_filter_columns(std::move(sorted));
    }

private:
    [[noreturn]] static void refuse() {
        throw_not_supported("Filter columns are made by the auto-filter's methods (add_filter, custom, match_blanks, ...).");
    }
};

// The comparisons of one column (a view of the column), and one of them by its place.
class CustomFiltersObject : public FilterColumnObject, public TypedList {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.CustomFilterCollection";
    using FilterColumnObject::FilterColumnObject;
    const clr::Type* element_type() const override;
    size_t size() const override { return column().custom.size(); }
    clr::ObjectRef at(size_t index) const override;
    void set(size_t, clr::ObjectRef) override { refuse(); }
    void insert(size_t, clr::ObjectRef) override { refuse(); }
    void remove_at(size_t index) override {
        edit([&](::engine::FilterColumn& c) { c.custom.erase(c.custom.begin() + static_cast<std::ptrdiff_t>(index)); });
    }

private:
    [[noreturn]] static void refuse() { throw_not_supported("A column's comparisons are set by AutoFilter.custom."); }
};

class CustomFilterObject : public FilterColumnObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.CustomFilter";
    CustomFilterObject(const clr::Type* type, WorkbookObject& root, const std::shared_ptr<::engine::Worksheet>& sheet,
                       int32_t field, size_t index)
        : FilterColumnObject(type, root, sheet, field), index(index) {}
    const ::engine::FilterCriterion& criterion() const {
        const ::engine::FilterColumn& c = column();
        if (index >= c.custom.size())
            throw_invalid_operation("The comparison was removed from the filter of column " + std::to_string(field) + ".");
        return c.custom[index];
    }
    template <class F>
    void edit_criterion(F change) const {
        criterion();
        edit([&](::engine::FilterColumn& c) { change(c.custom[index]); });
    }
    bool equals(const clr::Object& other) const override {
        auto o = dynamic_cast<const CustomFilterObject*>(&other);
        return o != nullptr && FilterColumnObject::equals(other) && o->index == index;
    }
    size_t index;
};

const clr::Type* CustomFiltersObject::element_type() const { return bound_type_of<CustomFilterObject>(); }
clr::ObjectRef CustomFiltersObject::at(size_t index) const {
    if (index >= size())
        throw_index_out_of_range("index");
    return std::make_shared<CustomFilterObject>(element_type(), root(), sheet_ref(), field, index);
}

void* filter_columns_get(void* self) {
    return call<void*>(nullptr, [&] {
        auto filter = receiver_as<AutoFilterObject>(self);
        const std::shared_ptr<::engine::Worksheet>& sheet = filter->sheet_ref();
        return handle_of(filter->root().part<FilterColumnsObject>(
            PartKey(sheet.get(), bound_type_of<FilterColumnsObject>(), 0),
            [&] { return new FilterColumnsObject(filter->root(), sheet); }));
    });
}

void* filter_columns_get_by_index(void* self, int32_t index) {
    return call<void*>(nullptr, [&] {
        auto columns = receiver_as<FilterColumnsObject>(self);
        if (index < 0 || size_t(index) >= columns->size())
            throw_index_out_of_range("index");
        return handle_of(columns->at(size_t(index)));
    });
}

int32_t filter_column_field_get(void* self) {
    return call<int32_t>(0, [&] { return receiver_as<FilterColumnObject>(self)->column().field; });
}

void filter_column_field_set(void* self, int32_t value) {
    call_void([&] {
        auto column = receiver_as<FilterColumnObject>(self);
        if (value < 0 || value > ::engine::kMaxColumn)
            throw_out_of_range("value", "A field index is a column of the range, from 0, not " + std::to_string(value) + ".");
        if (value == column->field)
            return;
        for (const ::engine::FilterColumn& c : column->sheet().filter_columns())
            if (c.field == value)
                throw_argument("Column " + std::to_string(value) + " has a filter already.");
        column->edit([&](::engine::FilterColumn& c) { c.field = value; });
        column->field = value;
    });
}

// FilterType: CustomFilters (1) for comparisons, MultipleFilters (3) for a list of values.
// Top10 (5) and DynamicFilter (2) for those filters.
int32_t filter_type_of(const ::engine::FilterColumn& c) {
    return c.top10_items > 0 ? 5 : c.dynamic >= 0 ? 2
                               : c.custom.empty() ? 3
                                                  : 1;
}

int32_t filter_column_type_get(void* self) {
    return call<int32_t>(6, [&] { return filter_type_of(receiver_as<FilterColumnObject>(self)->column()); });
}

void filter_column_type_set(void* self, int32_t value) {
    call_void([&] {
        auto column = receiver_as<FilterColumnObject>(self);
        if (enum_arg(value, "Orvane.Tabrix.FilterType", "value") != filter_type_of(column->column()))
            throw_not_supported("A column's kind of filter is set by the auto-filter's methods (add_filter, custom, ...).");
    });
}

// A column's top-10 filter as a Top10 over the column: its item count, percent and bottom
// (System.InvalidOperationException once the column holds another kind of filter).
class FilterTop10Object : public FilterColumnObject, public Top10Settings {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.Top10";
    using FilterColumnObject::FilterColumnObject;
    const ::engine::FilterColumn& top10() const {
        const ::engine::FilterColumn& c = column();
        if (c.top10_items == 0)
            throw_invalid_operation("The filter of column " + std::to_string(field) + " is no longer a top-10 filter.");
        return c;
    }
    int32_t rank() const override { return top10().top10_items; }
    void set_rank(int32_t value) const override {
        if (value < 1)
            throw_out_of_range("value", "A top-10 filter shows at least 1 item, not " + std::to_string(value) + ".");
        change([&](::engine::FilterColumn& c) { c.top10_items = value; });  // the sheet checks the upper bound
    }
    bool percent() const override { return top10().top10_percent; }
    void set_percent(bool value) const override {
        change([&](::engine::FilterColumn& c) { c.top10_percent = value; });
    }
    bool bottom() const override { return !top10().top10_top; }
    void set_bottom(bool value) const override {
        change([&](::engine::FilterColumn& c) { c.top10_top = !value; });
    }

private:
    template <class F>
    void change(F f) const {
        top10();
        edit(f);
    }
};

// A column's dynamic filter as a DynamicFilter over the column: its kind (DynamicFilterType.NONE takes
// the column's filter away, as AutoFilter.dynamic_filter does).
class DynamicFilterObject : public FilterColumnObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.DynamicFilter";
    using FilterColumnObject::FilterColumnObject;
    const ::engine::FilterColumn& dynamic() const {
        const ::engine::FilterColumn& c = column();
        if (c.dynamic < 0)
            throw_invalid_operation("The filter of column " + std::to_string(field) + " is no longer a dynamic filter.");
        return c;
    }
};

int32_t dynamic_filter_type_get(void* self) {
    return call<int32_t>(0, [&] { return receiver_as<DynamicFilterObject>(self)->dynamic().dynamic; });
}

void dynamic_filter_type_set(void* self, int32_t value) {
    call_void([&] {
        auto filter = receiver_as<DynamicFilterObject>(self);
        const int32_t type = value == ::engine::kDynamicFilterNone ? -1 : enum_arg(value, "Orvane.Tabrix.DynamicFilterType", "value");
        filter->dynamic();
        filter->edit([&](::engine::FilterColumn& c) { c.dynamic = type; });
    });
}

// A column's list of values, handed out as a list of its values (read when handed out); adding a
// value and matching blanks change the column.
class MultipleFiltersObject : public untyped::TestList, public Standalone {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.MultipleFilterCollection";
    MultipleFiltersObject(std::shared_ptr<FilterColumnObject> column, std::vector<clr::ObjectRef> values)
        : TestList(bound_type_of<MultipleFiltersObject>(), std::move(values), untyped::ListShape::kCollectionBase),
          column(std::move(column)) {}
    const std::shared_ptr<FilterColumnObject> column;
};

std::shared_ptr<MultipleFiltersObject> multiple_filters_of(void* self) {
    if (self == nullptr)
        clr::throw_null_reference();
    auto list = std::dynamic_pointer_cast<MultipleFiltersObject>(clr::target_of(self));
    if (!list)
        throw_not_supported("The list is not a column's values.");
    return list;
}

// The filter object of the column's kind: a Top10 or a DynamicFilter over the column, the
// comparisons as a CustomFilterCollection over it, a list of values as a MultipleFilterCollection of
// them.
PyRef filter_column_filter_get(void* self) {
    return call<PyRef>(nullptr, [&]() -> PyRef {
        auto column = receiver_as<FilterColumnObject>(self);
        const ::engine::FilterColumn& c = column->column();
        if (c.top10_items > 0)
            return model::to_python(std::make_shared<FilterTop10Object>(bound_type_of<FilterTop10Object>(), column->root(),
                                                                        column->sheet_ref(), c.field));
        if (c.dynamic >= 0)
            return model::to_python(std::make_shared<DynamicFilterObject>(bound_type_of<DynamicFilterObject>(),
                                                                          column->root(), column->sheet_ref(), c.field));
        if (!c.custom.empty())
            return model::to_python(std::make_shared<CustomFiltersObject>(bound_type_of<CustomFiltersObject>(),
                                                                          column->root(), column->sheet_ref(), c.field));
        std::vector<clr::ObjectRef> values;
        for (const std::string& v : c.values)
            values.push_back(to_object(::engine::CellValue::string(v), ::engine::DateSystem::D1900));
        return model::to_python(std::make_shared<MultipleFiltersObject>(column, std::move(values)));
    });
}

void multiple_filters_add(void* self, const StringArg* value) {
    call_void([&] {
        auto list = multiple_filters_of(self);
        std::string v;
        if (!optional_text(value, v))
            throw_argument_null("filter");
        list->column->edit([&](::engine::FilterColumn& c) {
            as_list(c);
            if (std::find(c.values.begin(), c.values.end(), v) == c.values.end())
                c.values.push_back(v);
        });
        list->items.push_back(to_object(::engine::CellValue::string(v), ::engine::DateSystem::D1900));
        ++list->version;
    });
}

bool multiple_filters_blank_get(void* self) {
    return call<bool>(false, [&] { return multiple_filters_of(self)->column->column().blanks; });
}

void multiple_filters_blank_set(void* self, bool value) {
    call_void([&] { multiple_filters_of(self)->column->edit([&](::engine::FilterColumn& c) { c.blanks = value; }); });
}

// The column's drop-down button: shown unless the column or the whole auto-filter hides it.
bool filter_column_button_get(void* self) {
    return call<bool>(true, [&] {
        auto column = receiver_as<FilterColumnObject>(self);
        return column->sheet().auto_filter_buttons() && !column->column().hidden_button;
    });
}
void filter_column_button_set(void* self, bool value) {
    call_void([&] {
        auto column = receiver_as<FilterColumnObject>(self);
        if (value && !column->sheet().auto_filter_buttons())
            throw_invalid_operation("The auto-filter hides every column's button: AutoFilter.show_filter_button shows them.");
        column->edit([&](::engine::FilterColumn& c) { c.hidden_button = !value; });
    });
}

// Setting a column's filter object: the filter another column holds (its list or its comparisons,
// read through FilterColumn.filter) becomes this column's too.
void filter_column_filter_set(void* self, const VariantArg* value) {
    call_void([&] {
        auto column = receiver_as<FilterColumnObject>(self);
        clr::ObjectRef object = value != nullptr ? ::interop::target_of(value) : nullptr;
        const FilterColumnObject* from = nullptr;
        if (auto list = std::dynamic_pointer_cast<MultipleFiltersObject>(object))
            from = list->column.get();
        else if (auto custom = std::dynamic_pointer_cast<CustomFiltersObject>(object))
            from = custom.get();
        else if (auto top10 = std::dynamic_pointer_cast<FilterTop10Object>(object))
            from = top10.get();
        else if (auto dynamic = std::dynamic_pointer_cast<DynamicFilterObject>(object))
            from = dynamic.get();
        if (from == nullptr)
            throw_argument(
                "FilterColumn.filter takes the filter of a column (what FilterColumn.filter reads); a column's values "
                "and comparisons are given by the auto-filter's methods (add_filter, custom, ...). (Parameter 'value')");
        ::engine::FilterColumn copy = from->column();
        column->edit([&](::engine::FilterColumn& c) {
            copy.field = c.field;
            copy.hidden_button = c.hidden_button;
            c = copy;
        });
    });
}

bool custom_and_get(void* self) {
    return call<bool>(false, [&] { return receiver_as<CustomFiltersObject>(self)->column().custom_and; });
}

void custom_and_set(void* self, bool value) {
    call_void([&] { receiver_as<CustomFiltersObject>(self)->edit([&](::engine::FilterColumn& c) { c.custom_and = value; }); });
}

int32_t criterion_operator_get(void* self) {
    return call<int32_t>(6, [&] { return receiver_as<CustomFilterObject>(self)->criterion().op; });
}

void criterion_operator_set(void* self, int32_t value) {
    call_void([&] {
        const int32_t op = enum_arg(value, "Orvane.Tabrix.FilterOperatorType", "value");
        receiver_as<CustomFilterObject>(self)->edit_criterion([&](::engine::FilterCriterion& k) { k.op = op; });
    });
}

// The value compared with: a number when its text is one, else the text.
PyRef criterion_value_get(void* self) {
    return call<PyRef>(nullptr, [&] {
        const std::string& v = receiver_as<CustomFilterObject>(self)->criterion().value;
        double number = 0;
        if (::engine::parse_number_text(v, ::engine::DateSystem::D1900, number))
            return to_python(::engine::CellValue::number(number), ::engine::DateSystem::D1900);
        return new_text(v);
    });
}
void criterion_value_set(void* self, const VariantArg* value) {
    call_void([&] {
        auto filter = receiver_as<CustomFilterObject>(self);
        const ::engine::FilterCriterion next = criterion_of(filter->sheet(), filter->criterion().op, value);
        filter->edit_criterion([&](::engine::FilterCriterion& k) { k.value = next.value; });
    });
}

void criterion_set(void* self, int32_t op, const VariantArg* value) {
    call_void([&] {
        auto filter = receiver_as<CustomFilterObject>(self);
        const ::engine::FilterCriterion next = criterion_of(filter->sheet(), op, value);
        filter->edit_criterion([&](::engine::FilterCriterion& k) { k = next; });
    });
}

const EngineClass<api::FilterColumnCollection::type> kFilterColumns = {
    ENGINE_METHOD(api::FilterColumnCollection::call_000_GetByIndex, filter_columns_get_by_index),
};
const EngineClass<api::DynamicFilter::type> kDynamicFilter = {
    ENGINE_METHOD(api::DynamicFilter::get_DynamicFilterType, dynamic_filter_type_get),
    ENGINE_METHOD(api::DynamicFilter::set_DynamicFilterType, dynamic_filter_type_set),
};

const EngineClass<api::FilterColumn::type> kFilterColumn = {
    ENGINE_METHOD(api::FilterColumn::get_FieldIndex, filter_column_field_get),
    ENGINE_METHOD(api::FilterColumn::set_FieldIndex, filter_column_field_set),
    ENGINE_METHOD(api::FilterColumn::get_FilterType, filter_column_type_get),
    ENGINE_METHOD(api::FilterColumn::set_FilterType, filter_column_type_set),
    ENGINE_METHOD(api::FilterColumn::get_Filter, filter_column_filter_get),
    ENGINE_METHOD(api::FilterColumn::set_Filter, filter_column_filter_set),
    ENGINE_METHOD(api::FilterColumn::get_IsDropdownVisible, filter_column_button_get),
    ENGINE_METHOD(api::FilterColumn::set_IsDropdownVisible, filter_column_button_set),
    ENGINE_METHOD(api::FilterColumn::get_Visibledropdown, filter_column_button_get),
    ENGINE_METHOD(api::FilterColumn::set_Visibledropdown, filter_column_button_set),
};
const EngineClass<api::MultipleFilterCollection::type> kMultipleFilters = {
    ENGINE_METHOD(api::MultipleFilterCollection::call_000_Add, multiple_filters_add),
    ENGINE_METHOD(api::MultipleFilterCollection::get_MatchBlank, multiple_filters_blank_get),
    ENGINE_METHOD(api::MultipleFilterCollection::set_MatchBlank, multiple_filters_blank_set),
};
const EngineClass<api::CustomFilterCollection::type> kCustomFilters = {
    ENGINE_METHOD(api::CustomFilterCollection::get_And, custom_and_get),
    ENGINE_METHOD(api::CustomFilterCollection::set_And, custom_and_set),
};
const EngineClass<api::CustomFilter::type> kCustomFilter = {
    ENGINE_METHOD(api::CustomFilter::get_FilterOperatorType, criterion_operator_get),
    ENGINE_METHOD(api::CustomFilter::set_FilterOperatorType, criterion_operator_set),
    ENGINE_METHOD(api::CustomFilter::get_Criteria, criterion_value_get),
    ENGINE_METHOD(api::CustomFilter::set_Criteria, criterion_value_set),
    ENGINE_METHOD(api::CustomFilter::call_000_SetCriteria, criterion_set),
};

constexpr char kFontColorFilter[] =
    "AutoFilter.add_font_color_filter is not supported: the engine keeps no colour filters (their colours are differential formats of the styles).";
constexpr char kFillColorFilter[] =
    "AutoFilter.add_fill_color_filter is not supported: the engine keeps no colour filters (their colours are differential formats of the styles).";
constexpr char kIconFilter[] = "AutoFilter.add_icon_filter is not supported: the engine keeps no icon sets.";

// clang-format off
const EngineClass<api::AutoFilter::type> kAutoFilter = {
    ENGINE_METHOD(api::AutoFilter::get_Range, auto_filter_range_get),
    ENGINE_METHOD(api::AutoFilter::set_Range, auto_filter_range_set),
    ENGINE_METHOD(api::AutoFilter::call_000_SetRange, auto_filter_set_row_range),
    ENGINE_METHOD(api::AutoFilter::call_000_AddFilter, add_filter),
    ENGINE_METHOD(api::AutoFilter::call_000_Filter, filter_one),
    ENGINE_METHOD(api::AutoFilter::call_000_RemoveFilter, remove_value),
    ENGINE_METHOD(api::AutoFilter::call_001_RemoveFilter, remove_column_filter),
    ENGINE_METHOD(api::AutoFilter::call_000_Custom, custom_one),
    ENGINE_METHOD(api::AutoFilter::call_001_Custom, custom_two),
    ENGINE_METHOD(api::AutoFilter::call_000_MatchBlanks, match_blanks),
    ENGINE_METHOD(api::AutoFilter::call_000_MatchNonBlanks, match_non_blanks),
    ENGINE_METHOD(api::AutoFilter::call_000_ShowAll, show_all),
    ENGINE_METHOD(api::AutoFilter::call_000_GetCellArea, auto_filter_cell_area),
    ENGINE_METHOD(api::AutoFilter::get_FilterColumns, filter_columns_get),
    ENGINE_METHOD(api::AutoFilter::call_000_Refresh, refresh_all),
    ENGINE_METHOD(api::AutoFilter::call_000_FilterTop10, filter_top10),
    ENGINE_METHOD(api::AutoFilter::get_ShowFilterButton, show_filter_button_get),
    ENGINE_METHOD(api::AutoFilter::set_ShowFilterButton, show_filter_button_set),
    ENGINE_REFUSED(api::AutoFilter::call_000_AddFontColorFilter, kFontColorFilter),
    ENGINE_REFUSED(api::AutoFilter::call_000_AddFillColorFilter, kFillColorFilter),
    ENGINE_REFUSED(api::AutoFilter::call_000_AddIconFilter, kIconFilter),
    ENGINE_METHOD(api::AutoFilter::call_000_DynamicFilter, dynamic_filter),
    ENGINE_METHOD(api::AutoFilter::call_000_AddDateFilter, add_date_filter),
    ENGINE_METHOD(api::AutoFilter::call_000_RemoveDateFilter, remove_date_filter),
    ENGINE_METHOD(api::AutoFilter::call_001_Refresh, refresh),
};
// clang-format on

// clang-format off
const EngineClass<api::Worksheet::type> kWorksheetPrinting = {
    ENGINE_METHOD(api::Worksheet::get_PageSetup, sheet_part<PageSetupObject>),
    ENGINE_METHOD(api::Worksheet::get_AutoFilter, sheet_part<AutoFilterObject>),
    ENGINE_METHOD(api::Worksheet::get_HasAutofilter, worksheet_has_autofilter),
    ENGINE_METHOD(api::Worksheet::call_000_RemoveAutoFilter, worksheet_remove_auto_filter),
};
// clang-format on

}  // namespace
}  // namespace bridge
}  // namespace interop
