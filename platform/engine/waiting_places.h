// The places of the cells a sheet's store keeps waiting beside its blocks (waiting_cells.h): which
// cells wait, exactly, so that a look for a cell that does not wait costs one read of a word and
// the cells waiting are hashed only when a look needs one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/address.h"
#include "engine/keyed_hash.h"

namespace engine {

// The places of the cells waiting, exactly: a bit a row in words of 64 rows of a column. The
// words of the first few columns that have cells waiting lie side by side, by their rows (at
// most 16,384 words a column: 128 KB), so that a look is one read of a small table and no hash;
// the words of other columns are in an open-addressed table (linear probing, at most half full)
// by a keyed hash of the column and the word's first row. Cells of neighbouring rows share a
// word, so the table of a column filled in any order stays small beside its cells.
class WaitingPlaces {
 public:
  // A column whose words lie side by side: they hold a bit for each of its cells, in its blocks
  // or waiting, so that a cell written where none is waits after one look at its word.
  struct Dense {
    int32_t column;
    // Where no cell is before this row, a cell made waits (the first row of the column's last
    // block, when it was last seen: a later one only makes fewer cells wait).
    int32_t tail = 0;
    int32_t top = INT32_MAX, bottom = -1;  // the rows of the cells waiting lie between
    std::vector<uint64_t> words;           // by the row / 64, up to the last word with a bit

    // Rows [from, to) set, in words that reach them.
    void set_rows(int32_t from, int32_t to) {
      each_word_of(from, to, [&](size_t w, uint64_t mask) { words[w] |= mask; });
    }
    // Whether rows [from, to) are all set.
    bool rows_set(int32_t from, int32_t to) const {
      bool all = true;
      each_word_of(from, to, [&](size_t w, uint64_t mask) { all = all && w < words.size() && (words[w] & mask) == mask; });
      return all;
    }

   private:
    // fn(word, mask) for the words of rows [from, to), the mask their bits of those rows.
    template <typename Fn>
    static void each_word_of(int32_t from, int32_t to, Fn&& fn) {
      for (int32_t r = from; r < to;) {
        const int bit = r % 64, n = std::min(64 - bit, to - r);
        fn(size_t(r) / 64, n == 64 ? ~uint64_t(0) : ((uint64_t(1) << n) - 1) << bit);
        r += n;
      }
    }
  };
  std::vector<Dense>& dense_columns() { return dense_; }
  Dense* dense(int32_t column) { return const_cast<Dense*>(dense_of(column)); }

  // Whether a cell may be at p: for a column whose words lie side by side, whether one is there,
  // in the blocks or waiting; for others, whether one waits there.
  bool contains(CellPos p) const {
    const uint32_t word = uint32_t(p.row) / 64;
    if (const Dense* d = word < kDenseWords ? dense_of(p.column) : nullptr)
      return word < d->words.size() && (d->words[word] >> (uint32_t(p.row) % 64) & 1);
    if (slots_.empty()) return false;
    const Slot* s = find(key_of(p));
    return s && (s->bits >> (uint32_t(p.row) % 64) & 1);
  }
  // A cell waits at p: the words of a column that lie side by side from now are returned, to be
  // given the rows of its blocks.
  Dense* add(CellPos p) {
    const uint32_t word = uint32_t(p.row) / 64;
    bool made = false;
    if (Dense* d = word < kDenseWords ? dense_for(p.column, made) : nullptr) {
      if (word >= d->words.size()) d->words.resize(size_t(word) + 1);
      d->words[word] |= uint64_t(1) << (uint32_t(p.row) % 64);
      d->top = std::min(d->top, p.row);
      d->bottom = std::max(d->bottom, p.row);
      return made ? d : nullptr;
    }
    if ((count_ + 1) * 2 > slots_.size()) grow();
    const uint64_t key = key_of(p);
    size_t i = hash(key) & mask_;
    while (slots_[i].key != key && slots_[i].key != kEmpty) i = (i + 1) & mask_;
    if (slots_[i].key == kEmpty) {
      slots_[i].key = key;
      ++count_;
    }
    slots_[i].bits |= uint64_t(1) << (uint32_t(p.row) % 64);
    return nullptr;
  }
  // A cell came into or left the blocks at p: the words of its column, where they lie side by
  // side, follow.
  void mark(CellPos p, bool present) {
    Dense* d = dense(p.column);
    if (!d) return;
    const size_t word = uint32_t(p.row) / 64;
    const uint64_t bit = uint64_t(1) << (uint32_t(p.row) % 64);
    if (present) {
      if (word >= d->words.size()) d->words.resize(word + 1);
      d->words[word] |= bit;
    } else if (word < d->words.size()) {
      d->words[word] &= ~bit;
    }
  }
  // The word of p's place, where its column's words lie side by side, asked for ahead of a look.
  void prefetch(CellPos p) const {
    const Dense* d = dense_of(p.column);
    if (const size_t word = uint32_t(p.row) / 64; d && word < d->words.size()) __builtin_prefetch(&d->words[word]);
  }
  // Whether a cell made at p waits at once: its column's words lie side by side, no cell is
  // there, and the row comes before the column's last block.
  bool waits_at_once(CellPos p) const {
    const Dense* d = dense_of(p.column);
    if (!d || p.row >= d->tail) return false;
    const size_t word = uint32_t(p.row) / 64;
    return word >= d->words.size() || !(d->words[word] >> (uint32_t(p.row) % 64) & 1);
  }
  // A word left without bits stays: the table is cleared whole when the cells settle.
  void remove(CellPos p) {
    const uint64_t bit = ~(uint64_t(1) << (uint32_t(p.row) % 64));
    const uint32_t word = uint32_t(p.row) / 64;
    if (const Dense* d = word < kDenseWords ? dense_of(p.column) : nullptr) {
      if (word < d->words.size()) const_cast<Dense*>(d)->words[word] &= bit;
      return;
    }
    if (Slot* s = slots_.empty() ? nullptr : const_cast<Slot*>(find(key_of(p)))) s->bits &= bit;
  }
  void clear() {
    dense_.clear();
    last_dense_ = 0;
    slots_.clear();
    mask_ = count_ = 0;
  }

 private:
  static constexpr uint64_t kEmpty = ~uint64_t(0);
  static constexpr size_t kDenseColumns = 16;
  static constexpr uint32_t kDenseWords = 16384;  // the rows of a sheet; a row past them is hashed
  struct Slot {
    uint64_t key = kEmpty;
    uint64_t bits = 0;
  };
  const Dense* dense_of(int32_t column) const {
    if (last_dense_ < dense_.size() && dense_[last_dense_].column == column) return &dense_[last_dense_];
    for (size_t i = 0; i < dense_.size(); ++i)
      if (dense_[i].column == column) {
        last_dense_ = i;
        return &dense_[i];
      }
    return nullptr;
  }
  // A column's words lie side by side if they do already, or while fewer columns have theirs so.
  Dense* dense_for(int32_t column, bool& made) {
    if (const Dense* d = dense_of(column)) return const_cast<Dense*>(d);
    if (dense_.size() == kDenseColumns) return nullptr;
    dense_.push_back({column, 0, INT32_MAX, -1, {}});
    last_dense_ = dense_.size() - 1;
    made = true;
    return &dense_.back();
  }
  static uint64_t key_of(CellPos p) { return uint64_t(uint32_t(p.column)) << 32 | uint32_t(p.row) / 64; }
  static uint64_t keyed(uint64_t key) {
    char text[8];
    std::memcpy(text, &key, 8);
    return KeyedHash()(std::string_view(text, sizeof text));
  }
  // A cell is looked for and then added: the word's hash is kept between the two.
  uint64_t hash(uint64_t key) const {
    if (key != memo_key_) memo_key_ = key, memo_hash_ = keyed(key);
    return memo_hash_;
  }
  const Slot* find(uint64_t key) const {
    for (size_t i = hash(key) & mask_;; i = (i + 1) & mask_) {
      if (slots_[i].key == key) return &slots_[i];
      if (slots_[i].key == kEmpty) return nullptr;
    }
  }
  void grow() {
    std::vector<Slot> old(std::max<size_t>(64, slots_.size() * 2));
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.key == kEmpty) continue;
      size_t i = keyed(s.key) & mask_;
      while (slots_[i].key != kEmpty) i = (i + 1) & mask_;
      slots_[i] = s;
    }
  }
  std::vector<Dense> dense_;
  mutable size_t last_dense_ = 0;
  std::vector<Slot> slots_;
  size_t mask_ = 0, count_ = 0;
  mutable uint64_t memo_key_ = kEmpty, memo_hash_ = 0;
};

}  // namespace engine
