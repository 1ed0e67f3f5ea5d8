// The engine's one decoder per encoding: UTF-8 forms, UTF-16 and UTF-32 of both byte orders fed in
// pieces, the byte order marks, and a unit that is no character refused by its offset, as the text
// reader reports it; the encodings of iconv read as iconv reads the whole text, wherever the
// engine's conversion cuts it; and XML's line ends read alike whole and in pieces.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/files.h"
#include "engine/text_decoder.h"
#include "engine/unicode.h"
#include "engine/workbook.h"
#include "engine/xlsx/line_ends.h"

using namespace engine;
using unicode::Wide;

TEST(EngineUnicode, Utf8FormsAndTheirRule) {
  struct Case {
    std::string bytes;
    uint32_t code;
    size_t length;  // 0: no character
  } cases[] = {
    {"A", 'A', 1},
    {"\xC3\xA9", 0xE9, 2},
    {"\xE2\x82\xAC", 0x20AC, 3},
    {"\xF0\x9F\x98\x80", 0x1F600, 4},
    {"\xC0\x80", 0xC0, 0},          // overlong NUL
    {"\xE0\x80\xAF", 0xE0, 0},      // overlong '/'
    {"\xF4\x90\x80\x80", 0xF4, 0},  // past U+10FFFF
    {"\xE2\x82", 0xE2, 0},          // cut short
    {"\x80", 0x80, 0},              // leads nothing
    {"\xED\xA0\x80", 0xD800, 3},    // a surrogate's form: decoded, refused by next_utf8
  };
  for (const Case& c : cases) {
    const unicode::Utf8Char got = unicode::utf8_at(c.bytes, 0);
    EXPECT_EQ(got.length, c.length) << c.bytes;
    EXPECT_EQ(got.code, c.code) << c.bytes;
    size_t i = 0;
    uint32_t cp = 0;
    EXPECT_EQ(unicode::next_utf8(c.bytes, i, cp), c.length > 0 && !unicode::is_surrogate(c.code)) << c.bytes;
    if (c.length > 0 && !unicode::is_surrogate(c.code)) {
      std::string back;
      unicode::put_utf8(back, cp);
      EXPECT_EQ(back, c.bytes);
    }
  }
}

TEST(EngineUnicode, WideTextInPiecesAndWhatIsNoCharacter) {
  using namespace std::string_literals;
  struct Case {
    Wide encoding;
    std::string bytes;
    std::string utf8;   // when it decodes
    std::string fault;  // else
  } cases[] = {
    {Wide::Utf16LE, "a\0\x3D\xD8\x00\xDE"s, "a\xF0\x9F\x98\x80", ""},
    {Wide::Utf16BE, "\0a\xD8\x3D\xDE\x00"s, "a\xF0\x9F\x98\x80", ""},
    {Wide::Utf32LE, "\x00\xF6\x01\x00"s, "\xF0\x9F\x98\x80", ""},
    {Wide::Utf32BE, "\x00\x00\x00\xE9"s, "\xC3\xA9", ""},
    {Wide::Utf16LE,
     "a\0\x00\xD8"
     "b\0"s,
     "", "a lone surrogate 0xD800 at byte 2"},
    {Wide::Utf16LE, "a\0\x00\xDC"s, "", "a lone surrogate 0xDC00 at byte 2"},
    {Wide::Utf16BE, "\0a\xD8\x00"s, "", "a lone surrogate 0xD800 at byte 2"},  // at the end
    {Wide::Utf32LE, "\x00\xD8\x00\x00"s, "", "a lone surrogate 0xD800 at byte 0"},
    {Wide::Utf32BE, "\0\0\0a\x00\x11\x00\x00"s, "", "the value 0x110000, past U+10FFFF, at byte 4"},
    {Wide::Utf16LE, "a\0b"s, "", "a unit cut short at byte 2"},
  };
  for (const Case& c : cases) {
    // Fed a byte at a time, as a stream splits it anywhere.
    unicode::WideDecoder decoder(c.encoding);
    std::string out;
    bool ok = true;
    for (char b : c.bytes) ok = ok && decoder.feed(std::string(1, b), out);
    ok = ok && decoder.finish();
    EXPECT_EQ(ok, c.fault.empty()) << unicode::name_of(c.encoding) << " " << c.fault;
    EXPECT_EQ(ok ? out : decoder.fault(), ok ? c.utf8 : c.fault);
  }
}

TEST(EngineUnicode, ByteOrderMarks) {
  using namespace std::string_literals;
  EXPECT_EQ(unicode::byte_order_mark("\xEF\xBB\xBFx").kind, unicode::ByteOrderMark::Utf8);
  EXPECT_EQ(unicode::byte_order_mark("x").kind, unicode::ByteOrderMark::None);
  const std::pair<std::string, Wide> wide[] = {{"\xFF\xFE\0\0"s, Wide::Utf32LE},
                                               {"\0\0\xFE\xFF"s, Wide::Utf32BE},
                                               {"\xFF\xFE"
                                                "a\0"s,
                                                Wide::Utf16LE},
                                               {"\xFE\xFF\0a"s, Wide::Utf16BE}};
  for (const auto& [bytes, encoding] : wide) {
    const unicode::ByteOrderMark mark = unicode::byte_order_mark(bytes);
    EXPECT_EQ(mark.kind, unicode::ByteOrderMark::Wide);
    EXPECT_EQ(mark.wide, encoding);
    EXPECT_EQ(mark.length, encoding == Wide::Utf32LE || encoding == Wide::Utf32BE ? 4u : 2u);
  }
}

TEST(EngineUnicode, TheTextReaderRefusesALoneSurrogateByLineAndByte) {
  using namespace std::string_literals;
  const std::string csv =
    "\xFF\xFE"
    "a\0,\0b\0\n\0\x00\xD8\n\0"s;  // "a,b\n" then a lone surrogate
  try {
    LoadOptions options;
    options.format = FileFormat::Csv;
    open_workbook_from_memory(csv, options);
    FAIL() << "opened";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::FileFormat);
    EXPECT_NE(std::string(e.what()).find("its UTF-16LE text holds a lone surrogate 0xD800 at byte 10 (line 2)"),
              std::string::npos)
      << e.what();
  }
}

TEST(EngineUnicode, LineEndsReadAsXmlReadsThemWholeAndInPieces) {
  const std::pair<std::string, std::string> cases[] = {
    {"a\r\nb", "a\nb"},
    {"a\rb", "a\nb"},
    {"a\r\r\nb", "a\n\nb"},
    {"\r", "\n"},
    {"\r\n\r", "\n\n"},
    {"a\n\rb\r", "a\n\nb\n"},
    {"abc", "abc"},
    {"", ""},
  };
  for (const auto& [text, read] : cases) {
    std::string whole = text;
    files::xlsx::normalise_line_ends(whole);
    EXPECT_EQ(whole, read) << text;
    // Cut in two at every place, and in pieces of one byte, some of them empty.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      files::xlsx::LineEnds ends;
      std::string out = text.substr(0, cut);
      ends.normalise(out, 0, false);
      const size_t from = out.size();
      out += text.substr(cut);
      ends.normalise(out, from, true);
      EXPECT_EQ(out, read) << text << " cut at " << cut;
    }
    files::xlsx::LineEnds ends;
    std::string out;
    for (char c : text) {
      ends.normalise(out, out.size(), false);
      const size_t from = out.size();
      out += c;
      ends.normalise(out, from, false);
    }
    ends.normalise(out, out.size(), true);
    EXPECT_EQ(out, read) << text << " byte by byte";
  }
}

namespace {

// `in` converted by iconv in one call with room for all of it.
std::string iconv_whole(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from;
  std::string out(in.size() * 16 + 64, '\0');  // more than any encoding writes
  char* src = const_cast<char*>(in.data());
  char* dst = out.data();
  size_t left = in.size(), room = out.size();
  EXPECT_NE(iconv(cd, &src, &left, &dst, &room), size_t(-1)) << from;
  iconv(cd, nullptr, nullptr, &dst, &room);
  iconv_close(cd);
  out.resize(out.size() - room);
  return out;
}

std::string first_difference(const std::string& got, const std::string& expected) {
  size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  return "the " + std::to_string(got.size()) + " bytes read differ from the " + std::to_string(expected.size()) +
         " expected at byte " + std::to_string(at);
}

}  // namespace

// Stateful converters (TSCII's pending vowel signs, the JIS X 0213 pairs that combine, the escapes of
// ISO-2022-JP, UTF-7's base64) and multi-byte ones, over texts past every buffer of the conversion,
// shifted byte by byte so that each place of a character meets a cut: converted whole and fed in
// pieces of any size, each reads as its short unit reads in one call of iconv, repeated. (One call
// over the whole text is no measure: glibc's own buffers between the steps of a conversion cut the
// JIS X 0213 pairs.)
TEST(EngineUnicode, IconvEncodingsReadAsTheWholeTextWhereverItIsCut) {
  const std::string tamil = "\u0BB0\u0BC0\u0B9C \u0B95\u0BCD\u0BB7 \u0BB8\u0BCD\u0BB0\u0BC0 \u0BA8\u0BCA\u0B9F\u0BC8 \u0B95\u0BCC";
  const std::string kana = "\u65E5\u672C\u8A9E abc \u30A2\u30A4\u3000 ";
  const std::string jisx0213 = "\u304B\u309A\u304B\u309A " + kana + "\u00E9 ";
  const std::string held_pair = "xxxxxxx\u304B\u309A";  // a pair held as the buffers between steps fill
  const std::string chinese = "\u4E2D\u6587 \u9F98\u4E00 x\u00E9\u20AC ";
  const std::string hkscs = "\u00CA\u0304\u00CA \u4E2D\u6587 ab ";
  struct Case {
    const char* encoding;
    std::string unit;  // UTF-8, repeated past the buffers
  } cases[] = {
    {"TSCII", tamil},
    {"ISO-2022-JP", kana},
    {"EUC-JISX0213", jisx0213},
    {"SHIFT_JISX0213", jisx0213},
    {"EUC-JISX0213", held_pair},
    {"SHIFT_JISX0213", held_pair},
    {"UTF-7", jisx0213},
    {"BIG5-HKSCS", hkscs},
    {"GB18030", chinese},
  };
  for (const Case& c : cases) {
    const std::string unit = iconv_whole(c.encoding, "UTF-8", c.unit);
    ASSERT_TRUE(iconv_whole("UTF-8", c.encoding, unit) == c.unit) << c.encoding << " does not hold the text";
    for (size_t shift = 0; shift < 24; ++shift) {
      std::string in(shift, 'a'), expected(shift, 'a');
      while (expected.size() < 96 * 1024) in += unit, expected += c.unit;
      std::string whole;
      size_t bad = 0;
      ASSERT_TRUE(files::text_to_utf8(in, c.encoding, whole, bad)) << c.encoding << " at " << bad;
      ASSERT_TRUE(whole == expected) << c.encoding << " shifted " << shift << ": " << first_difference(whole, expected);
      const size_t piece = std::vector<size_t>{1, 3, 4095, 4096, 4097, 16383, 65536}[shift % 7];
      files::TextDecoder decoder(c.encoding);
      std::string fed;
      for (size_t at = 0; at < in.size(); at += piece)
        ASSERT_TRUE(decoder.feed(std::string_view(in).substr(at, piece), at + piece >= in.size(), fed)) << c.encoding;
      ASSERT_TRUE(fed == expected) << c.encoding << " in pieces of " << piece << ": " << first_difference(fed, expected);
    }
  }
}
