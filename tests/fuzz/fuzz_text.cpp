// CSV and tab-separated text read into a workbook; the first byte picks the format and options.
#include "fuzz_open.h"
#include "fuzz_targets.h"

TABRIX_FUZZ_TARGET([](std::string_view in) {
  if (in.empty()) return;
  // The bits are read independently: 0x2B (binary 00101011) gives Tsv, formulas on, conversion on
  // since bit 2 is clear, the separator ";" from bits 3 and 4, and Utf8 from bits 5 and 6. Bit 7
  // has no effect.
  unsigned pick = uint8_t(in[0]);
  engine::LoadOptions options;
  options.format = (pick & 1) ? engine::FileFormat::Tsv : engine::FileFormat::Csv;
  options.text.formulas = (pick & 2) != 0;
  options.text.convert_values = (pick & 4) == 0;
  static const char* const separators[] = {"", ";", "|", "ab"};
  options.text.separator = separators[(pick >> 3) & 3];
  static const engine::TextEncoding encodings[] = {engine::TextEncoding::Auto, engine::TextEncoding::Utf8,
                                                   engine::TextEncoding::Utf16LE, engine::TextEncoding::Latin1};
  options.text.encoding = encodings[(pick >> 5) & 3];
  fuzz::open_and_calculate(in.substr(1), options, "fuzz.csv");
})
