// Orvane.Tabrix.PageSetup of a worksheet over the engine sheet's page setup, and the commands of its
// header and footer scripts. Margins are in centimetres (the *Inch members in inches); header and
// footer sections are 0 (left), 1 (centre) and 2 (right). What files keep no model of here (printer
// settings, pictures) stays with the default model.
#include <string>

#include "engine/number_format.h"
#include "engine_bridge.h"
#include "engine_cells.h"
#include "engine_enumerators.h"
#include "engine_styles.h"
#include "generic_array_impl.h"

namespace interop {
namespace bridge {
namespace {

using ::engine::PageMargins;
using ::engine::PageSetup;

// The page setup stores margins in inches; the centimetre members multiply by this factor when
// reading and divide by it when writing.
constexpr double kCentimetresPerInch = 2.54;

// A view of one sheet's page setup without fields of its own: getters read the engine sheet at
// each call, and setters replace its setup, so nothing here has to be kept in step.
class PageSetupObject : public SheetBoundObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.PageSetup";
    PageSetupObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet)
        : SheetBoundObject(bridge::bound_type_of<PageSetupObject>(), root, true, std::move(sheet)) {}
};

// The shared path of most getters: find the sheet, then let read pick or compute one value from
// its setup. The fallback has the type of the result, so each getter names its own.
template <class R, class F>
R setup_get(void* self, R fallback, F read) {
    return call<R>(fallback, [&] { return read(receiver_as<PageSetupObject>(self)->sheet().page_setup()); });
}

// Changes a copy of the page setup and sets it back: the engine checks it before anything changes.
template <class F>
void setup_set(void* self, F edit) {
    call_void([&] {
        ::engine::Worksheet& sheet = receiver_as<PageSetupObject>(self)->sheet();
        // The edit works on this copy, so an edit that throws halfway, for example on a section or
        // margin out of range, leaves the sheet's setup as it was.
        PageSetup p = sheet.page_setup();
        edit(p);
        // The one point where an edit made through setup_set reaches the sheet. Edits that change
        // several fields are therefore seen by the engine together, never half done.
        sheet.set_page_setup(p);
    });
}

// The field is a template argument, which gives each flag a plain function for the method table
// without a body of its own.
template <bool PageSetup::*Flag>
bool flag_get(void* self) {
    return setup_get<bool>(self, false, [](const PageSetup& p) { return p.*Flag; });
}

// For flags that stand alone. A setting that also has to move another field has its own setter,
// such as zoom_set.
template <bool PageSetup::*Flag>
void flag_set(void* self, bool value) {
    setup_set(self, [&](PageSetup& p) { p.*Flag = value; });
}

template <int32_t PageSetup::*Field>
int32_t int_get(void* self) {
    return setup_get<int32_t>(self, 0, [](const PageSetup& p) { return p.*Field; });
}

// Does no range check itself; the value is left to the engine's check when the setup is set back.
template <int32_t PageSetup::*Field>
void int_set(void* self, int32_t value) {
    setup_set(self, [&](PageSetup& p) { p.*Field = value; });
}

// A margin in inches, or in centimetres (`per_inch` 2.54); setting one makes the sheet hold its
// margins.
double margin_of(void* self, double PageMargins::*margin, double per_inch) {
    // The sheet may hold no margins at all. Then the answer comes from a default PageMargins, and
    // reading does not store those defaults. A stored 0.75 inches reads as 0.75 * 2.54 = 1.905
    // centimetres.
    return setup_get<double>(self, 0, [&](const PageSetup& p) {
        return (p.margins ? (*p.margins).*margin : PageMargins().*margin) * per_inch;
    });
}

// The one setter behind both units. The check, the message and the conversion all follow from
// per_inch, so the centimetre and inch members cannot drift apart.
void set_margin(void* self, double PageMargins::*margin, double per_inch, double value) {
    setup_set(self, [&](PageSetup& p) {
        // The engine's bound, in the unit the value is given in.
        const double most = ::engine::kMaxMarginInches * per_inch;
        // Written as a negated range so that NaN, which fails every comparison, is refused too.
        // Zero and the bound itself are allowed.
        if (!(value >= 0 && value <= most))
            throw_out_of_range("value", "A margin must be 0 to " + ::engine::number_to_text(most) +
                                            (per_inch == 1 ? " inches" : " centimetres") + ", not " +
                                            ::engine::number_as_given(value) + ".");
        // When the sheet holds no margins yet, the other margins start from the defaults, and the
        // whole set is stored with the one changed.
        PageMargins m = p.margins.value_or(PageMargins());
        // Back to the stored unit: 2.54 centimetres become 1 inch, and with a per_inch of 1 the
        // value stays as given.
        m.*margin = value / per_inch;
        p.margins = m;
    });
}

// Fixes the margin and the unit, leaving the plain signature that the method table needs. The inch
// variants below differ in the factor alone.
template <double PageMargins::*Margin>
double margin_cm_get(void* self) {
    return margin_of(self, Margin, kCentimetresPerInch);
}

template <double PageMargins::*Margin>
void margin_cm_set(void* self, double value) {
    set_margin(self, Margin, kCentimetresPerInch, value);
}

// A factor of 1 returns the stored inches unchanged.
template <double PageMargins::*Margin>
double margin_inch_get(void* self) {
    return margin_of(self, Margin, 1);
}

// The factor of 1 also makes set_margin word its error in inches.
template <double PageMargins::*Margin>
void margin_inch_set(void* self, double value) {
    set_margin(self, Margin, 1, value);
}

// An empty stored text means that nothing is set and reads as None. This matches print_range_set,
// where None clears the field.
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
        // The text goes in as given first, so that the check below judges what the caller wrote
        // and not a rewritten form of it.
        p.*Field = v;
        ::engine::check_page_setup(p);
        // Rewritten only after the check has passed, and skipped for a cleared field, which has no
        // references to make absolute. A1:C5 is kept as $A$1:$C$5.
        if (!v.empty())
            p.*Field = ::engine::absolute_areas(v);
    });
}

// ---- headers and footers by section -----------------------------------------------------------

using ::engine::HeaderFooterSections;
using Section = std::string HeaderFooterSections::*;

// Returns a pointer to a member instead of a text, so that reading and writing share one mapping
// of numbers to sections. Any other number, such as 3 or -1, raises an error.
Section section_of(int32_t section) {
    switch (section) {
    case 0: return &::engine::HeaderFooterSections::left;
    case 1: return &::engine::HeaderFooterSections::center;
    case 2: return &::engine::HeaderFooterSections::right;
    }
    throw_out_of_range("section", "The section must be 0 (left), 1 (centre) or 2 (right), not " +
                                      std::to_string(section) + ".");
}

// The setup keeps a header or footer as one script for all three sections, so the script is split
// again at each read.
template <std::string PageSetup::*Script>
PyRef section_get(void* self, int32_t section) {
    return call<PyRef>(nullptr, [&] {
        // Comes first, so a bad section number is reported before the sheet is looked at.
        auto field = section_of(section);
        const PageSetup& p = receiver_as<PageSetupObject>(self)->sheet().page_setup();
        std::string text = ::engine::split_header_footer(p.*Script).*field;
        // A section without text reads as None, whether the whole script is empty or just this
        // part of it.
        return text.empty() ? py_none() : new_text(text);
    });
}

template <std::string PageSetup::*Script>
void section_set(void* self, int32_t section, const StringArg* value) {
    setup_set(self, [&](PageSetup& p) {
        auto field = section_of(section);
        ::engine::HeaderFooterSections s = ::engine::split_header_footer(p.*Script);
        std::string text;
        // None leaves the text empty, which clears this section and keeps the other two.
        optional_text(value, text);
        s.*field = text;
        // The joined script replaces the old one whole, so the text between the sections is as the
        // engine writes it.
        p.*Script = ::engine::join_header_footer(s);
    });
}

// Empties the scripts of the normal, even and first pages in one edit. The flags for different odd
// and even pages and for a different first page are not touched.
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
    // The setup stores the opposite flag, fit_to_pages, so the value is inverted here and in the
    // setter.
    return setup_get<bool>(self, true, [](const PageSetup& p) { return !p.fit_to_pages; });
}

// Switches the mode alone. The zoom and the page counts keep their values, so this setter can
// switch back and forth without either being entered again.
void is_percent_scale_set(void* self, bool value) {
    setup_set(self, [&](PageSetup& p) { p.fit_to_pages = !value; });
}

// Setting the zoom prints by percent; setting a page count fits to pages.
void zoom_set(void* self, int32_t value) {
    // A zoom of 80 stored while fit_to_pages stayed on would leave the sheet in the other mode, so
    // both change together. The page counts are kept but no longer in force.
    setup_set(self, [&](PageSetup& p) {
        p.zoom = value;
        p.fit_to_pages = false;
    });
}

// Used for the width and for the height in pages. Setting one keeps the other count at whatever it
// was and turns fitting on for both.
template <int32_t PageSetup::*Field>
void fit_set(void* self, int32_t value) {
    setup_set(self, [&](PageSetup& p) {
        p.*Field = value;
        p.fit_to_pages = true;
    });
}

// Sets both counts in a single edit, so the engine does not see the new width paired with the old
// height.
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
    // The enumeration runs against the flag: landscape true is 0 and false is 1. The fallback 1 is
    // portrait.
    return setup_get<int32_t>(self, 1, [](const PageSetup& p) { return p.landscape ? 0 : 1; });
}

void orientation_set(void* self, int32_t value) {
    // Goes through the setup's own orient and does not assign the landscape flag directly, unlike
    // order_set with its flag. The comparison turns 0 into true, which is landscape.
    setup_set(self, [&](PageSetup& p) { p.orient(enum_arg(value, "Orvane.Tabrix.PageOrientationType", "value") == 0); });
}

// PrintOrderType: DownThenOver (0), OverThenDown (1).
int32_t order_get(void* self) {
    // Here number and flag run the same way: over_then_down true is 1, and the fallback 0 is down
    // then over.
    return setup_get<int32_t>(self, 0, [](const PageSetup& p) { return p.over_then_down ? 1 : 0; });
}

void order_set(void* self, int32_t value) {
    // The integer passes through enum_arg with the enumeration's name before it is reduced to a
    // flag.
    setup_set(self, [&](PageSetup& p) { p.over_then_down = enum_arg(value, "Orvane.Tabrix.PrintOrderType", "value") == 1; });
}

// PrintCommentsType and PrintErrorsType values, as the engine keeps them.
template <int32_t PageSetup::*Field, const char* const* Enum>
void enum_set(void* self, int32_t value) {
    // Enum points to one of the name constants below, hence the dereference. The number is stored
    // unchanged, so int_get can serve as the getter.
    setup_set(self, [&](PageSetup& p) { p.*Field = enum_arg(value, *Enum, "value"); });
}
// Named constants and not literals, because enum_set takes their address as a template argument
// and a string literal cannot be one.
const char* const kPrintCommentsType = "Orvane.Tabrix.PrintCommentsType";
const char* const kPrintErrorsType = "Orvane.Tabrix.PrintErrorsType";

// ---- the paper's size ---------------------------------------------------------------------------

double paper_width_get(void* self) {
    // Worked out by the engine from the whole setup at each read; there is no stored width to go
    // stale when the paper changes.
    return setup_get<double>(self, 0, [](const PageSetup& p) { return ::engine::printed_paper_extent(p).width; });
}

// Uses the same extent as the width, so the two describe the same paper.
double paper_height_get(void* self) {
    return setup_get<double>(self, 0, [](const PageSetup& p) { return ::engine::printed_paper_extent(p).height; });
}

// Another sheet's page setup, whole (the options have nothing to say for a page setup alone).
void page_setup_copy(void* self, void* source, void*) {
    // Does not go through setup_set, since nothing of the target's own setup is kept: the source's
    // setup replaces it entirely.
    call_void([&] {
        auto to = receiver_as<PageSetupObject>(self);
        // The source must be a page setup of this class; a failure is reported against the
        // argument named source.
        auto from = argument_as<PageSetupObject>(source, "source");
        to->sheet().set_page_setup(from->sheet().page_setup());
    });
}

// A paper of its own size, in inches.
void custom_paper_size(void* self, double width, double height) {
    setup_set(self, [&](PageSetup& p) {
        // Zero is refused and 1000 is allowed. The negated form also refuses NaN, which fails each
        // of these comparisons.
        if (!(width > 0 && height > 0 && width <= 1000 && height <= 1000))
            throw_out_of_range("width", "A paper's width and height are more than 0 inches and at most 1000.");
        // The setup keeps these sizes as text with their unit: a width of 8.5 becomes "8.5in".
        p.paper_width = ::engine::number_to_text(width) + "in";
        p.paper_height = ::engine::number_to_text(height) + "in";
        // Set in the same edit as the two lengths, so that the paper size does not go on naming a
        // standard paper beside them.
        p.paper_size = ::engine::kPaperCustom;
    });
}

// First page numbers are automatic until one is set.
void first_page_number_set(void* self, int32_t value) {
    // Stores the number and ends automatic numbering together. Turning the automatic flag on again
    // later, through its own setter, leaves the number stored.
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
    // Keeps the workbook object alive for as long as the command lives, because command_get_font
    // needs its default style and may be called long after the script was read.
    const std::shared_ptr<WorkbookObject> root;
    const int32_t type;  // a HeaderFooterCommandType value
    // Handed out for commands of type 0 only; see command_get_text.
    const std::string text;
    // A copy, so later changes to the workbook's default font do not reach commands already read.
    const ::engine::Font font;
};

// The script's commands as objects.
std::vector<clr::ObjectRef> script_commands(WorkbookObject& root, const ::engine::Font& base, const std::string& script) {
    // The objects come out in the order of the script. The loop takes the engine's commands by
    // reference so that their texts can be moved and not copied.
    std::vector<clr::ObjectRef> out;
    for (::engine::HeaderFooterCommand& c : ::engine::header_footer_commands(script, base))
        out.push_back(std::make_shared<HeaderFooterCommandObject>(root, int32_t(c.type), std::move(c.text), c.font));
    return out;
}

// GetCommands(script): the commands as an array; fonts start from the workbook's default font.
void* get_commands(void* self, const StringArg* script) {
    return call<void*>(nullptr, [&] {
        // The page setup supplies just the workbook and its default font. The script is the
        // caller's and need not be one of this sheet's headers or footers.
        auto setup = receiver_as<PageSetupObject>(self);
        std::string text;
        // A missing script is an error here, whereas section_set takes None as a way to clear.
        if (!optional_text(script, text))
            throw_argument_null("headerFooterScript");
        const ::engine::Font& base = setup->sheet().workbook().default_style().font;
        // The array is made with its element type by name, so the caller gets an array of commands
        // and not of plain objects.
        return typed_array_handle("Orvane.Tabrix.HeaderFooterCommand", script_commands(setup->root(), base, text));
    });
}

// The reference is good only as long as the object behind self; the getters below use it within
// one call.
const HeaderFooterCommandObject& command_of(void* self) { return *receiver_as<HeaderFooterCommandObject>(self); }

int32_t command_get_type(void* self) {
    return call<int32_t>(0, [&] { return command_of(self).type; });
}
PyRef command_get_text(void* self) {
    // Type 0 is the command that carries text; the others read as None whatever their text field
    // holds. An empty text of type 0 still comes back as text and not as None, unlike text_get.
    return call<PyRef>(nullptr, [&] { return command_of(self).type == 0 ? new_text(command_of(self).text) : py_none(); });
}
// The font as a Font of its own (changing it changes no script).
void* command_get_font(void* self) {
    return call<void*>(nullptr, [&] {
        // A font object needs a style around it, so one is made for this call from the workbook's
        // default style, with its font replaced by the command's.
        const HeaderFooterCommandObject& command = command_of(self);
        ::engine::Style style = command.root->engine().default_style();
        style.font = command.font;
        // The style object is new at each call and belongs to no cell, so two reads give two
        // independent fonts.
        return handle_of(std::make_shared<FontObject>(std::make_shared<StyleObject>(*command.root, style)));
    });
}

// Getters alone, in keeping with the const fields of the object behind them.
const EngineClass<api::HeaderFooterCommand::type> kHeaderFooterCommand = {
    ENGINE_METHOD(api::HeaderFooterCommand::get_Type, command_get_type),
    ENGINE_METHOD(api::HeaderFooterCommand::get_Text, command_get_text),
    ENGINE_METHOD(api::HeaderFooterCommand::get_Font, command_get_font),
};

// These messages begin with the member as Python callers know it, so the error shows which call
// was refused and why.
constexpr char kSetPicture[] = "PageSetup.set_picture is not supported: the engine keeps no header or footer pictures.";
constexpr char kSetHeaderPicture[] = "PageSetup.set_header_picture is not supported: the engine keeps no header or footer pictures.";
constexpr char kSetFooterPicture[] = "PageSetup.set_footer_picture is not supported: the engine keeps no header or footer pictures.";
constexpr char kSetPrinterSettings[] = "PageSetup.printer_settings cannot be set: the engine keeps no printer settings.";

// A second table for the same class as kPageSetup. It holds the refused members, and with them
// GetCommands, which does work.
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

// clang-format off
const EngineClass<api::Worksheet::type> kWorksheetPageSetup = {
    ENGINE_METHOD(api::Worksheet::get_PageSetup, sheet_part<PageSetupObject>),
};
// clang-format on

}  // namespace
}  // namespace bridge
}  // namespace interop
