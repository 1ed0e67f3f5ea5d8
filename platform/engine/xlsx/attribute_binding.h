#pragma once
// The typed settings elements read and written from one table each (settings_bindings.h): every
// attribute of the element tied to the model's field, its default the one the schema declares
// (schema_declaration.h), spelled nowhere else. One reader takes an element's attributes into the
// fields (read_bound), one writer writes the fields as the element's attributes in the table's
// order, each left out at its default (write_bound). An attribute whose value is computed from what
// it means (the active sheet's tab, a view's own zooms) stands in the table in its place with the
// functions that read and write it (`bind_computed`, `written_by`, `read_by`), which the generic
// reader and writer call there; one that only some of an element's kinds read is written only for
// them (`written_when`).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "schema_declaration.h"

namespace engine::files::xlsx {

class XmlWriter;

// How an attribute is read and written:
// Flag     a boolean, written 1 or 0;
// Whole    a whole number in [lo, hi] as strtol reads its leading digits, named unless written whole;
// Clamped  a whole number as strtod reads it, moved into [lo, hi] and cut to a whole one;
// Number   a number in [lo, hi] as a file writes one;
// Word     one of `words`, the field holding its place in them;
// Text     a text, written when not empty;
// Computed read and written by the element's own code from what it means.
enum class Bound : uint8_t { Flag,
                             Whole,
                             Clamped,
                             Number,
                             Word,
                             Text,
                             Computed };

// What an attribute is, whatever its model: the part the generic reader and writer need.
struct BoundSpec {
  std::string_view name;
  Bound kind = Bound::Flag;
  std::string_view type;      // the declared type, "" for a text
  std::string_view fallback;  // the declared default, "" for none
  double lo = 0, hi = 0;
  const std::string_view* words = nullptr;
  size_t word_count = 0;
  bool own_writer = false;  // read as its kind says, written by the element's own code
  // Whether the reader names a value it cannot take itself (a number's, out of its range), so the
  // load's survey checks no type first: a number's reader and a computed attribute's own code do,
  // unless the binding says otherwise (`checked_by_type`).
  bool own_check = false;
  // Read after the attributes of lower passes, in the table's order within its own: the order in
  // which a load names an element's values (`read_after`).
  uint8_t read_pass = 0;
};

// A value read otherwise than written, named by the reader's caller: the attribute, its value as
// written, the rule it breaks and what is read.
struct BoundNotes {
  virtual void corrected(std::string_view name, std::string_view value, const std::string& rule, const std::string& used) = 0;

 protected:
  ~BoundNotes() = default;
};

// The notes of a part whose reader names each value after its item (`note_corrected`) into `out`.
struct ItemNotes final : BoundNotes {
  ItemNotes(const std::string& item, std::vector<std::string>& out) : item(item), out(out) {}
  void corrected(std::string_view name, std::string_view value, const std::string& rule, const std::string& used) override;
  const std::string& item;
  std::vector<std::string>& out;
};

// What the writer of an element knows beside its model, for its computed attributes: nothing.
struct NoContext {};

// An attribute of an element tied to a field of `S`: its value through `get` and `set` (a flag as
// 0 or 1, a word as its place), a text as the member `text` (written when not empty), or as the
// member `given` where the type allows an empty text (none where the element has no such attribute,
// an empty one written as such). A computed attribute is read by `read` (its text, null where the
// element has none, into the model, naming what it cannot take) and written by `write` (from the
// model and what the writer knows beside it, `C`); an attribute of another kind written by `write`
// is read as its kind says.
template <class S, class C = NoContext>
struct BoundAttribute : BoundSpec {
  double (*get)(const S&) = nullptr;
  void (*set)(S&, double) = nullptr;
  std::string S::*text = nullptr;
  std::optional<std::string> S::*given = nullptr;
  void (*read)(S&, const BoundSpec&, const std::string*, BoundNotes&) = nullptr;
  void (*write)(XmlWriter&, const BoundSpec&, const S&, const C&) = nullptr;
  bool (*when)(const S&) = nullptr;  // written only where it holds (none: always)

  constexpr BoundAttribute() = default;
  // A row that needs nothing beside the model, in a table whose computed rows need `C`.
  template <class D, class = std::enable_if_t<std::is_same_v<D, NoContext> && !std::is_same_v<C, NoContext>>>
  constexpr BoundAttribute(const BoundAttribute<S, D>& o)
      : BoundSpec(o), get(o.get), set(o.set), text(o.text), given(o.given), read(o.read), when(o.when) {}
};

// The attributes the schema declares for `element` of `part` (kSchemaElements); an element it does
// not declare fails the build.
constexpr std::string_view schema_attributes(std::string_view part, std::string_view element) {
  for (const SchemaElement& e : kSchemaElements)
    if (e.part == part && e.element == element) return e.attributes;
  throw std::logic_error("an element the schema does not declare");
}

// An attribute as a declaration gives it: its name, its type ("" for a text) and its default (""
// for none).
struct DeclaredAttribute {
  std::string_view name, type, fallback;
};

// One entry of a declaration as written ("name", "name:type", "name=default", "name:type=default").
constexpr DeclaredAttribute declared_entry(std::string_view entry) {
  // A type holds no '=': the first one starts the default, and a ':' before it starts the type.
  const size_t equals = std::min(entry.find('='), entry.size()), colon = std::min(entry.find(':'), equals);
  return DeclaredAttribute{entry.substr(0, colon), colon < equals ? entry.substr(colon + 1, equals - colon - 1) : std::string_view(),
                           equals < entry.size() ? entry.substr(equals + 1) : std::string_view()};
}

// The attribute `name` of an element's declaration `attributes` (entries separated by spaces); an
// attribute the declaration does not hold fails the build.
constexpr DeclaredAttribute declared_attribute(std::string_view attributes, std::string_view name) {
  for (size_t at = 0; at < attributes.size();) {
    size_t end = attributes.find(' ', at);
    if (end == std::string_view::npos) end = attributes.size();
    const DeclaredAttribute a = declared_entry(attributes.substr(at, end - at));
    if (a.name == name) return a;
    at = end + 1;
  }
  throw std::logic_error("an attribute the schema does not declare");
}

// The default the declaration `attributes` gives `name`, "" where it gives none.
constexpr std::string_view declared_default(std::string_view attributes, std::string_view name) {
  return declared_attribute(attributes, name).fallback;
}

namespace bound {
// The name of the attribute `name` of the element declared by `attributes`; one the declaration
// does not hold fails the build.
constexpr std::string_view declared_name(std::string_view attributes, std::string_view name) {
  return declared_attribute(attributes, name).name;
}
}  // namespace bound

// A field's value as the bindings hold it, and back.
template <class T>
constexpr double bound_value(T v) {
  return double(static_cast<int64_t>(v));
}
constexpr double bound_value(double v) { return v; }
template <class T>
constexpr T field_value(double v) {
  return static_cast<T>(static_cast<int64_t>(v));
}
template <>
constexpr double field_value<double>(double v) {
  return v;
}

template <class M>
struct MemberOf;
template <class S, class T>
struct MemberOf<T S::*> {
  using Owner = S;
  using Type = T;
};

// The binding of the member `M` of the element declared by `attributes`, by the attribute `name`;
// `S` is the model the table reads and writes: M's class, or one made of it and more.
template <auto M, class S = typename MemberOf<decltype(M)>::Owner>
constexpr auto bind(std::string_view attributes, std::string_view name, Bound kind, double lo = 0, double hi = 0,
                    const std::string_view* words = nullptr, size_t word_count = 0) {
  static_assert(std::is_base_of_v<typename MemberOf<decltype(M)>::Owner, S>, "a member of another model");
  using T = typename MemberOf<decltype(M)>::Type;
  BoundAttribute<S> b{};
  const DeclaredAttribute declared = declared_attribute(attributes, name);
  b.name = name;
  b.kind = kind;
  b.type = declared.type, b.fallback = declared.fallback;
  b.own_check = kind == Bound::Whole || kind == Bound::Clamped || kind == Bound::Number;
  b.lo = lo, b.hi = hi, b.words = words, b.word_count = word_count;
  if constexpr (std::is_same_v<T, std::string>) {
    b.text = M;
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    b.given = M;
  } else {
    b.get = [](const S& s) { return bound_value(s.*M); };
    b.set = [](S& s, double v) { s.*M = field_value<T>(v); };
  }
  return b;
}
template <auto M, class S = typename MemberOf<decltype(M)>::Owner>
constexpr auto bind_flag(std::string_view attributes, std::string_view name) {
  return bind<M, S>(attributes, name, Bound::Flag);
}
template <auto M, class S = typename MemberOf<decltype(M)>::Owner, size_t N>
constexpr auto bind_word(std::string_view attributes, std::string_view name, const std::string_view (&words)[N]) {
  return bind<M, S>(attributes, name, Bound::Word, 0, 0, words, N);
}
// An attribute of `S` computed from what it means, read by `read` and written by `write` (none: read
// where the part's reader reads what the element says of the workbook).
template <class S, class C = NoContext>
constexpr BoundAttribute<S, C> bind_computed(std::string_view attributes, std::string_view name,
                                             void (*read)(S&, const BoundSpec&, const std::string*, BoundNotes&),
                                             void (*write)(XmlWriter&, const BoundSpec&, const S&, const C&)) {
  const DeclaredAttribute declared = declared_attribute(attributes, name);
  BoundAttribute<S, C> b{};
  b.name = name;
  b.kind = Bound::Computed;
  b.type = declared.type, b.fallback = declared.fallback;
  b.own_check = true;
  b.read = read, b.write = write;
  return b;
}
// The same binding over accessors of its own (a field read under another meaning).
template <class S, class C>
constexpr BoundAttribute<S, C> bind_through(BoundAttribute<S, C> b, double (*get)(const S&), void (*set)(S&, double)) {
  b.get = get, b.set = set;
  return b;
}

// The same binding, its value written by `write` (computed from the model and `C`).
template <class C, class S>
constexpr BoundAttribute<S, C> written_by(const BoundAttribute<S>& read_as, void (*write)(XmlWriter&, const BoundSpec&, const S&, const C&)) {
  BoundAttribute<S, C> b = read_as;
  b.own_writer = true;
  b.write = write;
  return b;
}

// The same binding, its value checked by its declared type on load (one not of it named and read
// as the default) before the reader reads it.
template <class S, class C>
constexpr BoundAttribute<S, C> checked_by_type(BoundAttribute<S, C> b) {
  b.own_check = false;
  return b;
}

// The same binding, its value checked by its reader's caller, which names a value it does not take
// (the survey checks no type first).
template <class S, class C>
constexpr BoundAttribute<S, C> checked_by_reader(BoundAttribute<S, C> b) {
  b.own_check = true;
  return b;
}

// The same binding, written only where `when` holds of the model (a rule's kind, ...).
template <class S, class C>
constexpr BoundAttribute<S, C> written_when(BoundAttribute<S, C> b, bool (*when)(const S&)) {
  b.when = when;
  return b;
}

// The same binding, read by `read` (its text, null where the element has none) where its kind
// would read it otherwise; written as its kind says.
template <class S, class C>
constexpr BoundAttribute<S, C> read_by(BoundAttribute<S, C> b, void (*read)(S&, const BoundSpec&, const std::string*, BoundNotes&)) {
  b.read = read;
  return b;
}

// The same binding, read in the pass `pass` (after those of lower passes).
template <class S, class C>
constexpr BoundAttribute<S, C> read_after(BoundAttribute<S, C> b, uint8_t pass) {
  b.read_pass = pass;
  return b;
}

// The binding of `name` in `table`; a name the table does not bind fails the build.
template <class S, class C, size_t N>
constexpr const BoundSpec& bound_spec(const BoundAttribute<S, C> (&table)[N], std::string_view name) {
  for (const BoundAttribute<S, C>& b : table)
    if (b.name == name) return b;
  throw std::logic_error("an attribute the binding does not bind");
}

// The declared default of a numeric attribute, 0 where it has none; whether `value` is it (never
// where it has none).
double declared_value(const BoundSpec& spec);
bool at_declared_default(const BoundSpec& spec, double value);

// One attribute's text read into `value` (the field's value before); false where the field keeps
// the value it has (a word of none of the attribute's words, a number out of range).
bool read_bound_value(const BoundSpec& spec, const std::string& text, double& value, BoundNotes& notes);
// A computed attribute's whole number into `to` as a Whole one in [lo, hi] reads (named unless
// written whole within it).
void read_bound_whole(const BoundSpec& spec, const std::string& text, int32_t lo, int32_t hi, int32_t& to, BoundNotes& notes);
// One attribute written from its value, unless the value is the declared default.
void write_bound_value(XmlWriter& out, const BoundSpec& spec, double value);
void write_bound_text(XmlWriter& out, const BoundSpec& spec, const std::string& value, std::string_view item);
void write_given_text(XmlWriter& out, const BoundSpec& spec, const std::optional<std::string>& value, std::string_view item);

// One attribute of an element read into `model` by its binding (`text` null where the element has
// none of that name: the field is left, but a computed attribute's reader is told). Not inlined:
// inlined into a model of no text field (a format's alignment), the text rows' path no row takes
// is warned of as writing past it.
template <class S, class C>
[[gnu::noinline]] void read_bound_one(const BoundAttribute<S, C>& b, const std::string* text, S& model, BoundNotes& notes) {
  if (b.read) {
    b.read(model, b, text, notes);
    return;
  }
  if (b.kind == Bound::Computed) return;
  if (!text) return;
  if (b.text) {
    model.*b.text = *text;
    return;
  }
  if (b.given) {
    model.*b.given = *text;
    return;
  }
  double value = b.get(model);
  if (read_bound_value(b, *text, value, notes)) b.set(model, value);
}

// Reads the attributes of an element into `model` by its table, each by `lookup(name)` (its value,
// null when the element has none of that name); an attribute absent leaves its field.
template <class S, class C, size_t N, class Lookup>
void read_bound(const BoundAttribute<S, C> (&table)[N], Lookup&& lookup, S& model, BoundNotes& notes) {
  uint8_t last = 0;
  for (const BoundAttribute<S, C>& b : table) last = std::max(last, b.read_pass);
  for (uint8_t pass = 0; pass <= last; ++pass)
    for (const BoundAttribute<S, C>& b : table)
      if (b.read_pass == pass) read_bound_one(b, lookup(b.name), model, notes);
}

// Writes the attributes of `model` by its table, in its order, the computed ones from `model` and
// `context`. `item` names the element's texts in an error.
template <class S, class C, size_t N>
void write_bound(XmlWriter& out, const BoundAttribute<S, C> (&table)[N], const S& model, const C& context,
                 std::string_view item = "an attribute") {
  for (const BoundAttribute<S, C>& b : table) {
    if (b.when && !b.when(model))
      continue;
    else if (b.write)
      b.write(out, b, model, context);
    else if (b.kind == Bound::Computed)
      continue;  // what the element says of the workbook, written with it
    else if (b.text)
      write_bound_text(out, b, model.*b.text, item);
    else if (b.given)
      write_given_text(out, b, model.*b.given, item);
    else
      write_bound_value(out, b, b.get(model));
  }
}
template <class S, size_t N>
void write_bound(XmlWriter& out, const BoundAttribute<S> (&table)[N], const S& model, std::string_view item = "an attribute") {
  write_bound(out, table, model, NoContext{}, item);
}

// Sets each bound field of `model` that has a declared default to it (a flag, a word, a number): a
// model read from an element starts where the element's absent attributes leave it.
template <class S, class C, size_t N>
void at_declared_defaults(const BoundAttribute<S, C> (&table)[N], S& model) {
  for (const BoundAttribute<S, C>& b : table) {
    if (!b.set || b.fallback.empty()) continue;
    if (b.kind == Bound::Flag) {
      b.set(model, b.fallback == "true" || b.fallback == "1" ? 1 : 0);
    } else if (b.kind == Bound::Word) {
      for (size_t i = 0; i < b.word_count; ++i)
        if (b.words[i] == b.fallback) b.set(model, double(i));
    } else if (b.kind != Bound::Text && b.kind != Bound::Computed) {
      b.set(model, declared_value(b));
    }
  }
}

// Whether any bound field of `model` is off its default, the model's (which is the declared one):
// an element of nothing else to say is left out.
template <class S, class C, size_t N>
bool bound_set(const BoundAttribute<S, C> (&table)[N], const S& model) {
  const S fallback{};
  for (const BoundAttribute<S, C>& b : table)
    if (b.kind != Bound::Computed && (b.text    ? model.*b.text != fallback.*b.text
                                      : b.given ? model.*b.given != fallback.*b.given
                                                : b.get(model) != b.get(fallback)))
      return true;
  return false;
}

}  // namespace engine::files::xlsx
