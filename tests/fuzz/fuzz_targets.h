// What every fuzz target shares: engine errors are the expected way out of hostile input, anything
// else (a crash, a sanitizer report, another exception) is a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/errors.h"

namespace fuzz {

template <class F>
int run_input(const uint8_t* data, size_t size, F&& body) {
  try {
    body(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const engine::EngineError&) {
  }
  return 0;
}

}  // namespace fuzz

#define TABRIX_FUZZ_TARGET(...)                                             \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
    return fuzz::run_input(data, size, __VA_ARGS__);                        \
  }
