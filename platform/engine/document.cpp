/*
 * Keeps custom properties in an ordered list, with a hash index from lower-cased names to list
 * positions, and converts between properties and cell values. Since the index stores positions,
 * every change to the list's order or length has to be matched in it. A linked property holds a
 * defined name, which is resolved again on each read from or write to its cell.
 */
#include "engine/document.h"

#include "engine/ascii.h"
#include "engine/datetime.h"
#include "engine/errors.h"
#include "engine/workbook.h"

namespace engine {

namespace {

// The first cell of the range a defined name of the workbook refers to.
std::pair<Worksheet*, CellPos> linked_cell(Workbook& wb, const std::string& source) {
  const long index = wb.find_name(source, -1);
  std::vector<std::pair<int, Area>> areas;
  // A name covering several areas is refused like an unknown one, so areas[0] below is the whole
  // range.
  if (index < 0 || !wb.name_areas(static_cast<size_t>(index), areas) || areas.size() != 1)
    throw_argument("The source \"" + source + "\" names no range of the workbook. (Parameter 'source')");
  return {&wb.sheet(static_cast<size_t>(areas[0].first)), {areas[0].second.first_row, areas[0].second.first_column}};
}

CustomProperty of_kind(CustomProperty::Kind kind) {
  CustomProperty p;
  p.kind = kind;
  return p;
}

// A property holding a cell's value (an empty cell and an error value as their text).
CustomProperty property_of_value(const CellValue& v) {
  CustomProperty p;
  switch (v.type()) {
  case CellType::Bool: p = of_kind(CustomProperty::Kind::Bool), p.number = v.as_bool(); break;
  case CellType::Int: p = of_kind(CustomProperty::Kind::Int), p.number = v.as_int(); break;
  case CellType::Double:
  // A date cell becomes its plain serial, so a property refreshed from it is a Double and not a
  // Time.
  case CellType::DateTime: p = of_kind(CustomProperty::Kind::Double), p.real = v.as_double(); break;
  case CellType::String: p.text = v.as_string(); break;
  default: p.text = v.is_empty() ? std::string() : error_text(v.as_error()); break;
  }
  return p;
}

}  // namespace

// ---- custom properties ----

uint64_t CustomProperties::hash_of(std::string_view name) { return KeyedHash()(ascii_lower(name)); }

long CustomProperties::find(std::string_view name) const {
  return index_.find(hash_of(name), [&](size_t i) { return ascii_equal_ignoring_case(items_[i].name, name); });
}

size_t CustomProperties::put(CustomProperty p) {
  // Putting "TITLE" over "Title" changes the value but keeps the old position and spelling.
  if (const long i = find(p.name); i >= 0) {
    replace(size_t(i), std::move(p));
    return size_t(i);
  }
  // Must precede the push: the size is still the new item's position, and p.name has not been
  // moved away.
  index_.insert(hash_of(p.name), items_.size());
  items_.push_back(std::move(p));
  return items_.size() - 1;
}

void CustomProperties::replace(size_t i, CustomProperty p) {
  // Keeping the stored name keeps its hash, so the index needs no update.
  p.name = std::move(items_.at(i).name);
  items_[i] = std::move(p);
}

void CustomProperties::erase(size_t i) {
  // The hash needs the name, so the index entry goes before the item.
  index_.erase(hash_of(items_.at(i).name), i);
  index_.close_up(i);
  items_.erase(items_.begin() + std::ptrdiff_t(i));
}

void CustomProperties::reorder(const std::vector<size_t>& order) {
  std::vector<CustomProperty> sorted;
  sorted.reserve(order.size());
  // Entries are old positions: {2, 0, 1} puts the third item first. A bad one throws with the list
  // untouched.
  for (size_t from : order) sorted.push_back(items_.at(from));
  items_ = std::move(sorted);
  index_.clear();
  for (size_t i = 0; i < items_.size(); ++i) index_.insert(hash_of(items_[i].name), i);
}

CustomProperty refreshed_property(Workbook& wb, const CustomProperty& linked) {
  auto cell = linked_cell(wb, linked.link_source);
  CustomProperty p = property_of_value(cell.first->value(cell.second.row, cell.second.column));
  p.name = linked.name;
  p.link_source = linked.link_source;
  return p;
}

void put_linked_value(Workbook& wb, const CustomProperty& p) {
  auto cell = linked_cell(wb, p.link_source);
  cell.first->set_value(cell.second.row, cell.second.column, property_cell_value(p));
}

CellValue property_cell_value(const CustomProperty& p) {
  switch (p.kind) {
  case CustomProperty::Kind::Text: return CellValue::string(p.text);
  case CustomProperty::Kind::Int: return p.is_unsigned ? CellValue::number(p.numeric()) : CellValue::integer(p.number);
  case CustomProperty::Kind::Double: return CellValue::number(p.real);
  case CustomProperty::Kind::Bool: return CellValue::boolean(p.number != 0);
  case CustomProperty::Kind::Time: {
    // The offset is the one in force at that instant, not now: 86400 at one hour ahead of UTC
    // gives 1970-01-02 01:00, serial 25570.0417.
    const int64_t ticks = (p.number + local_offset_seconds(p.number)) * kTicksPerSecond + kUnixEpochTicks;
    return CellValue::date_time(serial_from_ticks(ticks, DateSystem::D1900));
  }
  }
  return {};
}

}  // namespace engine
