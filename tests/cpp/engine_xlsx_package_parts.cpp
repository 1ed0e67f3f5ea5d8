// The workbook-level parts of the XLSX writer: the shared string table, a part's relationships
// (their types and parts as the vocabulary names them), and a refused save that leaves nothing behind.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/files.h"
#include "engine/workbook.h"
#include "engine/xlsx/package_write.h"
#include "engine/xlsx/vocabulary.h"
#include "engine/xlsx/write_context.h"
#include "engine_packages.h"
#include "temp_tree.h"

using engine::files::xlsx::HeldParts;
using engine::files::xlsx::PackageWriter;
using engine::files::xlsx::PartRelationships;
using engine::files::xlsx::SharedStringTable;
using engine::files::xlsx::XmlWriter;

namespace {

template <typename Part>
std::string written(const Part& part) {
  std::string out;
  XmlWriter w([&](const char* d, size_t n) { out.append(d, n); });
  part.write(w);
  w.finish();
  return out.substr(out.find('\n') + 1);  // without the declaration
}

TEST(EngineXlsxPackageParts, SharedStringsHoldEachTextOnceByItsFirstUse) {
  SharedStringTable table;
  const std::string a = "apple", b = " lead", c = "cr\r", d = "apple";
  EXPECT_EQ(table.add(a), 0u);
  EXPECT_EQ(table.add(b), 1u);
  EXPECT_EQ(table.add(d), 0u);  // equal text, another string
  EXPECT_EQ(table.add_rich("<r><t>apple</t></r>"), 2u);
  EXPECT_EQ(table.add_rich("<r><t>apple</t></r>"), 2u);
  EXPECT_EQ(table.add(c), 3u);
  EXPECT_EQ(table.add("<r><t>apple</t></r>"), 4u);  // a plain text that looks like runs is no run
  EXPECT_EQ(table.uses(), 7u);
  EXPECT_EQ(table.unique(), 5u);
  EXPECT_EQ(written(table),
            "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"7\" uniqueCount=\"5\">"
            "<si><t>apple</t></si><si><t xml:space=\"preserve\"> lead</t></si><si><r><t>apple</t></r></si>"
            "<si><t>cr_x000D_</t></si><si><t>&lt;r&gt;&lt;t&gt;apple&lt;/t&gt;&lt;/r&gt;</t></si></sst>");
}

TEST(EngineXlsxPackageParts, ManyTextsKeepTheirIndexesAcrossGrowth) {
  SharedStringTable table;
  std::vector<std::string> texts;
  for (int i = 0; i < 5000; ++i) texts.push_back("t" + std::to_string(i));
  for (size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(table.add(texts[i]), i);
  for (size_t i = texts.size(); i-- > 0;) ASSERT_EQ(table.add(texts[i]), i);
  EXPECT_EQ(table.unique(), texts.size());
}

TEST(EngineXlsxPackageParts, RelationshipsKeepTargetsAsSetEscapedForXml) {
  PartRelationships rels;
  EXPECT_TRUE(rels.empty());
  EXPECT_EQ(rels.add("http://t/comments", "../comments1.xml"), "rId1");
  EXPECT_EQ(rels.add("http://t/hyperlink", "../x/a b.xlsx?q=1&r=\"2\"", true), "rId2");
  EXPECT_EQ(written(rels),
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"http://t/comments\" Target=\"../comments1.xml\"/>"
            "<Relationship Id=\"rId2\" Type=\"http://t/hyperlink\" Target=\"../x/a b.xlsx?q=1&amp;r=&quot;2&quot;\" "
            "TargetMode=\"External\"/></Relationships>");
  PartRelationships bad;
  bad.add("http://t/hyperlink", "a\x01z", true);
  XmlWriter w([](const char*, size_t) {});
  try {
    bad.write(w);
    FAIL() << "a target XML cannot hold was written";
  } catch (const engine::EngineError& e) {
    EXPECT_EQ(std::string(e.what()), "An external address holds the character U+0001, which a file cannot hold");
  }
}

TEST(EngineXlsxPackageParts, ARelationshipTypeIsToldByItsWholeUri) {
  using engine::files::xlsx::rel_type;
  using engine::files::xlsx::rel_type_of;
  using engine::files::xlsx::RelType;
  for (RelType t : {RelType::OfficeDocument, RelType::Worksheet, RelType::Comments, RelType::ThreadedComment,
                    RelType::CoreProperties, RelType::Ribbon, RelType::LaterRibbon, RelType::TaskPanes})
    EXPECT_EQ(rel_type_of(rel_type(t)), t) << rel_type(t);
  const std::string core = "metadata/core-properties";
  EXPECT_EQ(rel_type(RelType::CoreProperties), "http://schemas.openxmlformats.org/package/2006/relationships/" + core);
  // Another type that ends as one of the format's names none of them.
  for (const std::string& uri : std::vector<std::string>{
         "http://example.com/relationships/worksheet", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/Worksheet",
         "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet/", "worksheet", "",
         "http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + core + "s"})
    EXPECT_EQ(rel_type_of(uri), RelType::Other) << uri;
  // The core properties of the Strict form (as the screen names it) and misspelt.
  for (const std::string family : {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/",
                                   "http://schemas.openxmlformats.org/officedocument/2006/relationships/"})
    EXPECT_EQ(rel_type_of(family + core), RelType::CoreProperties) << family;
}

TEST(EngineXlsxPackageParts, APartsRelationshipsPartNamesItBack) {
  using engine::files::xlsx::rels_part_of;
  using engine::files::xlsx::rels_source;
  for (const auto& [part, rels] : {std::pair<std::string, std::string>{"xl/workbook.xml", "xl/_rels/workbook.xml.rels"},
                                   {"", "_rels/.rels"},
                                   {"a.xml", "_rels/a.xml.rels"},
                                   {"xl/worksheets/sheet1.xml", "xl/worksheets/_rels/sheet1.xml.rels"}}) {
    EXPECT_EQ(rels_part_of(part), rels);
    EXPECT_EQ(rels_source(rels), part) << rels;
  }
  for (const char* none : {"xl/workbook.xml", "xl/x.rels", "rels/.rels", ".rels", "xl_rels/a.rels"})
    EXPECT_EQ(rels_source(none), std::nullopt) << none;
}

TEST(EngineXlsxPackageParts, ASaveOfWhatAFileCannotHoldIsRefusedNamingTheItem) {
  struct Case {
    std::function<void(engine::Workbook&)> set;
    std::string error;
  } cases[] = {
    {[](engine::Workbook& wb) { wb.properties().title = "a\x02"; },
     "the document property \"Title\" holds the character U+0002, which a file cannot hold"},
    {[](engine::Workbook& wb) { wb.calc_settings().calc_id = "12a"; }, "the calculation id \"12a\" is not a number"},
    {[](engine::Workbook& wb) {
       engine::Style s = wb.create_style();
       s.font.name = std::string(32, 'f');  // a name no setter takes
       wb.sheet(0).set_style(0, 0, s);
     },
     "the font name of a style is 32 units long; a file holds at most 31"},
  };
  for (const Case& c : cases) {
    engine::Workbook wb;
    c.set(wb);
    struct Sink : engine::ByteSink {
      std::string bytes;
      void write(const char* d, size_t n) override { bytes.append(d, n); }
    } sink;
    try {
      engine::save_workbook(wb, sink);
      ADD_FAILURE() << c.error << ": saved";
    } catch (const engine::EngineError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot save the stream: " + c.error);
      EXPECT_EQ(e.kind(), engine::ErrorKind::IO);
    }
    EXPECT_EQ(sink.bytes, "");
  }
}

// A save refused partway, in a child process: the old file stays, nothing else is left beside it,
// and flushing every stream and saving again afterwards are sound.
TEST(EngineXlsxPackageParts, ARefusedSaveLeavesTheOldFileAndASoundProcess) {
  TempTree tmp;
  const std::string target = tmp.root() + "/keep.xlsx";
  std::ofstream(target, std::ios::binary) << "the old file";
  EXPECT_EXIT(
    {
      engine::Workbook wb;
      for (int32_t r = 0; r < 5000; ++r) wb.sheet(0).set_value(r, 0, engine::CellValue::string("row " + std::to_string(r)));
      engine::Worksheet& second = wb.add_sheet();
      engine::Comment& note = second.comment(second.add_comment(2, 2, "a note", "Ann"));
      note.author = std::string("A\x01");  // met once the first sheet's part is written
      bool refused = false;
      try {
        engine::save_workbook(wb, target);
      } catch (const engine::EngineError&) {
        refused = true;
      }
      std::fflush(nullptr);
      note.author = "Ann";
      engine::save_workbook(wb, tmp.root() + "/new.xlsx");
      const bool sound = refused && engine_test::slurp(target) == "the old file" &&
                         engine::open_workbook(tmp.root() + "/new.xlsx")->sheet(1).comments().size() == 1;
      std::_Exit(sound ? 0 : 1);
    },
    ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(engine_test::slurp(target), "the old file");
}

// Parts past what the package holds in memory wait in a temporary file: the package is whole.
TEST(EngineXlsxPackageParts, APackageLargerThanMemoryHoldsIsWhole) {
  engine::Workbook wb;
  engine::Worksheet& ws = wb.sheet(0);
  const int32_t rows = 800000;
  for (int32_t r = 0; r < rows; ++r) {
    ws.set_value(r, 0, engine::CellValue::number(r * 1.5));
    ws.set_value(r, 1, engine::CellValue::number(r + 0.25));
  }
  struct Sink : engine::ByteSink {
    std::string bytes;
    void write(const char* d, size_t n) override { bytes.append(d, n); }
  } sink;
  engine::save_workbook(wb, sink);
  auto back = engine::open_workbook_from_memory(sink.bytes);
  engine::Worksheet& got = back->sheet(0);
  EXPECT_EQ(got.cell_count(), size_t(rows) * 2);
  for (int32_t r : {0, 1, rows / 2, rows - 1}) {
    EXPECT_EQ(got.value(r, 0).as_double(), r * 1.5);
    EXPECT_EQ(got.value(r, 1).as_double(), r + 0.25);
  }
}

// A package of held parts is made without libzip: libzip reads it whole, every header agreeing
// with the directory, [Content_Types].xml first, each part deflated as written (one written in many
// pieces, one that does not compress, so that the package is written in several pieces, an empty
// one, one whose name is past ASCII).
TEST(EngineXlsxPackageParts, APackageOfHeldPartsReadsWhole) {
  TempTree tree;
  const std::string path = tree.root() + "/held.xlsx";
  const std::string large = std::string(300000, 'x') + "<y/>";
  std::string noise(600000, '\0');
  uint32_t seed = 1;
  for (char& c : noise) c = char((seed = seed * 1103515245u + 12345u) >> 24);
  const std::vector<std::pair<std::string, std::string>> parts = {
    {"xl/large.xml", large}, {"xl/noise.bin", noise}, {"xl/empty.xml", ""}, {"xl/m\u00e9dia.xml", "<m\u00e9/>"}};
  {
    std::ofstream(path) << std::string(200000, 'z');  // what the file held before, longer than the package
    PackageWriter package(path, "held.xlsx", 9);
    package.add(parts[0].first, "application/xml", [&](XmlWriter& w) {
      for (size_t at = 0; at < large.size(); at += 1000) w.raw(large.substr(at, 1000));
    });
    for (size_t i = 1; i < parts.size(); ++i) package.add(parts[i].first, "", [&](XmlWriter& w) { w.raw(parts[i].second); });
    package.close();
  }
  int error = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  ASSERT_NE(za, nullptr) << error;
  ASSERT_EQ(zip_get_num_entries(za, 0), 5);
  EXPECT_STREQ(zip_get_name(za, 0, 0), "[Content_Types].xml");
  EXPECT_NE(engine_test::read_entry(za, 0).find("<Override PartName=\"/xl/large.xml\""), std::string::npos);
  for (size_t i = 0; i < parts.size(); ++i) {
    EXPECT_STREQ(zip_get_name(za, i + 1, 0), parts[i].first.c_str());
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(za, i + 1, 0, &st), 0);
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
    EXPECT_EQ(engine_test::read_entry(za, i + 1), parts[i].second) << parts[i].first;
  }
  zip_stat_t st;
  ASSERT_EQ(zip_stat_index(za, 1, 0, &st), 0);
  EXPECT_LT(st.comp_size, 2000u);
  zip_discard(za);
}

// The highest descriptor the process has open.
int highest_open_descriptor() {
  int highest = 2;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (dirent* e = ::readdir(d)) highest = std::max(highest, std::atoi(e->d_name));
    ::closedir(d);
  }
  return highest;
}

// Spilled parts share one temporary file: a package of far more of them than the process may open
// files is made, each part as written. The first part is held in pieces, the second spills
// halfway, then small parts are held until the budget is passed and spill after it.
TEST(EngineXlsxPackageParts, SpilledPartsShareOneTemporaryFile) {
  TempTree tree;
  const std::string path = tree.root() + "/many.xlsx";
  auto text_of = [](int i) { return "<p>" + std::string(i < 2 ? 200000 : 1000 + i, char('a' + i % 26)) + "</p>"; };
  const int parts = 400;
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  {
    struct Restore {
      rlimit limit;
      ~Restore() { ::setrlimit(RLIMIT_NOFILE, &limit); }
    } restore{before};
    rlimit low = before;
    low.rlim_cur = rlim_t(highest_open_descriptor() + 32);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    PackageWriter package(path, "many.xlsx", 1, tree.root(), HeldParts{300000, 64});
    for (int i = 0; i < parts; ++i)
      package.add("xl/p" + std::to_string(i) + ".xml", "", [&](XmlWriter& w) { w.raw(text_of(i)); });
    package.close();
  }
  int error = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &error);
  ASSERT_NE(za, nullptr) << error;
  for (int i = 0; i < parts; ++i) {
    const std::string name = "xl/p" + std::to_string(i) + ".xml";
    const zip_int64_t index = zip_name_locate(za, name.c_str(), 0);
    ASSERT_GE(index, 0) << name;
    ASSERT_EQ(engine_test::read_entry(za, zip_uint64_t(index)), text_of(i)) << name;
  }
  zip_discard(za);
}

}  // namespace
