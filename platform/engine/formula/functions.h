// The function table of the formula module.
#pragma once

#include <string_view>

#include "engine/formula/evaluator.h"

namespace engine::formula {

struct FunctionDef {
  const char* name;
  int min_args;
  int max_args;       // -1: any number
  bool is_volatile;   // calculated anew at every calculation (TODAY, NOW)
  bool array_args;    // its arguments are evaluated as arrays (SUMPRODUCT)
  FunctionImpl impl;
  // Added to the file format after its first edition: files name it with the "_xlfn." prefix.
  bool prefixed = false;
};

// The entry of an upper-case function name; null for a function the engine does not know, which
// evaluates to "#NAME?".
const FunctionDef* find_function(std::string_view upper_name);

}  // namespace engine::formula
