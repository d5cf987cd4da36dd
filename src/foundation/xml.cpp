// XML values as variants over TinyXML, and the nesting pre-scan that guards every parse.

#include "foundation/xml.h"

#include <tinyxml.h>

#include "foundation/format.h"

namespace {

bool StartsWith(std::string_view text, size_t at, std::string_view prefix) {
  return text.compare(at, prefix.size(), prefix) == 0;
}

// The position just past the terminator, or the end of the text.
size_t SkipPast(std::string_view text, size_t at, std::string_view terminator) {
  const size_t found = text.find(terminator, at);
  return found == std::string_view::npos ? text.size() : found + terminator.size();
}

// The position just past the '>' that ends a tag, skipping quoted attribute values.
size_t SkipTag(std::string_view text, size_t at, bool& self_closing) {
  char quote = 0;
  for (size_t i = at; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      self_closing = i > at && text[i - 1] == '/';
      return i + 1;
    }
  }
  self_closing = false;
  return text.size();
}

}  // namespace

int qvxXmlNestingDepth(std::string_view text) {
  int depth = 0;
  int deepest = 0;
  size_t i = 0;
  while (i < text.size()) {
    const size_t open = text.find('<', i);
    if (open == std::string_view::npos) break;
    if (StartsWith(text, open, "<!--")) {
      i = SkipPast(text, open + 4, "-->");
    } else if (StartsWith(text, open, "<![CDATA[")) {
      i = SkipPast(text, open + 9, "]]>");
    } else if (StartsWith(text, open, "<?")) {
      i = SkipPast(text, open + 2, "?>");
    } else if (StartsWith(text, open, "<!")) {
      bool ignored;
      i = SkipTag(text, open + 2, ignored);
    } else if (StartsWith(text, open, "</")) {
      if (depth > 0) --depth;
      i = SkipPast(text, open + 2, ">");
    } else {
      bool self_closing = false;
      i = SkipTag(text, open + 1, self_closing);
      if (!self_closing)
        deepest = std::max(deepest, ++depth);
      else
        deepest = std::max(deepest, depth + 1);
    }
  }
  return deepest;
}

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
