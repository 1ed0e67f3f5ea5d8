// The XLSX writer's XML emitter: the one escape, element nesting and streaming to the sink.
#include <gtest/gtest.h>

#include <string>

#include "engine/errors.h"
#include "engine/xlsx/xml_writer.h"

using engine::files::xlsx::Text;
using engine::files::xlsx::XmlWriter;

namespace {

std::string written(const std::function<void(XmlWriter&)>& fn, size_t chunk = 1 << 16) {
  std::string out;
  XmlWriter w([&](const char* d, size_t n) { out.append(d, n); }, chunk);
  fn(w);
  w.finish();
  return out;
}

TEST(EngineXmlWriter, NestsElementsAndEndsEmptyOnesShort) {
  EXPECT_EQ(written([](XmlWriter& w) {
              w.start("a").attr("n", "1").start("b").end().start("c").text("x", Text::Refused).end();
            }),
            "<a n=\"1\"><b/><c>x</c></a>");
  EXPECT_EQ(written([](XmlWriter& w) { w.start("r").int_attr("i", -42).double_attr("d", 0.1).int_val("v", 7); }),
            "<r i=\"-42\" d=\"0.1\"><v val=\"7\"/></r>");
}

TEST(EngineXmlWriter, EscapesAsEachPlaceReadsIt) {
  struct Case {
    std::string in, text, escaped, attr, xattr;
  } cases[] = {
    {"a&b<c>\"'", "a&amp;b&lt;c&gt;\"'", "a&amp;b&lt;c&gt;\"'", "a&amp;b&lt;c&gt;&quot;'", "a&amp;b&lt;c&gt;&quot;'"},
    {"t\tl\nc\r", "t\tl\nc&#13;", "t\tl\nc_x000D_", "t&#9;l&#10;c&#13;", "t&#9;l&#10;c&#13;"},
    {"_x0041\r", "_x0041&#13;", "_x005F_x0041_x000D_", "_x0041&#13;", "_x0041&#13;"},
    {"]]>", "]]&gt;", "]]&gt;", "]]&gt;", "]]&gt;"},
    {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    {"_x0041_", "_x0041_", "_x005F_x0041_", "_x0041_", "_x005F_x0041_"},
    {"Q_x0041__x005f_", "Q_x0041__x005f_", "Q_x005F_x0041__x005F_x005f_", "Q_x0041__x005f_", "Q_x005F_x0041__x005F_x005f_"},
    {"_x0041\x01", "", "_x005F_x0041_x0001_", "", "_x005F_x0041_x0001_"},
    {"a\x01"
     "b",
     "", "a_x0001_b", "", "a_x0001_b"},
    {"\xEF\xBF\xBE", "", "_xFFFE_", "", "_xFFFE_"},
    // NUL has its escape in elements' texts only, where the reader reads it back.
    {std::string("a\0b", 3), "", "a_x0000_b", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::string t, e, a, x;
    const auto attempt = [](std::string& out, const std::function<void()>& fn) {
      try {
        fn();
      } catch (const engine::EngineError&) {
        out = "";
      }
    };
    attempt(t, [&] { engine::files::xlsx::append_escaped_text(t, c.in, Text::Refused, "a text"); });
    attempt(e, [&] { engine::files::xlsx::append_escaped_text(e, c.in, Text::Escaped, "a text"); });
    attempt(a, [&] { engine::files::xlsx::append_escaped_attr(a, c.in, "a text"); });
    attempt(x, [&] { engine::files::xlsx::append_escaped_attr(x, c.in, "a text", Text::Escaped); });
    EXPECT_EQ(t, c.text);
    EXPECT_EQ(e, c.escaped);
    EXPECT_EQ(a, c.attr);
    EXPECT_EQ(x, c.xattr);
    // The checks without a write refuse what the escapes refuse.
    std::string checked_e = "kept", checked_x = "kept";
    attempt(checked_e, [&] { engine::files::xlsx::check_escaped_text("a text", c.in); });
    attempt(checked_x, [&] { engine::files::xlsx::check_xstring("a text", c.in); });
    EXPECT_EQ(checked_e.empty(), c.escaped.empty());
    EXPECT_EQ(checked_x.empty(), c.xattr.empty());
  }
}

TEST(EngineXmlWriter, RefusesWhatNoEscapeKeepsNamingTheItem) {
  for (std::string bad : {std::string("\xFF"), std::string("\xED\xA0\x80"), std::string("\xC0\x80")}) {
    std::string out;
    try {
      engine::files::xlsx::append_escaped_text(out, bad, Text::Escaped, "the comment of cell A1");
      ADD_FAILURE() << "accepted";
    } catch (const engine::EngineError& x) {
      EXPECT_EQ(x.kind(), engine::ErrorKind::Argument);
      EXPECT_NE(std::string(x.what()).find("The comment of cell A1 holds the character U+"), std::string::npos) << x.what();
    }
    try {
      engine::files::xlsx::check_escaped_text("the text of cell A1", "ok" + bad);
      ADD_FAILURE() << "accepted";
    } catch (const engine::EngineError& x) {
      EXPECT_NE(std::string(x.what()).find("The text of cell A1 holds the character U+"), std::string::npos) << x.what();
    }
  }
}

TEST(EngineXmlWriter, StreamsInPiecesOfItsChunk) {
  size_t calls = 0, total = 0;
  {
    XmlWriter w([&](const char*, size_t n) { ++calls, total += n; }, 64);
    w.start("d");
    for (int i = 0; i < 100; ++i)
      w.element("c", "0123456789", Text::Escaped);
    w.finish();
  }
  EXPECT_GT(calls, 10u);
  EXPECT_EQ(total, std::string("<d>").size() + 100 * std::string("<c>0123456789</c>").size() + 4);
}

}  // namespace
