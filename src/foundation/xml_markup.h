// XML text read as TinyXML tells its markup apart, without parsing it. The nesting depth of
// elements is declared with the other XML helpers (foundation/xml.h).

#pragma once

#include <string>
#include <string_view>

// White space as TinyXML knows it: isspace in the C locale.
inline bool qvxIsXmlSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The text with the content of every element that holds only text written so that TinyXML
// keeps it exactly in either of its white-space modes: each white-space character becomes a
// reference, which TinyXML never condenses, and blank content, which it would drop as a mere
// gap between elements, a CDATA section. Markup and the gaps between elements stay as they
// are. The text is UTF-8.
std::string qvxProtectXmlTexts(std::string_view text);
