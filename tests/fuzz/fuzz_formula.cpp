// Formula text set on a cell (A1, and R1C1 when the first byte is odd), printed back and calculated.
#include "fuzz_targets.h"
#include "engine/workbook.h"

TABRIX_FUZZ_TARGET([](std::string_view in) {
  if (in.empty()) return;
  engine::Workbook wb;
  engine::Worksheet& ws = wb.sheet(0);
  ws.set_value(0, 0, engine::CellValue::number(2));
  ws.set_value(1, 0, engine::CellValue::string("x"));
  auto syntax = (in[0] & 1) ? engine::Syntax::R1C1 : engine::Syntax::A1;
  ws.set_formula(2, 2, in.substr(1), syntax);
  (void)ws.formula(2, 2, engine::Syntax::A1);
  (void)ws.formula(2, 2, engine::Syntax::R1C1);
  wb.calculate();
  (void)ws.value(2, 2);
})
