// Settings of lines held as runs: one entry for each run of neighbouring lines with equal settings
// (`Info{}`: none, held by no run), so that a setting over a span costs one entry whatever its
// length. A sheet's columns keep theirs so (`Worksheet::column_infos`), and so does the reader of a
// sheet part while it reads `<col>` spans.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>

namespace engine {

template <class Info>
class LineRuns {
 public:
  struct Span {
    int32_t last;
    Info info;
  };
  // By first line; runs never overlap, never hold `Info{}`, and neighbours differ.
  using Map = std::map<int32_t, Span>;
  using const_iterator = typename Map::const_iterator;

  bool empty() const { return runs_.empty(); }
  const_iterator begin() const { return runs_.begin(); }
  const_iterator end() const { return runs_.end(); }
  // The first run that holds a line from `line` on.
  const_iterator from(int32_t line) const { return first_from(runs_, line); }
  // The settings of a line; null without any.
  const Info* find(int32_t line) const {
    auto it = runs_.upper_bound(line);
    if (it == runs_.begin()) return nullptr;
    --it;
    return line <= it->second.last ? &it->second.info : nullptr;
  }
  // The lines that have settings.
  int64_t line_count() const {
    int64_t n = 0;
    for (const auto& [first, span] : runs_) n += int64_t(span.last) - first + 1;
    return n;
  }
  // The line of settings at `index` among the lines that have them, in order; -1 past the last.
  int32_t line_at(int64_t index) const {
    for (const auto& [first, span] : runs_) {
      const int64_t n = int64_t(span.last) - first + 1;
      if (index < n) return int32_t(first + index);
      index -= n;
    }
    return -1;
  }

  // `change(Info&)` on the settings of each line of [first, last] (`Info{}` where it has none);
  // it changes each the same way, whatever they held.
  template <class F>
  void update(int32_t first, int32_t last, F&& change) {
    if (first > last) return;
    split(first);
    split(last + 1);
    int32_t at = first;
    auto it = runs_.lower_bound(first);
    while (at <= last) {
      if (it == runs_.end() || it->first > at) {  // lines without settings
        const int32_t end = it == runs_.end() ? last : std::min(last, it->first - 1);
        Info info{};
        change(info);
        if (!(info == Info{})) runs_.emplace_hint(it, at, Span{end, info});
        at = end + 1;
        continue;
      }
      change(it->second.info);
      at = it->second.last + 1;
      ++it;
    }
    tidy(first, last);
  }
  void set(int32_t first, int32_t last, const Info& info) {
    update(first, last, [&](Info& i) { i = info; });
  }
  // `change(Info&)` on every run's settings, which may leave neighbours equal or settings none.
  template <class F>
  void change_each(F&& change) {
    if (runs_.empty()) return;
    for (auto& [first, span] : runs_) change(span.info);
    tidy(runs_.begin()->first, std::prev(runs_.end())->second.last);
  }

  // Lines inserted (`count` > 0, before `at`) or deleted (`count` < 0, from `at` on): the lines
  // after the place move; lines inserted have no settings, lines pushed past `max` go.
  void shift(int32_t at, int32_t count, int32_t max) {
    if (count == 0) return;
    split(at);
    if (count < 0) split(int32_t(std::min<int64_t>(int64_t(at) - count, int64_t(max) + 1)));
    Map moved;
    for (auto it = runs_.lower_bound(at); it != runs_.end();) {
      auto node = runs_.extract(it++);
      int64_t first = node.key(), last = node.mapped().last;
      if (count < 0 && first < int64_t(at) - count) continue;  // deleted
      first += count;
      last = std::min<int64_t>(last + count, max);
      if (first > max) continue;
      node.key() = int32_t(first);
      node.mapped().last = int32_t(last);
      moved.insert(std::move(node));
    }
    runs_.merge(moved);
    tidy(at > 0 ? at - 1 : 0, at);
  }

  friend bool operator==(const LineRuns& a, const LineRuns& b) {
    if (a.runs_.size() != b.runs_.size()) return false;
    for (auto i = a.runs_.begin(), j = b.runs_.begin(); i != a.runs_.end(); ++i, ++j)
      if (i->first != j->first || i->second.last != j->second.last || !(i->second.info == j->second.info)) return false;
    return true;
  }

 private:
  template <class M>
  static auto first_from(M& runs, int32_t line) {
    auto it = runs.upper_bound(line);
    if (it != runs.begin() && std::prev(it)->second.last >= line) --it;
    return it;
  }
  // A run holding `line` and lines before it becomes two, the second from `line` on.
  void split(int32_t line) {
    auto it = runs_.upper_bound(line);
    if (it == runs_.begin()) return;
    --it;
    if (it->first == line || it->second.last < line) return;
    runs_.emplace_hint(std::next(it), line, Span{it->second.last, it->second.info});
    it->second.last = line - 1;
  }
  // The runs meeting [first - 1, last + 1] without settings go and equal neighbours join.
  void tidy(int32_t first, int32_t last) {
    auto it = first_from(runs_, first > 0 ? first - 1 : 0);
    auto prev = runs_.end();
    while (it != runs_.end() && int64_t(it->first) <= int64_t(last) + 1) {
      if (it->second.info == Info{}) {
        it = runs_.erase(it);
        continue;
      }
      if (prev != runs_.end() && int64_t(prev->second.last) + 1 == it->first && prev->second.info == it->second.info) {
        prev->second.last = it->second.last;
        it = runs_.erase(it);
        continue;
      }
      prev = it++;
    }
  }

  Map runs_;
};

}  // namespace engine
