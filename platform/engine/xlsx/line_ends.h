// XML's line ends: CR LF and a lone CR are read as LF, before anything else reads the text (so a
// character reference &#13; stays a CR, as does the escape _x000D_ of a cell text). One normaliser
// for a part held whole and for one read piece by piece as it inflates.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

namespace engine::files::xlsx {

class LineEnds {
 public:
  // Normalises text[from, end) in place, the piece of a part that follows what was normalised
  // before; `last`: no piece follows. A CR that ends a piece is held back until the next piece
  // shows whether an LF follows it.
  void normalise(std::string& text, size_t from, bool last) {
    if (held_ && (text.size() > from || last)) {
      held_ = false;
      if (text.size() == from || text[from] != '\n') text.insert(from, 1, '\n');
    }
    size_t at = text.find('\r', from);
    if (at == std::string::npos) return;
    size_t to = at;
    while (at < text.size()) {  // at a CR; the text only shrinks, written over in place (to <= at)
      if (at + 1 < text.size()) {
        if (text[at + 1] != '\n') text[to++] = '\n';  // of CR LF, the LF stays
      } else if (last) {
        text[to++] = '\n';
      } else {
        held_ = true;
      }
      ++at;
      const size_t next = std::min(text.find('\r', at), text.size());
      if (to < at) std::copy(text.begin() + ptrdiff_t(at), text.begin() + ptrdiff_t(next), text.begin() + ptrdiff_t(to));
      to += next - at;
      at = next;
    }
    text.resize(to);
  }

 private:
  bool held_ = false;  // a CR ended the last piece
};

// The same for a text held whole.
inline void normalise_line_ends(std::string& text) { LineEnds().normalise(text, 0, true); }

}  // namespace engine::files::xlsx
