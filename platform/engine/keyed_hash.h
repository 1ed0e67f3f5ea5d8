// A hash of texts under a key chosen at random once per process (SipHash-1-3), for hash tables
// whose keys come from outside: without the key, nobody can choose texts that share a hash. And
// positions in a list found by such hashes of their keys.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

namespace engine {

class KeyedHash {
 public:
  uint64_t operator()(std::string_view text) const {
    const Key& k = key();
    uint64_t v0 = 0x736f6d6570736575ull ^ k.k0, v1 = 0x646f72616e646f6dull ^ k.k1;
    uint64_t v2 = 0x6c7967656e657261ull ^ k.k0, v3 = 0x7465646279746573ull ^ k.k1;
    auto round = [&]() __attribute__((always_inline)) {
      v0 += v1, v1 = rotl(v1, 13), v1 ^= v0, v0 = rotl(v0, 32);
      v2 += v3, v3 = rotl(v3, 16), v3 ^= v2;
      v0 += v3, v3 = rotl(v3, 21), v3 ^= v0;
      v2 += v1, v1 = rotl(v1, 17), v1 ^= v2, v2 = rotl(v2, 32);
    };
    const char* p = text.data();
    const size_t whole = text.size() / 8 * 8;
    for (size_t i = 0; i < whole; i += 8) {
      uint64_t m;
      std::memcpy(&m, p + i, 8);  // little-endian words
      v3 ^= m, round(), v0 ^= m;
    }
    uint64_t last = uint64_t(text.size()) << 56;
    for (size_t i = whole; i < text.size(); ++i) last |= uint64_t(uint8_t(p[i])) << (8 * (i - whole));
    v3 ^= last, round(), v0 ^= last;
    v2 ^= 0xff, round(), round(), round();
    return v0 ^ v1 ^ v2 ^ v3;
  }

 private:
  struct Key {
    uint64_t k0, k1;
  };
  static const Key& key() {
    static const Key k = [] {
      std::random_device random;
      auto word = [&] { return uint64_t(random()) << 32 | uint64_t(random()); };
      return Key{word(), word()};
    }();
    return k;
  }
  static uint64_t rotl(uint64_t x, int b) { return x << b | x >> (64 - b); }
};

// Positions in a list by the hash of the key of the item there: an open-addressed table (linear
// probing, at most half full) of hashes and positions. find asks the caller whether the item at a
// position of the same hash has the key looked for.
class HashedPositions {
 public:
  template <class Matches>
  long find(uint64_t hash, Matches matches) const {
    if (slots_.empty()) return -1;
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.position == kEmpty) return -1;
      if (s.hash == hash && matches(s.position)) return long(s.position);
    }
  }
  void insert(uint64_t hash, size_t position) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    place({hash, position});
    ++count_;
  }
  // Takes out a position put in under its hash.
  void erase(uint64_t hash, size_t position) {
    size_t i = hash & mask_;
    while (slots_[i].hash != hash || slots_[i].position != position) i = (i + 1) & mask_;
    // The entries after the hole that probing would no longer reach move into it.
    for (size_t j = (i + 1) & mask_; slots_[j].position != kEmpty; j = (j + 1) & mask_)
      if (((j - slots_[j].hash) & mask_) >= ((j - i) & mask_)) slots_[i] = slots_[j], i = j;
    slots_[i].position = kEmpty;
    --count_;
  }
  // The item at `position` left the list: the ones after it come one place nearer.
  void close_up(size_t position) {
    for (Slot& s : slots_)
      if (s.position != kEmpty && s.position > position) --s.position;
  }
  void clear() {
    slots_.clear();
    mask_ = count_ = 0;
  }

 private:
  static constexpr size_t kEmpty = SIZE_MAX;
  struct Slot {
    uint64_t hash = 0;
    size_t position = kEmpty;
  };
  void grow() {
    std::vector<Slot> old(std::max<size_t>(16, slots_.size() * 2));
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (const Slot& s : old)
      if (s.position != kEmpty) place(s);
  }
  void place(Slot s) {
    size_t i = s.hash & mask_;
    while (slots_[i].position != kEmpty) i = (i + 1) & mask_;
    slots_[i] = s;
  }
  std::vector<Slot> slots_;
  size_t mask_ = 0, count_ = 0;
};

}  // namespace engine
