// The function table of the formula module.
#pragma once

#include <string_view>

#include "engine/formula/evaluator.h"

namespace engine::formula {

struct FunctionDef {
  const char* name;
  int min_args;
  int max_args;      // -1: any number
  bool is_volatile;  // calculated anew at every calculation (TODAY, NOW)
  bool array_args;   // its arguments are evaluated as arrays (SUMPRODUCT)
  FunctionImpl impl;
  // Bit i: argument i takes one value (bit 31 stands for the arguments from 31 on). In array
  // context, an array or an area given there makes the function apply to each of its values.
  uint32_t scalar_args = 0;

  bool takes_scalar(size_t i) const { return (scalar_args >> (i < 31 ? i : 31)) & 1u; }

  // Added to the file format after its first edition: files name it with the "_xlfn." prefix.
  bool prefixed = false;
};

// Whether a value meets a criterion as COUNTIF and SUMIF read one: "=x", ">5", "<>", "a*b" (with
// wildcards), a number, a logical value or an error, or a text compared ignoring case. A number's
// equality (5, "5" or "=5") is met by the texts that read as it too.
bool meets_criterion(const Scalar& value, const Scalar& criterion, DateSystem system);

// Whether a formula's tree calls the function of an upper-case name.
bool calls_function(const Node& n, std::string_view upper_name);

// SUBTOTAL(function, ref, ...) (functions_subtotal.cpp).
Operand fn_subtotal(Call& c);

// The entry of an upper-case function name; null for a function the engine does not know, which
// evaluates to "#NAME?".
const FunctionDef* find_function(std::string_view upper_name);

}  // namespace engine::formula
