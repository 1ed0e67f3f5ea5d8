// The shared string table of a save: open addressing over texts the table refers to, under the
// engine's keyed hash (keyed_hash.h), so that nobody can choose texts that share a slot.
#include <cstring>
#include <deque>
#include <stdexcept>
#include <vector>

#include "engine/errors.h"
#include "engine/keyed_hash.h"
#include "engine/xlsx/part_bindings.h"
#include "engine/xlsx/write_context.h"

namespace engine::files::xlsx {

namespace {

// The part's limit on a text (and the one of a cell).
constexpr size_t kMaxStringIndex = UINT32_MAX - 1;

}  // namespace

struct SharedStringTable::Impl {
  KeyedHash hasher;
  std::vector<std::string_view> texts;  // by index
  std::vector<bool> rich;               // the text is the markup of rich text runs
  std::deque<std::string> owned;        // the runs' markup the table holds itself
  std::vector<uint32_t> slots;          // index + 1, 0 for none
  size_t uses = 0;

  // Rich markup and a plain text of the same bytes are other strings.
  size_t hash(std::string_view text, bool is_rich) const {
    return size_t(hasher(text) ^ (is_rich ? 0x9E3779B97F4A7C15ull : 0));
  }

  void grow() {
    std::vector<uint32_t> next(std::max<size_t>(1024, slots.size() * 2), 0);
    const size_t mask = next.size() - 1;
    for (uint32_t i = 0; i < texts.size(); ++i) {
      size_t at = hash(texts[i], rich[i]) & mask;
      while (next[at] != 0) at = (at + 1) & mask;
      next[at] = i + 1;
    }
    slots.swap(next);
  }

  // The index of the text, and whether it is new (then the caller keeps it where the table refers).
  uint32_t find_or_add(std::string_view text, bool is_rich, bool& added) {
    ++uses;
    if ((texts.size() + 1) * 2 > slots.size()) {
      if (texts.size() >= kMaxStringIndex) throw_argument("The workbook holds more distinct texts than a file can hold");
      grow();
    }
    const size_t mask = slots.size() - 1;
    for (size_t at = hash(text, is_rich) & mask;; at = (at + 1) & mask) {
      uint32_t& slot = slots[at];
      if (slot == 0) {
        texts.push_back(text);
        rich.push_back(is_rich);
        slot = uint32_t(texts.size());
        added = true;
        return slot - 1;
      }
      if (rich[slot - 1] == is_rich && texts[slot - 1] == text) {
        added = false;
        return slot - 1;
      }
    }
  }
};

SharedStringTable::SharedStringTable() : impl_(new Impl) {}
SharedStringTable::~SharedStringTable() { delete impl_; }

uint32_t SharedStringTable::add(std::string_view text) {
  bool added;
  return impl_->find_or_add(text, false, added);
}

uint32_t SharedStringTable::add_rich(std::string runs) {
  bool added;
  const uint32_t at = impl_->find_or_add(runs, true, added);
  if (added) impl_->texts[at] = impl_->owned.emplace_back(std::move(runs));
  return at;
}

size_t SharedStringTable::uses() const { return impl_->uses; }
size_t SharedStringTable::unique() const { return impl_->texts.size(); }

void SharedStringTable::write(XmlWriter& out) const {
  out.declaration();
  out.start("sst").attr("xmlns", kSpreadsheetNs).attr("count", impl_->uses).attr("uniqueCount", impl_->texts.size());
  for (size_t i = 0; i < impl_->texts.size(); ++i) {
    const std::string_view t = impl_->texts[i];
    out.start(string_names::kString);
    if (impl_->rich[i]) {
      out.raw(t);
    } else {
      write_text_element(out, string_names::kText, t, "a text of the shared strings");
    }
    out.end();
  }
  out.end();
}

void write_text_element(XmlWriter& out, std::string_view name, std::string_view text, std::string_view item) {
  out.start(name);
  // A CR is written as an escape, so it is no blank of the element.
  const auto blank = [](char c) { return c != '\r' && is_xml_space(c); };
  if (!text.empty() && (blank(text.front()) || blank(text.back()))) out.attr("xml:space", "preserve");
  out.text(text, Text::Escaped, item).end();
}

}  // namespace engine::files::xlsx
