// The XML metadata of a CZI file, parsed in place by rapidxml over a buffer the document owns,
// and the path walk by which the metadata readers address its elements.

#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include <rapidxml/rapidxml.hpp>

#include "foundation/buffer.h"
#include "foundation/io/file.h"
#include "foundation/variant.h"

namespace rapidxml {

class XmlDocument : public xml_document<char> {
 public:
  // Reads `count` bytes from the accessor's position and parses them. Nesting deeper than the
  // parser's recursion can bear, and text the parser rejects, fail with 1037.
  XmlDocument(qvxFileAccessor& accessor, uint32_t count);
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

 private:
  qvxBuffer text_;  // the parsed nodes point into it
};

}  // namespace rapidxml

using qvxXmlNode = rapidxml::xml_node<char>;

// The first child element of each name in turn (exact, case-sensitive), or null as soon as a
// step has none.
const qvxXmlNode* qvxXmlFollowPath(const qvxXmlNode* node,
                                   std::initializer_list<std::string_view> names);
// The first child element of that name, or null.
const qvxXmlNode* qvxXmlChild(const qvxXmlNode* node, std::string_view name);
// The element's text; empty for a missing element.
qvxVariant qvxXmlText(const qvxXmlNode* node);
// The attribute's text; empty when the element or the attribute is missing.
std::string qvxXmlAttribute(const qvxXmlNode* node, std::string_view name);
