// The limits a package is inflated under, met with small limits on a small package: each one
// refuses with its own message, naming the file and the part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/file_formats.h"
#include "engine/files.h"
#include "engine/xlsx/screen.h"
#include "engine_packages.h"

using namespace engine;

namespace {

using engine_test::MemorySink;

// The 200 rows of equal cells make sheet XML that repeats itself and compresses well, so a small
// ratio limit can be met. The last test also edits this XML by its literal text, so A2 has to stay
// a plain 1.
std::string small_package() {
  Workbook wb;
  for (int r = 0; r < 200; ++r) wb.sheet(0).set_value(r, 0, CellValue::number(1));
  MemorySink sink;
  save_workbook(wb, sink);
  return sink.bytes;
}

// Gives the message of the refusal, or "" when the package passes. An exception of another type is
// not caught here and fails the test.
std::string refusal(const std::string& content, const files::PackageLimits& limits) {
  try {
    std::vector<std::string> notes;
    files::screen_xlsx(content, "book.xlsx", notes, limits);
  } catch (const EngineError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::FileFormat);
    return e.what();
  }
  return "";
}

TEST(PackageLimits, EachLimitRefusesWithItsMessage) {
  const std::string content = small_package();
  // The default limits let the package through, so each refusal below comes from the one limit
  // that was lowered.
  EXPECT_EQ(refusal(content, {}), "");
  files::PackageLimits part;
  // 4096 bytes are less than one MB, which is why the message expected below speaks of a limit of
  // 0 MB.
  part.part_bytes = 4096;
  files::PackageLimits package;
  package.package_bytes = 12 << 10;
  files::PackageLimits ratio;
  ratio.ratio = 2;
  ratio.ratio_floor_bytes = 1024;
  struct Case {
    // A reference to one of the locals above, which have to outlive the table.
    const files::PackageLimits& limits;
    const char* starts;
    const char* holds;
  } cases[] = {
    {part, "Cannot open \"book.xlsx\": the part \"", "MB, over the limit of 0 MB a part may take"},
    {package, "Cannot open \"book.xlsx\": the package inflates to more than 0 MB", ""},
    {ratio, "Cannot open \"book.xlsx\": the part \"", "times its compressed size, over the limit of 2 (a zip bomb)"},
  };
  for (const Case& c : cases) {
    std::string message = refusal(content, c.limits);
    // rfind from position 0 matches only at the start. A package that was not refused gives "" and
    // fails here; an empty `holds` is found in any message, so the package case tests its start
    // alone.
    EXPECT_EQ(message.rfind(c.starts, 0), 0u) << message;
    EXPECT_NE(message.find(c.holds), std::string::npos) << message;
  }
}

TEST(PackageLimits, DamagedZipsAreRefusedBeforeAnyPartIsRead) {
  const std::string content = small_package();
  // A zip ends with its directory and a closing record of at least 22 bytes. Each of these cuts,
  // even the one of 10 bytes, damages that record.
  for (size_t keep : {size_t(30), content.size() / 2, content.size() - 10}) {
    std::string message = refusal(content.substr(0, keep), {});
    EXPECT_EQ(message.rfind("Cannot open \"book.xlsx\": the XLSX file is damaged (truncated or corrupted)", 0), 0u)
      << keep << ": " << message;
  }
}

TEST(PackageLimits, SpansAndAreasAreClampedWithAWarning) {
  // The array formula spans 1999 rows by 16384 columns, 32,751,616 cells, far over the 1048576 of
  // the warning.
  std::string content = engine_test::edit_part(small_package(), "xl/worksheets/sheet1.xml", [](std::string text) {
    text = engine_test::replace(text, "<sheetData>", "<cols><col min=\"3\" max=\"99999999999\" width=\"30\" customWidth=\"1\"/></cols><sheetData>");
    return engine_test::replace(text, "<c r=\"A2\"><v>1</v></c>", "<c r=\"A2\"><f t=\"array\" ref=\"A2:XFD2000\">1+1</f><v>2</v></c>");
  });
  std::vector<FileWarning> warnings;
  LoadOptions options;
  options.warnings = &warnings;
  auto wb = open_workbook_from_memory(content, options, "book.xlsx");
  Worksheet& ws = wb->sheet(0);
  // Column 3 of the file is index 2 here, the first of the span; index 1 lies just outside it and
  // keeps another width.
  EXPECT_EQ(ws.column_width(kMaxColumn), ws.column_width(2));
  EXPECT_NE(ws.column_width(2), ws.column_width(1));
  // The value stored beside the formula survives, 2 in place of the 1 saved first, while the
  // formula itself is dropped.
  EXPECT_EQ(ws.value(1, 0).as_double(), 2);
  EXPECT_EQ(ws.formula(1, 0), "");
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].kind, WarningKind::InvalidData);
  EXPECT_EQ(warnings[0].description, "xl/worksheets/sheet1.xml: a column span max=\"99999999999\" is clamped to the sheet's last column");
  EXPECT_EQ(warnings[1].description, "xl/worksheets/sheet1.xml: the array formula over A2:XFD2000 covers more than 1048576 cells; its cells keep their values");
}

}  // namespace
