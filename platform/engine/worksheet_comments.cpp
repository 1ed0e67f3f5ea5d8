// A sheet's comments (notes) and their threads.
#include <cstring>

#include "engine/workbook.h"

namespace engine {

// Keeps a sheet's comments in a list and finds the one on a cell through a hash index that is
// filled only when a lookup needs it. indexed_comments_ counts how many comments from the front of
// the list the index holds: adding just appends, and the next lookup takes in the rest. Removing
// has to keep list, index and count in step.
std::string Comment::thread_text() const {
  std::string text;
  for (const ThreadedNote& n : thread) {
    if (!text.empty()) text += '\n';
    if (!n.author_name.empty()) text += n.author_name + ": ";
    text += n.text;
  }
  return text;
}

size_t Worksheet::add_comment(int32_t row, int32_t column, std::string note, std::string author) {
  check_cell(row, column);
  check_attached();
  if (comment_index(row, column) >= 0) throw_invalid("The cell " + cell_name(row, column) + " already has a comment");
  comments_.push_back({{row, column}, std::move(author), std::move(note), false});
  return comments_.size() - 1;
}

Comment& Worksheet::comment(size_t index) {
  check_attached();
  if (index >= comments_.size())
    throw_out_of_range("Comment index " + std::to_string(index) + " is out of range: the sheet has " +
                       std::to_string(comments_.size()));
  return comments_[index];
}

uint64_t Worksheet::comment_hash(CellPos p) {
  char key[8];
  std::memcpy(key, &p.row, 4);
  std::memcpy(key + 4, &p.column, 4);
  return KeyedHash()(std::string_view(key, sizeof key));
}

long Worksheet::comment_index(int32_t row, int32_t column) const {
  check_cell(row, column);
  if (indexed_comments_ > comments_.size()) drop_comment_index();
  for (; indexed_comments_ < comments_.size(); ++indexed_comments_)
    comment_index_.insert(comment_hash(comments_[indexed_comments_].cell), indexed_comments_);
  const CellPos p{row, column};
  return comment_index_.find(comment_hash(p), [&](size_t i) { return comments_[i].cell == p; });
}

void Worksheet::remove_comment(size_t index) {
  const Comment& c = comment(index);
  // A comment past the indexed front has no entry to take out. The index is mended before the
  // list, since c refers into the list and no longer names this comment after the erase below.
  // With 5 indexed and index 2 removed, 4 stay indexed.
  if (index < indexed_comments_) {
    comment_index_.erase(comment_hash(c.cell), index);
    comment_index_.close_up(index);
    --indexed_comments_;
  }
  comments_.erase(comments_.begin() + long(index));
}

}  // namespace engine
