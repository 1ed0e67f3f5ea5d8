// XML texts read into the reader's small tree in tests, checked as the screen checks a part.
#pragma once

#include <string_view>
#include <vector>

#include "engine/xlsx/reader.h"
#include "engine/xlsx/screen.h"

namespace engine::files::xlsx {

inline XmlNode parse_xml(const std::vector<unsigned char>& bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    TreeBuilder tree;
    PartCheck check("the text", "the text", text, nullptr, 0, text.size(), &tree);
    check.feed(text, true);
    return tree.take();
}

}  // namespace engine::files::xlsx
