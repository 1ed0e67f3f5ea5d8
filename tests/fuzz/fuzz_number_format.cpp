// A number format code applied to a few values (as TEXT and as a cell show them), and text read as a
// number.
#include "engine/number_format.h"
#include "fuzz_targets.h"

TABRIX_FUZZ_TARGET([](std::string_view in) {
  std::string out;
  for (double v : {0.0, -1234.5678, 45000.25, 1e300, -1e-300}) {
    engine::format_number(v, in, engine::DateSystem::D1900, out);
    engine::format_number(v, in, engine::DateSystem::D1900, out, true);  // as a cell shows it
  }
  (void)engine::format_text("text", in);
  (void)engine::is_date_format(in);
  double d;
  (void)engine::parse_number_text(in, engine::DateSystem::D1900, d);
})
