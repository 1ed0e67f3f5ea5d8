// Bytes kept one after another in blocks that stay where they are: what is kept is never copied as
// more comes (as a growing string copies itself), and all of it goes at once.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

class ByteBlocks {
 public:
  // A copy of `s`, where it stays until clear().
  std::string_view keep(std::string_view s) {
    if (s.empty()) return {};
    if (free_ < s.size()) {
      const size_t size = std::max(kBlock, s.size());
      blocks_.emplace_back(new char[size]);
      at_ = blocks_.back().get();
      free_ = size;
    }
    char* kept = at_;
    std::memcpy(kept, s.data(), s.size());
    at_ += s.size();
    free_ -= s.size();
    return {kept, s.size()};
  }
  void clear() {
    blocks_.clear();
    at_ = nullptr;
    free_ = 0;
  }

 private:
  static constexpr size_t kBlock = size_t(1) << 20;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* at_ = nullptr;
  size_t free_ = 0;
};

}  // namespace engine
