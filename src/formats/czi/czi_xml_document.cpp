/*
 * Loads XML text into a buffer, parses it there and offers lookups that accept a missing node. The
 * nodes point into that buffer, so they are usable only while the document lives.
 */
#include "formats/czi/czi_xml_document.h"

#include <cstring>
#include <string>

#include "formats/czi/czi_records.h"
#include "foundation/xml.h"

namespace rapidxml {

XmlDocument::XmlDocument(qvxFileAccessor& accessor, uint32_t count) {
  clear();
  // The extra byte holds the terminator the parser stops at; the 64-bit sum keeps the largest
  // count from wrapping to 0.
  text_.Allocate(uint64_t{count} + 1, "rapidxml::XmlDocument");
  char* text = reinterpret_cast<char*>(text_.GetPointer().Get());
  accessor.ReadExact({reinterpret_cast<uint8_t*>(text), count},
                     "rapidxml::XmlDocument::XmlDocument(qvxFileAccessor, const unsigned int)");
  text[count] = '\0';
  size_t start = 0;
  // Skips a UTF-8 byte order mark.
  if (count >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) start = 3;
  qvxCheckXmlDepth(std::string_view(text + start, count - start), qvxCziFail);
  try {
    parse<parse_default>(text + start);
  } catch (const parse_error& error) {
    qvxCziFail(std::string("CZI metadata: ") + error.what());
  }
}

}  // namespace rapidxml

// Null in gives null out, so lookups can be chained without checks between them.
const qvxXmlNode* qvxXmlChild(const qvxXmlNode* node, std::string_view name) {
  if (!node) return nullptr;
  return node->first_node(name.data(), name.size(), true);
}

const qvxXmlNode* qvxXmlFollowPath(const qvxXmlNode* node,
                                   std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    node = qvxXmlChild(node, name);
    if (!node) return nullptr;
  }
  return node;
}

// A missing element gives a variant without a value, an element without text an empty string.
qvxVariant qvxXmlText(const qvxXmlNode* node) {
  if (!node) return {};
  return std::string(node->value(), node->value_size());
}

std::string qvxXmlAttribute(const qvxXmlNode* node, std::string_view name) {
  if (!node) return {};
  const rapidxml::xml_attribute<char>* attribute =
      node->first_attribute(name.data(), name.size(), true);
  return attribute ? std::string(attribute->value(), attribute->value_size()) : std::string();
}
