// The shared strings part, read once as it inflates, and the rich text of its strings and of the
// sheet parts' inline strings.
#include <map>
#include <string>
#include <vector>

#include "engine/xlsx/attribute_survey.h"
#include "engine/xlsx/part_bindings.h"
#include "engine/xlsx/part_tokens.h"
#include "engine/xlsx/shared_strings.h"
#include "engine/xlsx/style_bindings.h"

namespace engine::files::xlsx {

// Turns each si element of the shared strings part into one table entry: its joined text and,
// where runs set fonts, its runs under the same index. read_strings finds the si elements by depth
// and feeds the tokens below them to one RichText: clear, then start, characters and end as they
// come, then finish. RichText knows its place from depth_ and the depths where rPh, rPr and r
// opened, 0 meaning not open.
void RichText::clear() {
  text.clear();
  runs.clear();
  // piece_ and props_ may keep old content, since start() empties them when a t or rPr opens.
  depth_ = skip_at_ = props_at_ = run_at_ = 0;
  nested_ = in_t_ = unmodelled_ = false;
}

void RichText::start(const PartTokens& t, bool empty) {
  const sv n = t.name();
  if (skip_at_ == 0 && props_at_ == 0) {
    if (n == "rPh" && !empty) skip_at_ = depth_ + 1;
    // A child of the text or of a run that its declaration does not take (a phonetic guide). The
    // children of nearly every string (a text's t and r, a run's rPr and t) are not looked up.
    const bool in_run = run_at_ && depth_ == run_at_;
    if (passed_over && (depth_ == 0 || in_run) && n != string_names::kText && n != (in_run ? sv("rPr") : string_names::kRun))
      survey_children(
        *surveyed(kTextChildren, in_run ? string_names::kRun : sv(holder)), 1, [&](size_t) { return n; },
        [](size_t) { return true; }, "", *passed_over);
    if (n == string_names::kRun) {
      // run_at_ stays at the outer run, so an inner run's text joins it; the flag makes finish()
      // drop the runs.
      nested_ |= run_at_ != 0;
      if (!run_at_ && !empty) {
        runs.emplace_back();
        run_at_ = depth_ + 1;
      }
    } else if (n == "rPr" && run_at_ && !empty) {
      props_ = XmlNode();
      props_.name = "rPr";
      props_at_ = depth_ + 1;
    } else if (n == string_names::kText && !empty && skip_at_ == 0) {
      in_t_ = true;
      piece_.clear();
    }
  } else if (props_at_ && skip_at_ == 0 && props_.children.size() < kMaxRunProperties) {
    XmlNode& p = props_.children.emplace_back();
    p.name = std::string(n);
    static const SurveyedElement& declared = *surveyed(kStylesChildren, "rPr");
    unmodelled_ |= !survey_lists(declared.kept, n);
    // A property's value, or its colour's attributes.
    const auto take = [&](sv a) {
      if (const std::string* v = t.attr(a)) p.attrs.emplace_back(a, *v);
    };
    take("val");
    for (const BoundSpec& b : kColorBinding) take(b.name);
  }
  // A self-closing element gets no end() call, so counting it would leave later depths one too
  // deep.
  if (!empty) ++depth_;
}

// depth_ still counts the closing element here, so it matches the depth start() stored; it is
// lowered last.
void RichText::end(sv n) {
  if (depth_ == skip_at_) skip_at_ = 0;
  if (depth_ == props_at_) {
    if (!runs.empty()) runs.back().font = read_font(props_);
    if (unmodelled_ && passed_over) survey_run_properties(props_, "", *passed_over);
    props_at_ = 0;
    unmodelled_ = false;
  }
  if (depth_ == run_at_) run_at_ = 0;
  if (in_t_ && n == string_names::kText) {
    in_t_ = false;
    // Decoded only once the t closes, since its characters can come in pieces that split an
    // escape.
    decode_escapes(piece_, true);
    text += piece_;
    if (run_at_ && !runs.empty()) runs.back().text += piece_;
  }
  if (depth_ > 0) --depth_;
}

void RichText::finish() {
  size_t in_runs = 0;
  bool fonts = false;
  for (const RawRun& r : runs) in_runs += r.text.size(), fonts |= r.font.any();
  // Run text is also added to text, so the sizes differ when a t stood outside the runs: a run
  // "ab" in "abc" gives 2 against 3.
  if (nested_ || in_runs != text.size() || !fonts) runs.clear();
}

namespace {

void read_strings(PartTokens& t, SharedStrings& out, std::map<std::string, std::string>& passed_over) {
  RichText rich;
  rich.passed_over = &passed_over;
  int depth = 0;  // of the open elements, the table's 1
  bool in_si = false;
  while (true) {
    const PartTokens::Kind k = t.next();
    if (k == PartTokens::End) break;
    if (k == PartTokens::Start) {
      if (in_si) {
        rich.start(t, t.self_closing());
      } else if (depth == 1 && t.name() == string_names::kString) {
        rich.clear();
        in_si = !t.self_closing();
        // An empty si still takes an index, or the strings after it would shift down by one.
        if (!in_si) out.texts.add({});
      }
      if (!t.self_closing()) ++depth;
    } else if (k == PartTokens::Close) {
      if (depth > 0) --depth;
      if (in_si && depth == 1) {
        in_si = false;
        rich.finish();
        // Before add(), size() is the index this string is about to get, so its runs are stored
        // first.
        if (!rich.runs.empty()) out.runs[out.texts.size()] = std::move(rich.runs);
        out.texts.add(rich.text);
      } else if (in_si) {
        rich.end(t.name());
      }
    } else if (k == PartTokens::Text && in_si) {
      rich.characters(t.text());
    }
  }
}

}  // namespace

SharedStrings read_shared_strings(const PartReader& package, const std::string& part,
                                  std::map<std::string, std::string>& passed_over) {
  SharedStrings out;
  read_part_checked(package, part, [&](PartTokens& t) { read_strings(t, out, passed_over); });
  return out;
}

}  // namespace engine::files::xlsx
