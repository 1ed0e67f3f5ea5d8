// The two parts of an XML qualified name, "prefix:local", split at its first colon as the namespaces
// of XML read it (and libxml2 with them): a name of more colons keeps the others in its local name.
// Every reader that reads names itself splits them here.
#pragma once

#include <string_view>

namespace engine::files {

// The local name: after the prefix's colon, the whole name without one.
inline std::string_view local_name(std::string_view qname) {
  const size_t colon = qname.find(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

// The prefix, without its colon: "" for a name without one.
inline std::string_view name_prefix(std::string_view qname) {
  const size_t colon = qname.find(':');
  return colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
}

}  // namespace engine::files
