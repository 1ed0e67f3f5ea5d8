// A small XML tree over liborcus's SAX parser, and the attribute values the reader's files share.
#include <orcus/sax_parser.hpp>

#include "engine/xlsx/reader.h"

namespace engine::files::xlsx {

namespace {

class TreeBuilder {
 public:
  void doctype(const orcus::sax::doctype_declaration&) {}
  void start_declaration(sv) {}
  void end_declaration(sv) {}
  void attribute(const orcus::sax::parser_attribute& a) { attrs_.emplace_back(std::string(a.name), std::string(a.value)); }
  void start_element(const orcus::sax::parser_element& e) {
    XmlNode n;
    n.name = std::string(e.name);
    n.attrs.swap(attrs_);
    if (stack_.empty()) {
      root_ = std::move(n);
      stack_.push_back(&root_);
    } else {
      stack_.back()->children.push_back(std::move(n));
      stack_.push_back(&stack_.back()->children.back());
    }
  }
  void end_element(const orcus::sax::parser_element&) {
    if (!stack_.empty()) stack_.pop_back();
  }
  void characters(sv v, bool) {
    if (!stack_.empty()) stack_.back()->text.append(v);
  }
  void attribute(sv, sv) {}
  XmlNode root_;

 private:
  std::vector<XmlNode*> stack_;
  std::vector<std::pair<std::string, std::string>> attrs_;
};

}  // namespace

XmlNode parse_xml(const std::vector<unsigned char>& bytes) {
  TreeBuilder b;
  orcus::sax_parser<TreeBuilder> p(reinterpret_cast<const char*>(bytes.data()), bytes.size(), b);
  p.parse();
  return std::move(b.root_);
}

int64_t integer_of(sv v) {
  size_t i = 0;
  while (i < v.size() && (v[i] == ' ' || v[i] == '\t' || v[i] == '\r' || v[i] == '\n')) ++i;
  bool negative = false;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
  int64_t n = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = std::min<int64_t>(n * 10 + (v[i] - '0'), int64_t(1) << 62);
  return negative ? -n : n;
}

bool truthy(const std::string& v) { return v == "1" || v == "true"; }

bool flag_value(const XmlNode& n) {
  const std::string* v = n.attr("val");
  return !v || truthy(*v);
}

bool parse_ref_cell(sv a, int32_t& row, int32_t& col) {
  CellPos p;
  if (!try_parse_cell_name(a, p)) return false;
  row = p.row;
  col = p.column;
  return true;
}

}  // namespace engine::files::xlsx
