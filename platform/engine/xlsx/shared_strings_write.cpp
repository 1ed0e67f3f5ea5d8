// The shared string table of a save: open addressing over texts the table refers to, under a hash
// keyed per table (SipHash-1-3 with a key from std::random_device), so that texts made to collide
// under one key are spread by another.
#include <cstring>
#include <deque>
#include <random>
#include <stdexcept>
#include <vector>

#include "engine/errors.h"
#include "engine/xlsx/write_context.h"

namespace engine::files::xlsx {

namespace {

inline uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipKey {
  uint64_t k0, k1;
};

// SipHash-1-3 of `data` under `key`, with one more bit of input (`tag`) folded into the length byte.
uint64_t siphash13(const SipKey& key, std::string_view data, uint64_t tag) {
  uint64_t v0 = 0x736f6d6570736575ULL ^ key.k0, v1 = 0x646f72616e646f6dULL ^ key.k1;
  uint64_t v2 = 0x6c7967656e657261ULL ^ key.k0, v3 = 0x7465646279746573ULL ^ key.k1;
  const auto round = [&] {
    v0 += v1;
    v1 = rotl(v1, 13) ^ v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16) ^ v2;
    v0 += v3;
    v3 = rotl(v3, 21) ^ v0;
    v2 += v1;
    v1 = rotl(v1, 17) ^ v2;
    v2 = rotl(v2, 32);
  };
  const auto absorb = [&](uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  };
  const size_t n = data.size();
  const char* p = data.data();
  size_t at = 0;
  for (; at + 8 <= n; at += 8) {
    uint64_t m;
    std::memcpy(&m, p + at, 8);
    absorb(m);
  }
  uint64_t last = (uint64_t(n) ^ (tag << 7)) << 56;
  for (size_t i = 0; at + i < n; ++i) last |= uint64_t(static_cast<unsigned char>(p[at + i])) << (8 * i);
  absorb(last);
  v2 ^= 0xff;
  for (int i = 0; i < 3; ++i) round();
  return v0 ^ v1 ^ v2 ^ v3;
}

SipKey random_key() {
  std::random_device rd;
  const auto word = [&] { return uint64_t(rd()) << 32 | uint64_t(rd()); };
  return {word(), word()};
}

// The part's limit on a text (and the one of a cell).
constexpr size_t kMaxStringIndex = UINT32_MAX - 1;

}  // namespace

struct SharedStringTable::Impl {
  SipKey key = random_key();
  std::vector<std::string_view> texts;  // by index
  std::vector<bool> rich;               // the text is the markup of rich text runs
  std::deque<std::string> owned;        // the runs' markup the table holds itself
  std::vector<uint32_t> slots;          // index + 1, 0 for none
  size_t uses = 0;

  size_t hash(std::string_view text, bool is_rich) const { return size_t(siphash13(key, text, is_rich ? 1 : 0)); }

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
    out.start("si");
    if (impl_->rich[i]) {
      out.raw(t);
    } else {
      write_text_element(out, "t", t, "a text of the shared strings");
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
