// Searching a sheet's cells: Duvov.find with FindOptions, find_formula, find_formula_contains.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <regex>

#include "engine/ascii.h"
#include "engine_cells.h"
#include "engine_styles.h"

namespace interop {
namespace bridge {
namespace {

using ::engine::Area;
using ::engine::CellType;
using ::engine::CellValue;

// ---- FindOptions --------------------------------------------------------------------------------

enum LookAt : int32_t { kContains = 0,
                        kStartWith = 1,
                        kEndWith = 2,
                        kEntireContent = 3 };
enum LookIn : int32_t { kFormulas = 0,
                        kValues = 1,
                        kValuesExcludeFormulaCell = 2,
                        kComments = 3,
                        kOnlyFormulas = 4,
                        kOriginalValues = 5 };

// The settings of a search; without options: the whole sheet row by row, forward, for cells whose
// value is the whole key.
struct Search {
    Area area = kWholeSheet;
    int32_t look_at = kEntireContent;
    int32_t look_in = kValues;
    bool case_sensitive = false;
    bool search_next = true;
    bool search_backward = false;
    bool by_rows = true;
    bool regex = false;
    bool type_sensitive = false;
    bool convert_numeric = false;  // a text key that reads as a number is searched as that number
    bool has_style = false;        // only cells formatted as `style` match
    ::engine::Style style;
    bool backward() const { return search_backward || !search_next; }
};

// Orvane.Tabrix.FindOptions made by its constructor: a new one searches for a value contained in a
// cell's text (case-insensitive), looking at formulas where cells have them and at values elsewhere.
class FindOptionsObject : public model::ModelObject, public Standalone {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.FindOptions";
    FindOptionsObject() : ModelObject(bound_type_of<FindOptionsObject>()) {
        search.look_at = kContains;
        search.look_in = kFormulas;
    }
    bool range_set = false;
    CellAreaFields range;
    Search search;
};

std::shared_ptr<FindOptionsObject> find_options_of(void* self) {
    static const model::TypeIndex type = type_index(FindOptionsObject::kClrName);
    clr::ObjectRef object = model::receiver(self, type);
    auto options = std::dynamic_pointer_cast<FindOptionsObject>(object);
    if (!options)
        throw_not_supported("The object of type '" + object->type()->full_name() + "' is not backed by the engine.");
    return options;
}

void* find_options_new() {
    return call<void*>(nullptr, [] { return handle_of(std::make_shared<FindOptionsObject>()); });
}

void* find_options_get_range(void* self) {
    return call<void*>(nullptr, [&] { return new_cell_area(find_options_of(self)->range); });
}
void find_options_set_range(void* self, const VariantArg* area) {
    call_void([&] {
        auto options = find_options_of(self);
        CellAreaFields fields = cell_area_fields(area, "ca");
        ::engine::make_area(fields.start_row, fields.start_column, fields.end_row, fields.end_column);
        options->range = fields;
        options->range_set = true;
    });
}
bool find_options_is_range_set(void* self) {
    return call<bool>(false, [&] { return find_options_of(self)->range_set; });
}

// A setting kept as a field of the search (look_at_type and look_in_type are checked when searching).
template <typename T, T Search::*Field>
T find_option_get(void* self) {
    return call<T>(T(), [&] { return find_options_of(self)->search.*Field; });
}
template <typename T, T Search::*Field>
void find_option_set(void* self, T value) {
    call_void([&] { find_options_of(self)->search.*Field = value; });
}
#define FIND_OPTION(name, type, field)                                                    \
    ENGINE_METHOD(api::FindOptions::get_##name, (find_option_get<type, &Search::field>)), \
        ENGINE_METHOD(api::FindOptions::set_##name, (find_option_set<type, &Search::field>))

void* find_options_get_style(void* self) {
    return call<void*>(nullptr, [&] {
        auto options = find_options_of(self);
        return options->search.has_style ? new_style_handle(detached_root(), options->search.style) : nullptr;
    });
}
void find_options_set_style(void* self, void* style) {
    call_void([&] {
        auto options = find_options_of(self);
        options->search.has_style = style != nullptr;
        options->search.style = style != nullptr ? style_argument(style, "value") : ::engine::Style();
    });
}

const EngineClass<api::FindOptions::type> kFindOptions = {
    ENGINE_STATIC(api::FindOptions::ctor_000_FindOptions, find_options_new),
    ENGINE_METHOD(api::FindOptions::call_000_GetRange, find_options_get_range),
    ENGINE_METHOD(api::FindOptions::call_000_SetRange, find_options_set_range),
    ENGINE_METHOD(api::FindOptions::get_IsRangeSet, find_options_is_range_set),
    // Both spellings of case sensitivity are one setting.
    FIND_OPTION(CaseSensitive, bool, case_sensitive),
    FIND_OPTION(IsCaseSensitive, bool, case_sensitive),
    FIND_OPTION(LookAtType, int32_t, look_at),
    FIND_OPTION(LookInType, int32_t, look_in),
    FIND_OPTION(SearchNext, bool, search_next),
    FIND_OPTION(SearchBackward, bool, search_backward),
    FIND_OPTION(SeachOrderByRows, bool, by_rows),
    FIND_OPTION(RegexKey, bool, regex),
    FIND_OPTION(ValueTypeSensitive, bool, type_sensitive),
    FIND_OPTION(ConvertNumericData, bool, convert_numeric),
    ENGINE_METHOD(api::FindOptions::get_Style, find_options_get_style),
    ENGINE_METHOD(api::FindOptions::set_Style, find_options_set_style),
};
#undef FIND_OPTION

// ---- searching ----------------------------------------------------------------------------------

Search search_of(void* options) {
    auto own = find_options_of(options);
    Search s = own->search;
    if (s.look_at < kContains || s.look_at > kEntireContent)
        throw_argument("The LookAtType value " + std::to_string(s.look_at) + " is not defined. (Parameter 'findOptions')");
    if (s.look_in < kFormulas || s.look_in > kOriginalValues)
        throw_argument("The LookInType value " + std::to_string(s.look_in) + " is not defined. (Parameter 'findOptions')");
    if (own->range_set)
        s.area = ::engine::make_area(own->range.start_row, own->range.start_column, own->range.end_row, own->range.end_column);
    return s;
}

std::string folded(const std::string& text) { return ::engine::ascii_lower(text); }

// How a key is matched against the text of a cell.
class TextMatcher {
public:
    TextMatcher(const std::string& key, const Search& s) : m_key(s.case_sensitive ? key : folded(key)), m_search(s) {
        if (s.regex) {
            auto flags = std::regex::ECMAScript;
            if (!s.case_sensitive)
                flags |= std::regex::icase;
            try {
                m_regex = std::regex(key, flags);
            } catch (const std::regex_error&) {
                throw_argument("The search key \"" + key + "\" is not a valid regular expression.");
            }
        }
    }
    bool matches(const std::string& text) const {
        if (m_search.regex) {
            std::smatch m;
            switch (m_search.look_at) {
            case kEntireContent: return std::regex_match(text, m_regex);
            case kStartWith:
                return std::regex_search(text, m, m_regex, std::regex_constants::match_continuous);
            case kEndWith:
                for (auto it = std::sregex_iterator(text.begin(), text.end(), m_regex); it != std::sregex_iterator(); ++it)
                    if (it->position() + it->length() == static_cast<std::ptrdiff_t>(text.size()))
                        return true;
                return false;
            default: return std::regex_search(text, m_regex);
            }
        }
        const std::string subject = m_search.case_sensitive ? text : folded(text);
        switch (m_search.look_at) {
        case kEntireContent: return subject == m_key;
        case kStartWith: return subject.compare(0, m_key.size(), m_key) == 0;
        case kEndWith:
            return subject.size() >= m_key.size() && subject.compare(subject.size() - m_key.size(), m_key.size(), m_key) == 0;
        default: return subject.find(m_key) != std::string::npos;
        }
    }

private:
    std::string m_key;
    Search m_search;
    std::regex m_regex;
};

// A key that is no text matches values of its own kind that equal it (numbers by value, whatever
// their kind); unless the search is value-type sensitive, a text cell spelling the number matches too.
bool value_matches(const CellValue& key, const CellValue& value, bool type_sensitive) {
    if (key.is_numeric() && value.is_numeric()) {
        if (type_sensitive && (key.type() == CellType::DateTime) != (value.type() == CellType::DateTime))
            return false;
        return key.as_double() == value.as_double();
    }
    if (key.type() == CellType::Bool && value.type() == CellType::Bool)
        return key.as_bool() == value.as_bool();
    if (key.type() == CellType::Error && value.type() == CellType::Error)
        return key.as_error() == value.as_error();
    if (!type_sensitive && key.is_numeric() && value.type() == CellType::String) {
        char* end = nullptr;
        const std::string& text = value.as_string();
        double parsed = std::strtod(text.c_str(), &end);
        return !text.empty() && end != nullptr && *end == '\0' && std::isfinite(parsed) && parsed == key.as_double();
    }
    return false;
}

class Finder {
public:
    Finder(::engine::Worksheet& sheet, const CellValue& key, const Search& s)
        : m_sheet(sheet), m_key(key), m_search(s) {
        if (key.type() == CellType::String)
            m_text.reset(new TextMatcher(key.as_string(), s));
        else if (s.look_in == kComments)
            throw_argument("Comments are searched for text only. (Parameter 'what')");
    }

    bool matches(int32_t row, int32_t column, const ::engine::Cell* stored) {
        if (m_search.has_style && (stored == nullptr || !m_sheet.style(row, column).same_format(m_search.style)))
            return false;
        if (m_key.is_empty())
            return true;  // a search by style alone
        const bool has_formula = stored != nullptr && stored->has_formula();
        switch (m_search.look_in) {
        case kComments: {
            long index = m_sheet.comment_index(row, column);
            return index >= 0 && m_text->matches(m_sheet.comment(static_cast<size_t>(index)).note);
        }
        case kOnlyFormulas:
            return has_formula && match_formula(row, column);
        case kValuesExcludeFormulaCell:
            return stored != nullptr && !has_formula && match_value(row, column);
        case kFormulas:
            if (has_formula)
                return m_text ? match_formula(row, column) : match_value(row, column);
            return stored != nullptr && match_value(row, column);
        default:
            return stored != nullptr && match_value(row, column);
        }
    }

private:
    bool match_formula(int32_t row, int32_t column) { return m_text && m_text->matches(m_sheet.formula(row, column)); }
    bool match_value(int32_t row, int32_t column) {
        CellValue value = m_sheet.value(row, column);
        if (value.is_empty())
            return false;
        if (m_text) {
            if (m_search.type_sensitive && value.type() != CellType::String)
                return false;
            return m_text->matches(value.type() == CellType::String ? value.as_string() : m_sheet.string_value(row, column));
        }
        return value_matches(m_key, value, m_search.type_sensitive);
    }

    ::engine::Worksheet& m_sheet;
    CellValue m_key;
    Search m_search;
    std::unique_ptr<TextMatcher> m_text;
};

// The candidate cells of an area in search order: the stored cells, and for comments the cells
// holding one.
std::vector<::engine::CellPos> candidates(::engine::Worksheet& sheet, const Search& s) {
    std::vector<::engine::CellPos> cells;
    if (s.look_in == kComments) {
        for (const ::engine::Comment& c : sheet.comments())
            if (s.area.contains(c.cell.row, c.cell.column))
                cells.push_back(c.cell);
    } else {
        sheet.for_each_cell(s.area, [&](int32_t row, int32_t column, const ::engine::Cell&) {
            cells.push_back(::engine::CellPos{row, column});
        });
    }
    if (s.by_rows)
        std::sort(cells.begin(), cells.end());
    else
        std::sort(cells.begin(), cells.end(), [](const ::engine::CellPos& a, const ::engine::CellPos& b) {
            return a.column != b.column ? a.column < b.column : a.row < b.row;
        });
    if (s.backward())
        std::reverse(cells.begin(), cells.end());
    return cells;
}

bool after(const ::engine::CellPos& cell, const ::engine::CellPos& previous, const Search& s) {
    bool before_it = s.by_rows ? cell < previous
                               : (cell.column != previous.column ? cell.column < previous.column : cell.row < previous.row);
    if (cell == previous)
        return false;
    return s.backward() ? before_it : !before_it;
}

// The previous cell of a search: None starts at the beginning; a cell of another sheet is refused.
bool previous_of(CellsObject& cells, void* previous_cell, ::engine::CellPos& out) {
    auto previous = argument_as<CellObject>(previous_cell, "previousCell", true);
    if (!previous)
        return false;
    if (previous->sheet_ref() != cells.sheet_ref())
        throw_argument("The previous cell lies on another worksheet. (Parameter 'previousCell')");
    out = ::engine::CellPos{previous->row(), previous->column()};
    return true;
}

template <typename Match>
void* first_match(CellsObject& cells, const Search& s, void* previous_cell, Match match) {
    ::engine::CellPos previous;
    bool has_previous = previous_of(cells, previous_cell, previous);
    ::engine::Worksheet& sheet = cells.sheet();
    for (const ::engine::CellPos& cell : candidates(sheet, s)) {
        if (has_previous && !after(cell, previous, s))
            continue;
        if (match(cell.row, cell.column, sheet.find_cell(cell.row, cell.column)))
            return cell_handle(cells, cell.row, cell.column);
    }
    return nullptr;
}

void* find_with(void* self, const VariantArg* what, void* previous_cell, const Search& s) {
    auto cells = receiver_as<CellsObject>(self);
    ::engine::Worksheet& sheet = cells->sheet();
    CellValue key = from_variant(what, sheet.workbook().date_system());
    if (key.is_empty() && !s.has_style)
        throw_argument_null("what");
    if (s.convert_numeric && key.type() == CellType::String) {
        const std::string& text = key.as_string();
        char* end = nullptr;
        const double number = std::strtod(text.c_str(), &end);
        if (!text.empty() && !std::isspace(static_cast<unsigned char>(text[0])) && *end == '\0' && std::isfinite(number))
            key = CellValue::number(number);
    }
    Finder finder(sheet, key, s);
    return first_match(*cells, s, previous_cell,
                       [&](int32_t row, int32_t column, const ::engine::Cell* stored) { return finder.matches(row, column, stored); });
}

// Find(what, previous_cell): the next cell whose value is the whole key (text compared ignoring
// case; formula cells by their results), after previous_cell (None: from the first cell), row by row.
void* cells_find(void* self, const VariantArg* what, void* previous_cell) {
    return call<void*>(nullptr, [&] { return find_with(self, what, previous_cell, Search()); });
}

// Find(what, previous_cell, options): as the options say (None: as above).
void* cells_find_with(void* self, const VariantArg* what, void* previous_cell, void* options) {
    return call<void*>(nullptr, [&] {
        Search s = options != nullptr ? search_of(options) : Search();
        return find_with(self, what, previous_cell, s);
    });
}

// The formula text of a search key: with its '=', compared ignoring case.
std::string formula_key(const StringArg* formula) {
    std::string key = text(formula, "formula");
    if (key.empty())
        throw_argument("The formula to find is empty. (Parameter 'formula')");
    if (key[0] != '=')
        key = "=" + key;
    return folded(key);
}

void* cells_find_formula(void* self, const StringArg* formula, void* previous_cell) {
    return call<void*>(nullptr, [&] {
        auto cells = receiver_as<CellsObject>(self);
        std::string key = formula_key(formula);
        ::engine::Worksheet& sheet = cells->sheet();
        return first_match(*cells, Search(), previous_cell, [&](int32_t row, int32_t column, const ::engine::Cell* stored) {
            return stored != nullptr && stored->has_formula() && folded(sheet.formula(row, column)) == key;
        });
    });
}

void* cells_find_formula_contains(void* self, const StringArg* formula, void* previous_cell) {
    return call<void*>(nullptr, [&] {
        auto cells = receiver_as<CellsObject>(self);
        std::string key = folded(text(formula, "formula"));
        if (key.empty())
            throw_argument("The text to find is empty. (Parameter 'formula')");
        ::engine::Worksheet& sheet = cells->sheet();
        return first_match(*cells, Search(), previous_cell, [&](int32_t row, int32_t column, const ::engine::Cell* stored) {
            return stored != nullptr && stored->has_formula() && folded(sheet.formula(row, column)).find(key) != std::string::npos;
        });
    });
}

const EngineClass<api::Duvov::type> kCellsFind = {
    ENGINE_METHOD(api::Duvov::call_000_Find, cells_find),
    ENGINE_METHOD(api::Duvov::call_001_Find, cells_find_with),
    ENGINE_METHOD(api::Duvov::call_000_FindFormula, cells_find_formula),
    ENGINE_METHOD(api::Duvov::call_000_FindFormulaContains, cells_find_formula_contains),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
