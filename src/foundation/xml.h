// Values between XML documents and variants, and the guard that every XML parse of the library
// goes through: a document nested deeper than the parsers' recursion can bear is refused first.

#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "foundation/exception.h"
#include "foundation/variant.h"

class TiXmlDocument;
class TiXmlElement;
class TiXmlNode;

// The recursive parsers overflow the stack between a thousand and ten thousand levels.
inline constexpr int kMaxXmlDepth = 256;

// The deepest nesting of elements in the text, from a cheap scan that tells markup apart as
// TinyXML does: comments, CDATA, declarations, processing instructions and quoted attribute
// values are skipped, and markup TinyXML does not know ends at its first '>'.
int qvxXmlNestingDepth(std::string_view text);
// Fails through the handler (or with code 8, logged) when the nesting is deeper than the limit.
void qvxCheckXmlDepth(std::string_view text, qvxFailureHandler fail = nullptr);
// The text followed by zeros, as TinyXML must be given it: its UTF-8 reader steps over the
// whole length that a lead byte announces without looking for the end, so a lead byte among the
// last three bytes would take it past the terminator.
std::string qvxPaddedXmlText(std::string_view text);
// qvxCheckXmlDepth, then TinyXML's parse of the padded text; false when TinyXML reports an
// error.
bool qvxParseXml(TiXmlDocument& document, const std::string& text,
                 qvxFailureHandler fail = nullptr);
// qvxParseXml for documents whose texts are data, such as a user's notes: the text of every
// element that holds only text keeps its white space exactly (leading, trailing, repeated, or
// nothing but white space). TinyXML condenses white space through a switch that every parse
// in the process reads, so the switch is left alone and the text is rewritten before the parse
// so that TinyXML finds nothing to condense. The text is UTF-8.
bool qvxParseXmlKeepingWhiteSpace(TiXmlDocument& document, const std::string& text,
                                  qvxFailureHandler fail = nullptr);

// Appends an element holding value.ToString() as its only text; returns the appended element.
TiXmlElement* qvxXmlAddElement(TiXmlNode& parent, const std::string& name, const qvxVariant& value);
// The text of the first child element of that name (the node itself for an empty name): an
// empty variant when there is none, "" when its first child is not text.
qvxVariant qvxXmlGetElementValue(const TiXmlNode* node, const std::string& name);
// The element reached through the first child element of each name in turn, or null.
const TiXmlElement* qvxXmlFollowPath(const TiXmlNode* node, std::span<const std::string> names);
inline const TiXmlElement* qvxXmlFindPath(const TiXmlNode* node,
                                          std::span<const std::string> names) {
  return qvxXmlFollowPath(node, names);
}
// The text of the element reached: an empty variant when the path fails or its first child is
// not text, "" when it has no child.
qvxVariant qvxXmlGetValueAtPath(const TiXmlNode* node, std::span<const std::string> names);
