// XML values as variants over TinyXML, and the parses that go through the nesting guard.

#include "foundation/xml.h"

#include <tinyxml.h>

#include <algorithm>

#include "foundation/format.h"
#include "foundation/xml_markup.h"

namespace {

// The CDATA sections that protected blank content print as plain text again; their content is
// the same either way.
void UnmarkBlankSections(TiXmlNode& node) {
  for (TiXmlNode* child = node.FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (TiXmlText* text = child->ToText()) {
      const std::string_view value = text->Value();
      if (text->CDATA() && std::all_of(value.begin(), value.end(), qvxIsXmlSpace)) {
        text->SetCDATA(false);
      }
    } else {
      UnmarkBlankSections(*child);
    }
  }
}

}  // namespace

void qvxCheckXmlDepth(std::string_view text, qvxFailureHandler fail) {
  const int depth = qvxXmlNestingDepth(text);
  if (depth > kMaxXmlDepth) {
    qvxFail(fail, qvxErrorCode::kInvalidParameter,
            qvxFormat("XML nested %d levels deep (at most %d are read)", depth, kMaxXmlDepth));
  }
}

std::string qvxPaddedXmlText(std::string_view text) {
  // A lead byte announces at most four bytes, so three more zeros after the terminator suffice.
  std::string padded(text);
  padded.append(3, '\0');
  return padded;
}

bool qvxParseXml(TiXmlDocument& document, const std::string& text, qvxFailureHandler fail) {
  qvxCheckXmlDepth(text, fail);
  document.Parse(qvxPaddedXmlText(text).c_str());
  return !document.Error();
}

bool qvxParseXmlKeepingWhiteSpace(TiXmlDocument& document, const std::string& text,
                                  qvxFailureHandler fail) {
  qvxCheckXmlDepth(text, fail);
  document.Parse(qvxPaddedXmlText(qvxProtectXmlTexts(text)).c_str(), nullptr, TIXML_ENCODING_UTF8);
  UnmarkBlankSections(document);
  return !document.Error();
}

TiXmlElement* qvxXmlAddElement(TiXmlNode& parent, const std::string& name,
                               const qvxVariant& value) {
  const std::string content = value.ToString();  // a binary value fails before anything is added
  TiXmlElement element(name);
  element.InsertEndChild(TiXmlText(content));
  TiXmlNode* added = parent.InsertEndChild(element);
  return added != nullptr ? added->ToElement() : nullptr;
}

namespace {

// The text of an element's first child when that is a text node.
const TiXmlText* FirstText(const TiXmlElement* element) {
  const TiXmlNode* child = element->FirstChild();
  return child != nullptr ? child->ToText() : nullptr;
}

}  // namespace

qvxVariant qvxXmlGetElementValue(const TiXmlNode* node, const std::string& name) {
  if (node == nullptr) return {};
  const TiXmlElement* element =
      name.empty() ? node->ToElement() : node->FirstChildElement(name.c_str());
  if (element == nullptr) return {};
  const TiXmlText* text = FirstText(element);
  return qvxVariant(text != nullptr ? std::string(text->Value()) : std::string());
}

const TiXmlElement* qvxXmlFollowPath(const TiXmlNode* node, std::span<const std::string> names) {
  const TiXmlElement* element = node != nullptr ? node->ToElement() : nullptr;
  const TiXmlNode* current = node;
  for (const std::string& name : names) {
    if (current == nullptr) return nullptr;
    element = current->FirstChildElement(name.c_str());
    current = element;
  }
  return element;
}

qvxVariant qvxXmlGetValueAtPath(const TiXmlNode* node, std::span<const std::string> names) {
  const TiXmlElement* element = qvxXmlFollowPath(node, names);
  if (element == nullptr) return {};
  const TiXmlNode* child = element->FirstChild();
  if (child == nullptr) return qvxVariant(std::string());
  const TiXmlText* text = child->ToText();
  return text != nullptr ? qvxVariant(std::string(text->Value())) : qvxVariant();
}
