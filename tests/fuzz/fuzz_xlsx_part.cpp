// One part of a small XLSX package replaced by the input (its first byte picks the part), the
// package read into a workbook: the parsers of each part reached without a zip to get through.
#include <string>

#include "fuzz_targets.h"
#include "fuzz_open.h"
#include "engine/files_internal.h"

namespace {

// The parts an input may stand for, in the order its first byte picks them.
const char* const kParts[] = {
    "[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
    "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml",
};
constexpr size_t kPartCount = sizeof kParts / sizeof kParts[0];

class Keep : public engine::ByteSink {
 public:
  void write(const char* data, size_t size) override { bytes.append(data, size); }
  std::string bytes;
};

// A package holding every part above: text, a number format, a formula, a merge, a name.
const std::string& base_package() {
  static const std::string bytes = [] {
    engine::Workbook wb;
    engine::Worksheet& ws = wb.sheet(0);
    ws.set_value(0, 0, engine::CellValue::string("text"));
    ws.set_value(0, 1, engine::CellValue::number(1.5));
    ws.set_number_format(0, 1, "0.00%");
    ws.set_formula(0, 2, "=A1&B1");
    ws.merge(engine::Area{1, 0, 2, 1});
    wb.add_name("n", "=Sheet1!$A$1");
    Keep sink;
    engine::save_workbook(wb, sink);
    return sink.bytes;
  }();
  return bytes;
}

}  // namespace

TABRIX_FUZZ_TARGET([](std::string_view in) {
  if (in.empty()) return;
  std::string content = engine::files::replace_parts(
      base_package(), {{kParts[uint8_t(in[0]) % kPartCount], std::string(in.substr(1))}});
  fuzz::open_xlsx(content);
})
