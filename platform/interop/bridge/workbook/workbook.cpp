// Orvane.Tabrix.Workbook over the engine: construction, the worksheet collection, its settings,
// disposal.
#include <cmath>

#include "engine/number_format.h"
#include "engine_bridge.h"

namespace interop {
namespace bridge {
namespace {

void* workbook_new() {
    return call<void*>(nullptr, [] { return handle_of(WorkbookObject::create()); });
}

// The file format type only has to be a value of the enumeration. It is checked and then not used
// further, so the workbook is created exactly as workbook_new creates it.
void* workbook_new_of_format(int32_t file_format_type) {
    return call<void*>(nullptr, [&] {
        enum_arg(file_format_type, "Orvane.Tabrix.FileFormatType", "fileFormatType");
        return handle_of(WorkbookObject::create());
    });
}

void* workbook_get_worksheets(void* self) {
    return call<void*>(nullptr, [&] { return handle_of(receiver_as<WorkbookObject>(self)->worksheets()); });
}

// ---- settings -----------------------------------------------------------------------------------

// Orvane.Tabrix.WorkbookSettings: an owned part of the workbook. The date system, the protection
// state and the file-open password are the workbook's; the other settings keep what is set.
class SettingsObject : public EngineObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.WorkbookSettings";
    explicit SettingsObject(WorkbookObject& root) : EngineObject(bridge::bound_type_of<SettingsObject>(), root, true) {}
};

// The key holds no object and the index 0, so only the type tells this part from the workbook's
// other parts. The formula settings use the same key form with their own type. The lambda captures
// wb by reference and is only meant to run during the call to part.
std::shared_ptr<SettingsObject> settings_of(WorkbookObject& wb) {
    const clr::Type* type = bound_type_of<SettingsObject>();
    return wb.part<SettingsObject>(PartKey(nullptr, type, 0), [&] { return new SettingsObject(wb); });
}

void* workbook_get_settings(void* self) {
    return call<void*>(nullptr, [&] { return handle_of(settings_of(*receiver_as<WorkbookObject>(self))); });
}

bool settings_get_date1904(void* self) {
    return call<bool>(false, [&] {
        return receiver_as<SettingsObject>(self)->book().date_system() == ::engine::DateSystem::D1904;
    });
}

// Both values write a date system, so false puts a 1904 workbook back on 1900 rather than leaving
// it as it is.
void settings_set_date1904(void* self, bool value) {
    call_void([&] {
        receiver_as<SettingsObject>(self)->book().set_date_system(value ? ::engine::DateSystem::D1904
                                                                        : ::engine::DateSystem::D1900);
    });
}

int32_t settings_get_protection_type(void* self) {
    return call<int32_t>(6, [&] { return receiver_as<SettingsObject>(self)->book().protection().type; });
}

// Derived from the same protection type that settings_get_protection_type returns, so the two
// cannot disagree: every type other than kProtectNone counts as protected.
bool settings_get_is_protected(void* self) {
    return call<bool>(false, [&] {
        return receiver_as<SettingsObject>(self)->book().protection().type != ::engine::kProtectNone;
    });
}

// The file-open password is kept as a digest (the workbook's, or beside a settings object of the
// default model): reading it gives None, `is_encrypted` tells whether one is set.
PasswordHash& open_password_of(void* self) {
    // Looked up on the first call and kept for the later ones.
    static const model::TypeIndex type = type_index(SettingsObject::kClrName);
    // The receiver is taken as a general object of the settings type, not as a SettingsObject,
    // because a settings object of the default model may come here too. The cast that follows
    // tells the two kinds apart.
    auto object = receiver_as<clr::Object>(self, type);
    if (auto settings = std::dynamic_pointer_cast<SettingsObject>(object.shared())) {
        // This path reaches the object by a cast and not through receiver_as<SettingsObject>, so
        // its usability is checked here, before root() is used.
        settings->check_usable();
        // The reference is to the password held by the workbook's root object, not by the settings
        // object. Callers use it at once and do not store it.
        return settings->root().open_password;
    }
    return side_password(object);
}

PyRef settings_get_password(void* self) {
    return call<PyRef>(nullptr, [&] {
        // Called for its checks of the receiver alone. The reference is dropped, and the caller
        // gets None whether or not a password is set.
        open_password_of(self);
        return py_none();
    });
}

void settings_set_password(void* self, const StringArg* value) {
    call_void([&] {
        // Starts empty, so set receives an empty string when optional_text fills nothing in. The
        // text is read before the receiver is looked at, so a failure to read it leaves the stored
        // password unchanged.
        std::string password;
        optional_text(value, password);
        open_password_of(self).set(password);
    });
}

bool settings_get_is_encrypted(void* self) {
    return call<bool>(false, [&] { return open_password_of(self).is_set(); });
}

int32_t settings_get_max_row(void* self) {
    return call<int32_t>(0, [&] {
        // Only the check of the receiver matters here. The limit is a constant of the engine and
        // does not depend on the workbook.
        receiver_as<SettingsObject>(self);
        return ::engine::kMaxRow;
    });
}

int32_t settings_get_max_column(void* self) {
    return call<int32_t>(0, [&] {
        // As for the rows, the receiver is checked although the result does not depend on it.
        receiver_as<SettingsObject>(self);
        return ::engine::kMaxColumn;
    });
}

// ---- window, file options and what they set on every sheet --------------------------------------

using ::engine::BookOptions;
using ::engine::BookView;

// The window's and the file options' members, read and set as they are.
template <class M>
struct MemberOf;
// Takes a pointer to member apart into the struct it belongs to and the type of the field. For
// &BookView::tab_ratio, Part is BookView and Value is the type of tab_ratio. This lets the
// accessors below take just the field as their template argument.
template <class S, class T>
struct MemberOf<T S::*> {
    using Part = S;
    using Value = T;
};

// The unnamed pointer parameter only selects the overload, its value is never read. A further
// struct of settings needs an overload of its own here before member_at can reach its fields.
BookView& part_of(::engine::Workbook& wb, BookView*) { return wb.book_view(); }
BookOptions& part_of(::engine::Workbook& wb, BookOptions*) { return wb.book_options(); }

// Returns a reference into the engine workbook, so an assignment to the result changes the
// workbook itself. The return type must stay auto& and not auto, or the setters would write to a
// temporary copy.
template <auto Field>
auto& member_at(void* self) {
    using Part = typename MemberOf<decltype(Field)>::Part;
    // The null pointer carries only the type Part for overload resolution and is never
    // dereferenced.
    return part_of(receiver_as<SettingsObject>(self)->book(), static_cast<Part*>(nullptr)).*Field;
}

// The lambda returns by value, so the reference from member_at becomes a copy before it leaves the
// call.
template <auto Field>
typename MemberOf<decltype(Field)>::Value book_get(void* self) {
    using Value = typename MemberOf<decltype(Field)>::Value;
    return call<Value>(Value(), [&] { return member_at<Field>(self); });
}

// Stores the value without any check of its range. Fields with limits therefore pair book_get with
// a setter of their own in the tables below, as tab_ratio does with tab_bar_width_set.
template <auto Field>
void book_set(void* self, typename MemberOf<decltype(Field)>::Value value) {
    call_void([&] { member_at<Field>(self) = value; });
}

// Options whose values name a bound enumeration.
template <int32_t BookOptions::*Field, const char* Enum>
void option_enum_set(void* self, int32_t value) {
    // The right side of an assignment is evaluated first, so a value outside the enumeration is
    // refused before the receiver is looked up, and the field keeps its old value.
    call_void([&] { member_at<Field>(self) = enum_arg(value, Enum, "value"); });
}

// Named arrays, because a string literal cannot be a template argument itself while the address of
// an array with static storage can.
constexpr char kDisplayDrawingObjects[] = "Orvane.Tabrix.DisplayDrawingObjects";
constexpr char kUpdateLinksType[] = "Orvane.Tabrix.UpdateLinksType";

// The window's position and size are kept in twips; they read and set in inches and centimetres too.
constexpr double kTwips = 1, kInch = 1440, kCm = 1440 / 2.54;

// The allowed range of one window measure. The name goes into the error message, and the bounds
// are divided by the caller's unit there, so one edge serves twips, inches and centimetres.
struct WindowEdge {
    const char* name;
    double lo, hi;  // twips, as a file holds them
};
// Positions may be negative and take the signed 32-bit range, while width and height start at 0
// and take the unsigned one. All of these bounds are whole numbers that a double holds exactly.
constexpr WindowEdge kLeft = {"left position", INT32_MIN, INT32_MAX}, kTop = {"top position", INT32_MIN, INT32_MAX};
constexpr WindowEdge kWidth = {"width", 0, UINT32_MAX}, kHeight = {"height", 0, UINT32_MAX};

// The unit is a reference to one of the constants above, which works as a template argument where
// a plain double would not before C++20. The field holds twips, so 2880 reads as 2 with kInch.
template <double BookView::*Field, const double& Unit>
double window_get(void* self) {
    return call<double>(0, [&] { return member_at<Field>(self) / Unit; });
}

template <double BookView::*Field, const double& Unit, const WindowEdge& Edge>
void window_set(void* self, double value) {
    call_void([&] {
        // The range is checked in twips, after the conversion, so the same limits hold whichever
        // unit the caller uses: 2 inches become 2 * 1440 = 2880 twips.
        const double twips = value * Unit;
        // Written as a negated "in range" test so that NaN is refused as well. Both comparisons
        // are false for NaN, and a test for "below or above" would let it through.
        if (!(twips >= Edge.lo && twips <= Edge.hi))
            throw_out_of_range("value", std::string("The window's ") + Edge.name + " must be " + ::engine::number_to_text(Edge.lo / Unit) +
                                            " to " + ::engine::number_to_text(Edge.hi / Unit) + ", not " + ::engine::number_as_given(value) + ".");
        // Rounding cannot leave the checked range, since its bounds are whole numbers. A value may
        // read back slightly changed: 2.5 cm is about 1417.32 twips, is kept as 1417 and reads as
        // about 2.4994 cm.
        member_at<Field>(self) = std::round(twips);  // a file holds whole twips
    });
}

void tab_bar_width_set(void* self, int32_t value) {
    call_void([&] {
        // Both ends are allowed. A width of 600 gives the tab bar 60 percent of the window.
        if (value < 0 || value > 1000)
            throw_out_of_range("value", "The sheet tab bar's width is 0 to 1000 thousandths of the window, not " + std::to_string(value) + ".");
        member_at<&BookView::tab_ratio>(self) = value;
    });
}

// The first tab shown, a sheet's index; the file holds at most the last sheet's.
void first_tab_set(void* self, int32_t value) {
    call_void([&] {
        // The limit is the number of sheets at the moment of the call, so it is read anew each
        // time. This line also checks the receiver before the value is judged.
        const size_t sheets = receiver_as<SettingsObject>(self)->book().sheet_count();
        // Testing for negative values first keeps the cast to size_t meaningful. With 3 sheets, 0
        // to 2 are accepted and 3 is refused.
        if (value < 0 || static_cast<size_t>(value) >= sheets)
            throw_out_of_range("value", "WorkbookSettings.FirstVisibleTab must be the index of one of the workbook's " +
                                            std::to_string(sheets) + " sheets, 0 or more, not " + std::to_string(value) + ".");
        member_at<&BookView::first_sheet>(self) = value;
    });
}

void significant_digits_set(void* self, int32_t value) {
    call_void([&] {
        // 17 significant digits are enough to bring any double back exactly, so a higher number
        // would add no precision.
        if (value < 1 || value > 17)
            throw_out_of_range("value", "The significant digits of saved numbers are 1 to 17, not " + std::to_string(value) + ".");
        member_at<&BookOptions::significant_digits>(self) = value;
    });
}

PyRef build_version_get(void* self) {
    return call<PyRef>(nullptr, [&] { return new_text(member_at<&BookOptions::build_version>(self)); });
}

void build_version_set(void* self, const StringArg* value) {
    call_void([&] {
        // Starts empty, so the stored version becomes an empty string when optional_text fills
        // nothing in.
        std::string version;
        optional_text(value, version);
        member_at<&BookOptions::build_version>(self) = version;
    });
}

// The author of the workbook is its document's.
PyRef author_get(void* self) {
    return call<PyRef>(nullptr, [&] { return new_text(receiver_as<SettingsObject>(self)->book().properties().author); });
}

// Writes into the workbook's document properties and keeps no copy beside them, so author_get and
// any other reader of those properties see the same text.
void author_set(void* self, const StringArg* value) {
    call_void([&] {
        std::string author;
        optional_text(value, author);
        receiver_as<SettingsObject>(self)->book().properties().author = author;
    });
}

// The fonts of the engine's theme, whose headings are in the major font and the body in the minor
// one; FontSchemeType.None has none.
PyRef theme_font_get(void* self, int32_t type) {
    return call<PyRef>(nullptr, [&] {
        // The fonts are the engine's and not this workbook's, but the receiver is still checked,
        // and before the type is.
        receiver_as<SettingsObject>(self);
        // The checked number is cast directly, so the engine's FontScheme must keep the same
        // numbering as the bound enumeration.
        const auto scheme = static_cast<::engine::FontScheme>(enum_arg(type, "Orvane.Tabrix.FontSchemeType", "type"));
        return scheme == ::engine::FontScheme::None ? py_none() : new_text(::engine::theme_font(scheme));
    });
}

// Sets the page setup of every sheet, each checked before any changes.
template <class F>
void every_page_setup(void* self, F edit) {
    call_void([&] {
        ::engine::Workbook& wb = receiver_as<SettingsObject>(self)->book();
        // Holds one edited copy per sheet, in sheet order. No sheet is written while this list is
        // being filled.
        std::vector<::engine::PageSetup> setups;
        for (size_t i = 0; i < wb.sheet_count(); ++i) {
            // push_back copies the setup, so the edit below works on the copy. An exception from
            // the edit or the check leaves every sheet as it was: if the second of three sheets
            // fails, the first has not been changed either.
            setups.push_back(wb.sheet(i).page_setup());
            edit(setups.back());
            ::engine::check_page_setup(setups.back());
        }
        // Reached only when all copies have passed the check. Entry i belongs to sheet i, so the
        // two loops must go through the sheets in the same order.
        for (size_t i = 0; i < setups.size(); ++i)
            wb.sheet(i).set_page_setup(setups[i]);
    });
}

void page_orientation_set(void* self, int32_t value) {
    every_page_setup(self, [&](::engine::PageSetup& p) {
        // orient receives true for the value 0 and false for the other values of the enumeration.
        // The value is checked inside the edit, which every_page_setup runs before it writes to
        // any sheet.
        p.orient(enum_arg(value, "Orvane.Tabrix.PageOrientationType", "pageOrientationType") == 0);
    });
}

// The paper and the memory setting of the workbook are its sheets': the first sheet's reads, a value
// set goes to every sheet.
int32_t paper_size_get(void* self) {
    // Sheets can differ in their paper size, and only the first one is reported. After
    // paper_size_set they all agree.
    return call<int32_t>(0, [&] { return receiver_as<SettingsObject>(self)->book().sheet(0).page_setup().paper_size; });
}

// The number is not checked against an enumeration here. It is check_page_setup, run on each
// edited copy, that can refuse it.
void paper_size_set(void* self, int32_t value) {
    every_page_setup(self, [&](::engine::PageSetup& p) { p.paper_size = value; });
}

int32_t memory_setting_get(void* self) {
    return call<int32_t>(0, [&] { return receiver_as<SettingsObject>(self)->book().memory_setting(); });
}

void memory_setting_set(void* self, int32_t value) {
    call_void([&] {
        ::engine::Workbook& wb = receiver_as<SettingsObject>(self)->book();
        wb.set_memory_setting(enum_arg(value, "Orvane.Tabrix.MemorySetting", "value"));
    });
}

// Settings of what the engine does one way only: they read as the engine does, and setting another
// value is refused rather than lost (an enumeration's value is checked first).
template <class T, T Value, const char* Refusal, const char* Enum = nullptr>
T fixed_get(void* self) {
    // Refusal and Enum play no part in reading. They are template parameters so that the FIXED
    // macro can give the getter and the setter the same argument list.
    return call<T>(Value, [&] {
        receiver_as<SettingsObject>(self);
        return Value;
    });
}

// Accepts only the value the engine already works by, and then stores nothing. With Compliance,
// fixed at 0, setting 0 succeeds and another value of the enumeration is refused as not supported,
// while a number outside the enumeration is refused by enum_arg.
template <class T, T Value, const char* Refusal, const char* Enum = nullptr>
void fixed_set(void* self, T value) {
    call_void([&] {
        receiver_as<SettingsObject>(self);
        if (Enum != nullptr)
            enum_arg(static_cast<int32_t>(value), Enum, "value");
        if (value != Value)
            throw_not_supported(Refusal);
    });
}

// Builds the message for one fixed setting. REFUSAL(Shared, ...) defines kRefuseShared, whose text
// starts with "WorkbookSettings.Shared: " and ends with a full stop. FIXED forms the same name
// from the setting's name, so each setting listed there needs an entry here.
#define REFUSAL(Name, why) constexpr char kRefuse##Name[] = "WorkbookSettings." #Name ": " why "."
REFUSAL(IsDefaultEncrypted, "the XLSX writer cannot encrypt a file");
REFUSAL(EnableMacros, "the engine keeps no macros");
REFUSAL(CheckCustomNumberFormat, "custom number formats are kept as set, unchecked");
REFUSAL(CheckExcelRestriction, "the format's limits are checked when the workbook is saved, not when values are set");
REFUSAL(QuotePrefixToStyle, "a leading apostrophe stays in the cell's text");
REFUSAL(UpdateAdjacentDuvovBorder, "setting a cell's border leaves its neighbours' borders as they are");
REFUSAL(ParsingFormulaOnOpen, "formulas are always parsed as a file is read");
REFUSAL(Compliance, "only the transitional form (Ecma376_2006) is written, not the strict one");
REFUSAL(Shared, "the XLSX writer writes no revision log, which a shared workbook is made of");
#undef REFUSAL
constexpr char kOoxmlCompliance[] = "Orvane.Tabrix.OoxmlCompliance";

// ---- calculation settings and separators -------------------------------------------------------

// Orvane.Tabrix.FormulaSettings of the workbook's settings: an owned part; it and the settings
// read and set the same calculation settings of the engine workbook.
class FormulaSettingsObject : public EngineObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.FormulaSettings";
    explicit FormulaSettingsObject(WorkbookObject& root)
        : EngineObject(bridge::bound_type_of<FormulaSettingsObject>(), root, true) {}
};

void* settings_get_formula_settings(void* self) {
    return call<void*>(nullptr, [&] {
        // The part is hung on the workbook's root and not on the settings object, so its key is
        // looked up among the workbook's own parts, beside the settings.
        WorkbookObject& wb = receiver_as<SettingsObject>(self)->root();
        return handle_of(wb.part<FormulaSettingsObject>(PartKey(nullptr, bound_type_of<FormulaSettingsObject>(), 0),
                                                        [&] { return new FormulaSettingsObject(wb); }));
    });
}

// Owner is the class of the receiver, SettingsObject or FormulaSettingsObject. Both lead to the
// calculation settings of the same engine workbook, so a value set through one reads back through
// the other.
template <class Owner, class T, class F>
T calc_get(void* self, F read) {
    return call<T>(T(), [&] { return read(receiver_as<Owner>(self)->book().calc_settings()); });
}

// Edits a copy and hands it back whole. When the edit throws, as iterations_set does for a value
// out of range, set_calc_settings is not reached and the workbook keeps its old settings.
template <class Owner, class F>
void calc_set(void* self, F edit) {
    call_void([&] {
        ::engine::Workbook& book = receiver_as<Owner>(self)->book();
        ::engine::CalcSettings settings = book.calc_settings();
        edit(settings);
        book.set_calc_settings(settings);
    });
}

template <class Owner>
int32_t mode_get(void* self) {
    // The mode crosses as its number, here and in mode_set, so the engine's CalcMode and the bound
    // CalcModeType must keep the same numbering.
    return calc_get<Owner, int32_t>(self, [](const ::engine::CalcSettings& c) { return static_cast<int32_t>(c.mode); });
}

template <class Owner>
void mode_set(void* self, int32_t value) {
    calc_set<Owner>(self, [&](::engine::CalcSettings& c) {
        c.mode = static_cast<::engine::CalcMode>(enum_arg(value, "Orvane.Tabrix.CalcModeType", "value"));
    });
}

template <class Owner, bool ::engine::CalcSettings::*Flag>
bool calc_flag_get(void* self) {
    return calc_get<Owner, bool>(self, [](const ::engine::CalcSettings& c) { return c.*Flag; });
}

template <class Owner, bool ::engine::CalcSettings::*Flag>
void calc_flag_set(void* self, bool value) {
    calc_set<Owner>(self, [&](::engine::CalcSettings& c) { c.*Flag = value; });
}

// Values are calculated as shown when the full precision is not used.
template <class Owner>
bool as_shown_get(void* self) {
    return calc_get<Owner, bool>(self, [](const ::engine::CalcSettings& c) { return !c.full_precision; });
}

template <class Owner>
void as_shown_set(void* self, bool value) {
    // The flag is stored inverted: setting true clears full_precision, and as_shown_get turns it
    // round again.
    calc_set<Owner>(self, [&](::engine::CalcSettings& c) { c.full_precision = !value; });
}

template <class Owner>
int32_t iterations_get(void* self) {
    return calc_get<Owner, int32_t>(self, [](const ::engine::CalcSettings& c) { return c.iterate_count; });
}

template <class Owner>
void iterations_set(void* self, int32_t value) {
    calc_set<Owner>(self, [&](::engine::CalcSettings& c) {
        // Thrown from within the edit, so only the copy made by calc_set is lost. Both 1 and 32767
        // are allowed.
        if (value < 1 || value > 32767)
            throw_out_of_range("value", "The number of iterations must be 1 to 32767, not " + std::to_string(value) + ".");
        c.iterate_count = value;
    });
}

template <class Owner>
double change_get(void* self) {
    return calc_get<Owner, double>(self, [](const ::engine::CalcSettings& c) { return c.iterate_delta; });
}

template <class Owner>
void change_set(void* self, double value) {
    calc_set<Owner>(self, [&](::engine::CalcSettings& c) {
        // The negated comparison refuses NaN along with negative numbers, and the upper limit
        // refuses infinity. Zero is allowed.
        if (!(value >= 0) || value > 1e300)
            throw_out_of_range("value", "The maximum change must be a number from 0 to 1E+300, not " + ::engine::number_as_given(value) + ".");
        c.iterate_delta = value;
    });
}

template <class Owner>
PyRef calc_id_get(void* self) {
    return call<PyRef>(nullptr, [&] { return new_text(receiver_as<Owner>(self)->book().calc_settings().calc_id); });
}

template <class Owner>
void calc_id_set(void* self, const StringArg* value) {
    call_void([&] {
        std::string id;
        // The id is tested only when optional_text reports a text. Otherwise it stays empty and is
        // stored like that, without an error.
        if (optional_text(value, id) && !::engine::CalcSettings::is_calc_id(id))
            throw_argument("The calculation id \"" + id + "\" is not a number. (Parameter 'value')");
        // Assigned straight on the workbook's calculation settings, without the copy and
        // set_calc_settings that calc_set goes through. The test above must therefore come first.
        receiver_as<Owner>(self)->book().calc_settings().calc_id = id;
    });
}

// Separators cross as UTF-16 units (Char); a surrogate is refused by the engine.
uint16_t decimal_get(void* self) {
    // The engine holds separators as char32_t. The narrowing loses nothing for those set through
    // decimal_set or group_set, as these take 16-bit values.
    return call<uint16_t>(0, [&] { return static_cast<uint16_t>(receiver_as<SettingsObject>(self)->book().decimal_separator()); });
}

uint16_t group_get(void* self) {
    return call<uint16_t>(0, [&] { return static_cast<uint16_t>(receiver_as<SettingsObject>(self)->book().group_separator()); });
}

// A separator set to what the other one is swaps the two ("," as the decimal separator of
// "1,234.5" makes the group separator ".").
void decimal_set(void* self, uint16_t value) {
    call_void([&] {
        ::engine::Workbook& wb = receiver_as<SettingsObject>(self)->book();
        // With "." as the decimal and "," as the group separator, setting the decimal to "," makes
        // the group the old decimal ".". Setting it to ";" leaves the group as ",". The old
        // decimal has to be read before the new one is stored.
        const char32_t group = wb.group_separator() == value ? wb.decimal_separator() : wb.group_separator();
        // Both separators go to the engine in one call, so it is never given a state in which the
        // two are the same.
        wb.set_number_separators(value, group);
    });
}

void group_set(void* self, uint16_t value) {
    call_void([&] {
        ::engine::Workbook& wb = receiver_as<SettingsObject>(self)->book();
        // The mirror of decimal_set: with "." and ",", setting the group to "." makes the decimal
        // ",".
        const char32_t decimal = wb.decimal_separator() == value ? wb.group_separator() : wb.decimal_separator();
        wb.set_number_separators(decimal, value);
    });
}

using ::engine::CalcSettings;

// Binds each member of the API class to its function. Functions with more than one template
// argument stand in parentheses, since the preprocessor would otherwise split them at the comma.
const EngineClass<api::FormulaSettings::type> kFormulaSettings = {
    ENGINE_METHOD(api::FormulaSettings::get_CalculationMode, mode_get<FormulaSettingsObject>),
    ENGINE_METHOD(api::FormulaSettings::set_CalculationMode, mode_set<FormulaSettingsObject>),
    ENGINE_METHOD(api::FormulaSettings::get_EnableIterativeCalculation, (calc_flag_get<FormulaSettingsObject, &CalcSettings::iterate>)),
    ENGINE_METHOD(api::FormulaSettings::set_EnableIterativeCalculation, (calc_flag_set<FormulaSettingsObject, &CalcSettings::iterate>)),
    ENGINE_METHOD(api::FormulaSettings::get_CalculateOnOpen, (calc_flag_get<FormulaSettingsObject, &CalcSettings::full_calc_on_load>)),
    ENGINE_METHOD(api::FormulaSettings::set_CalculateOnOpen, (calc_flag_set<FormulaSettingsObject, &CalcSettings::full_calc_on_load>)),
    ENGINE_METHOD(api::FormulaSettings::get_MaxIteration, iterations_get<FormulaSettingsObject>),
    ENGINE_METHOD(api::FormulaSettings::set_MaxIteration, iterations_set<FormulaSettingsObject>),
    ENGINE_METHOD(api::FormulaSettings::get_MaxChange, change_get<FormulaSettingsObject>),
    ENGINE_METHOD(api::FormulaSettings::set_MaxChange, change_set<FormulaSettingsObject>),
    ENGINE_METHOD(api::FormulaSettings::get_CalculationId, calc_id_get<FormulaSettingsObject>),
    ENGINE_METHOD(api::FormulaSettings::set_CalculationId, calc_id_set<FormulaSettingsObject>),
    ENGINE_METHOD(api::FormulaSettings::get_CalculateOnSave, (calc_flag_get<FormulaSettingsObject, &CalcSettings::calc_on_save>)),
    ENGINE_METHOD(api::FormulaSettings::set_CalculateOnSave, (calc_flag_set<FormulaSettingsObject, &CalcSettings::calc_on_save>)),
    ENGINE_METHOD(api::FormulaSettings::get_ForceFullCalculation, (calc_flag_get<FormulaSettingsObject, &CalcSettings::force_full_calc>)),
    ENGINE_METHOD(api::FormulaSettings::set_ForceFullCalculation, (calc_flag_set<FormulaSettingsObject, &CalcSettings::force_full_calc>)),
    ENGINE_METHOD(api::FormulaSettings::get_PrecisionAsDisplayed, as_shown_get<FormulaSettingsObject>),
    ENGINE_METHOD(api::FormulaSettings::set_PrecisionAsDisplayed, as_shown_set<FormulaSettingsObject>),
};

// The same templates as in kFormulaSettings with the other Owner, sometimes under other names:
// ReCalculateOnOpen here and CalculateOnOpen there are both full_calc_on_load. A change to one
// binding usually needs its twin changed too.
const EngineClass<api::WorkbookSettings::type> kSettingsCalculation = {
    ENGINE_METHOD(api::WorkbookSettings::get_FormulaSettings, settings_get_formula_settings),
    ENGINE_METHOD(api::WorkbookSettings::get_CalcMode, mode_get<SettingsObject>),
    ENGINE_METHOD(api::WorkbookSettings::set_CalcMode, mode_set<SettingsObject>),
    ENGINE_METHOD(api::WorkbookSettings::get_Iteration, (calc_flag_get<SettingsObject, &CalcSettings::iterate>)),
    ENGINE_METHOD(api::WorkbookSettings::set_Iteration, (calc_flag_set<SettingsObject, &CalcSettings::iterate>)),
    ENGINE_METHOD(api::WorkbookSettings::get_ReCalculateOnOpen, (calc_flag_get<SettingsObject, &CalcSettings::full_calc_on_load>)),
    ENGINE_METHOD(api::WorkbookSettings::set_ReCalculateOnOpen, (calc_flag_set<SettingsObject, &CalcSettings::full_calc_on_load>)),
    ENGINE_METHOD(api::WorkbookSettings::get_MaxIteration, iterations_get<SettingsObject>),
    ENGINE_METHOD(api::WorkbookSettings::set_MaxIteration, iterations_set<SettingsObject>),
    ENGINE_METHOD(api::WorkbookSettings::get_MaxChange, change_get<SettingsObject>),
    ENGINE_METHOD(api::WorkbookSettings::set_MaxChange, change_set<SettingsObject>),
    ENGINE_METHOD(api::WorkbookSettings::get_CalculationId, calc_id_get<SettingsObject>),
    ENGINE_METHOD(api::WorkbookSettings::set_CalculationId, calc_id_set<SettingsObject>),
    ENGINE_METHOD(api::WorkbookSettings::get_RecalculateBeforeSave, (calc_flag_get<SettingsObject, &CalcSettings::calc_on_save>)),
    ENGINE_METHOD(api::WorkbookSettings::set_RecalculateBeforeSave, (calc_flag_set<SettingsObject, &CalcSettings::calc_on_save>)),
    ENGINE_METHOD(api::WorkbookSettings::get_ForceFullCalculate, (calc_flag_get<SettingsObject, &CalcSettings::force_full_calc>)),
    ENGINE_METHOD(api::WorkbookSettings::set_ForceFullCalculate, (calc_flag_set<SettingsObject, &CalcSettings::force_full_calc>)),
    ENGINE_METHOD(api::WorkbookSettings::get_PrecisionAsDisplayed, as_shown_get<SettingsObject>),
    ENGINE_METHOD(api::WorkbookSettings::set_PrecisionAsDisplayed, as_shown_set<SettingsObject>),
    ENGINE_METHOD(api::WorkbookSettings::get_NumberDecimalSeparator, decimal_get),
    ENGINE_METHOD(api::WorkbookSettings::set_NumberDecimalSeparator, decimal_set),
    ENGINE_METHOD(api::WorkbookSettings::get_NumberGroupSeparator, group_get),
    ENGINE_METHOD(api::WorkbookSettings::set_NumberGroupSeparator, group_set),
};

// The three password members are bound with ENGINE_ANY, and their functions go through
// open_password_of, which also accepts settings objects that are not a SettingsObject. The
// functions bound with ENGINE_METHOD here take a SettingsObject only.
const EngineClass<api::WorkbookSettings::type> kSettings = {
    ENGINE_METHOD(api::WorkbookSettings::get_Date1904, settings_get_date1904),
    ENGINE_METHOD(api::WorkbookSettings::set_Date1904, settings_set_date1904),
    ENGINE_METHOD(api::WorkbookSettings::get_ProtectionType, settings_get_protection_type),
    ENGINE_METHOD(api::WorkbookSettings::get_IsProtected, settings_get_is_protected),
    ENGINE_ANY(api::WorkbookSettings::get_Password, settings_get_password),
    ENGINE_ANY(api::WorkbookSettings::set_Password, settings_set_password),
    ENGINE_ANY(api::WorkbookSettings::get_IsEncrypted, settings_get_is_encrypted),
    ENGINE_METHOD(api::WorkbookSettings::get_MaxRow, settings_get_max_row),
    ENGINE_METHOD(api::WorkbookSettings::get_MaxColumn, settings_get_max_column),
};

// WINDOW writes six entries for one field, a getter and a setter in each of the three units.
// WINDOW(WindowLeft, left, kLeft) covers WindowLeft, WindowLeftInch and WindowLeftCM, all over the
// one field left, so setting any of them changes what the others read.
const EngineClass<api::WorkbookSettings::type> kSettingsView = {
    ENGINE_METHOD(api::WorkbookSettings::get_IsMinimized, book_get<&BookView::minimized>),
    ENGINE_METHOD(api::WorkbookSettings::set_IsMinimized, book_set<&BookView::minimized>),
    ENGINE_METHOD(api::WorkbookSettings::get_IsHidden, book_get<&BookView::hidden>),
    ENGINE_METHOD(api::WorkbookSettings::set_IsHidden, book_set<&BookView::hidden>),
    ENGINE_METHOD(api::WorkbookSettings::get_ShowTabs, book_get<&BookView::show_tabs>),
    ENGINE_METHOD(api::WorkbookSettings::set_ShowTabs, book_set<&BookView::show_tabs>),
    ENGINE_METHOD(api::WorkbookSettings::get_IsHScrollBarVisible, book_get<&BookView::show_horizontal_scroll>),
    ENGINE_METHOD(api::WorkbookSettings::set_IsHScrollBarVisible, book_set<&BookView::show_horizontal_scroll>),
    ENGINE_METHOD(api::WorkbookSettings::get_IsVScrollBarVisible, book_get<&BookView::show_vertical_scroll>),
    ENGINE_METHOD(api::WorkbookSettings::set_IsVScrollBarVisible, book_set<&BookView::show_vertical_scroll>),
    ENGINE_METHOD(api::WorkbookSettings::get_SheetTabBarWidth, book_get<&BookView::tab_ratio>),
    ENGINE_METHOD(api::WorkbookSettings::set_SheetTabBarWidth, tab_bar_width_set),
    ENGINE_METHOD(api::WorkbookSettings::get_FirstVisibleTab, book_get<&BookView::first_sheet>),
    ENGINE_METHOD(api::WorkbookSettings::set_FirstVisibleTab, first_tab_set),
#define WINDOW(Name, field, edge)                                                                            \
    ENGINE_METHOD(api::WorkbookSettings::get_##Name, (window_get<&BookView::field, kTwips>)),                \
        ENGINE_METHOD(api::WorkbookSettings::set_##Name, (window_set<&BookView::field, kTwips, edge>)),      \
        ENGINE_METHOD(api::WorkbookSettings::get_##Name##Inch, (window_get<&BookView::field, kInch>)),       \
        ENGINE_METHOD(api::WorkbookSettings::set_##Name##Inch, (window_set<&BookView::field, kInch, edge>)), \
        ENGINE_METHOD(api::WorkbookSettings::get_##Name##CM, (window_get<&BookView::field, kCm>)),           \
        ENGINE_METHOD(api::WorkbookSettings::set_##Name##CM, (window_set<&BookView::field, kCm, edge>))
    WINDOW(WindowLeft, left, kLeft),
    WINDOW(WindowTop, top, kTop),
    WINDOW(WindowWidth, width, kWidth),
    WINDOW(WindowHeight, height, kHeight),
#undef WINDOW
};

// OPTION binds a field that needs no check, FIXED a setting that has only one value. The ## before
// __VA_ARGS__ removes the comma when no enumeration is named, so a bool setting leaves Enum at
// nullptr, while Compliance passes kOoxmlCompliance and has its value checked.
const EngineClass<api::WorkbookSettings::type> kSettingsFile = {
    ENGINE_METHOD(api::WorkbookSettings::get_DisplayDrawingObjects, book_get<&BookOptions::show_objects>),
    ENGINE_METHOD(api::WorkbookSettings::set_DisplayDrawingObjects, (option_enum_set<&BookOptions::show_objects, kDisplayDrawingObjects>)),
    ENGINE_METHOD(api::WorkbookSettings::get_UpdateLinksType, book_get<&BookOptions::update_links>),
    ENGINE_METHOD(api::WorkbookSettings::set_UpdateLinksType, (option_enum_set<&BookOptions::update_links, kUpdateLinksType>)),
#define OPTION(Name, field)                                                          \
    ENGINE_METHOD(api::WorkbookSettings::get_##Name, book_get<&BookOptions::field>), \
        ENGINE_METHOD(api::WorkbookSettings::set_##Name, book_set<&BookOptions::field>)
    OPTION(AutoCompressPictures, auto_compress_pictures),
    OPTION(RemovePersonalInformation, filter_privacy),
    OPTION(HidePivotFieldList, hide_pivot_field_list),
    OPTION(CheckCompatibility, check_compatibility),
    OPTION(AutoRecover, auto_recover),
    OPTION(CrashSave, crash_save),
    OPTION(DataExtractLoad, data_extract_load),
    OPTION(RepairLoad, repair_load),
#undef OPTION
    ENGINE_METHOD(api::WorkbookSettings::get_SignificantDigits, book_get<&BookOptions::significant_digits>),
    ENGINE_METHOD(api::WorkbookSettings::set_SignificantDigits, significant_digits_set),
    ENGINE_METHOD(api::WorkbookSettings::get_BuildVersion, build_version_get),
    ENGINE_METHOD(api::WorkbookSettings::set_BuildVersion, build_version_set),
    ENGINE_METHOD(api::WorkbookSettings::get_Author, author_get),
    ENGINE_METHOD(api::WorkbookSettings::set_Author, author_set),
    ENGINE_METHOD(api::WorkbookSettings::call_000_GetThemeFont, theme_font_get),
    ENGINE_METHOD(api::WorkbookSettings::call_000_SetPageOrientationType, page_orientation_set),
    ENGINE_METHOD(api::WorkbookSettings::get_PaperSize, paper_size_get),
    ENGINE_METHOD(api::WorkbookSettings::set_PaperSize, paper_size_set),
    ENGINE_METHOD(api::WorkbookSettings::get_MemorySetting, memory_setting_get),
    ENGINE_METHOD(api::WorkbookSettings::set_MemorySetting, memory_setting_set),
#define FIXED(Name, T, value, ...)                                                                         \
    ENGINE_METHOD(api::WorkbookSettings::get_##Name, (fixed_get<T, value, kRefuse##Name, ##__VA_ARGS__>)), \
        ENGINE_METHOD(api::WorkbookSettings::set_##Name, (fixed_set<T, value, kRefuse##Name, ##__VA_ARGS__>))
    FIXED(IsDefaultEncrypted, bool, false),
    FIXED(EnableMacros, bool, false),
    FIXED(CheckCustomNumberFormat, bool, false),
    FIXED(CheckExcelRestriction, bool, false),
    FIXED(QuotePrefixToStyle, bool, false),
    FIXED(UpdateAdjacentDuvovBorder, bool, false),
    FIXED(ParsingFormulaOnOpen, bool, true),
    FIXED(Compliance, int32_t, 0, kOoxmlCompliance),
    FIXED(Shared, bool, false),
#undef FIXED
};

// The constructors are bound with ENGINE_STATIC because their functions take no receiver. The two
// properties take the workbook as self.
const EngineClass<api::Workbook::type> kWorkbook = {
    ENGINE_STATIC(api::Workbook::ctor_000_Workbook, workbook_new),
    ENGINE_STATIC(api::Workbook::ctor_001_Workbook, workbook_new_of_format),
    ENGINE_METHOD(api::Workbook::get_Worksheets, workbook_get_worksheets),
    ENGINE_METHOD(api::Workbook::get_Settings, workbook_get_settings),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
