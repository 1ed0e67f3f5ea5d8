// Formula text set on a cell (A1, and R1C1 when the first byte is odd), printed back and calculated.
// The text is also put under a formula (what comes before its first line break, else the text
// itself), where it must read and fail exactly as when put alone.
#include <cstdlib>

#include "engine/workbook.h"
#include "fuzz_targets.h"

namespace {

void fill(engine::Worksheet& ws) {
  ws.set_value(0, 0, engine::CellValue::number(2));
  ws.set_value(1, 0, engine::CellValue::string("x"));
}

// The formula's A1 and R1C1 text, or the error it was refused with.
std::string put(engine::Worksheet& ws, int32_t row, std::string_view text, engine::Syntax syntax) {
  try {
    ws.set_formula(row, 2, text, syntax);
  } catch (const engine::EngineError& e) {
    return std::string("error: ") + e.what();
  }
  return ws.formula(row, 2, engine::Syntax::A1) + " " + ws.formula(row, 2, engine::Syntax::R1C1);
}

}  // namespace

TABRIX_FUZZ_TARGET([](std::string_view in) {
  if (in.empty()) return;
  auto syntax = (in[0] & 1) ? engine::Syntax::R1C1 : engine::Syntax::A1;
  const std::string_view text = in.substr(1);
  {
    engine::Workbook under, alone;
    fill(under.sheet(0));
    fill(alone.sheet(0));
    const size_t cut = text.find('\n');
    (void)put(under.sheet(0), 2, cut == std::string_view::npos ? text : text.substr(0, cut), syntax);
    if (put(under.sheet(0), 3, text, syntax) != put(alone.sheet(0), 3, text, syntax)) std::abort();
  }
  engine::Workbook wb;
  engine::Worksheet& ws = wb.sheet(0);
  fill(ws);
  ws.set_formula(2, 2, text, syntax);
  (void)ws.formula(2, 2, engine::Syntax::A1);
  (void)ws.formula(2, 2, engine::Syntax::R1C1);
  wb.calculate();
  (void)ws.value(2, 2);
})
