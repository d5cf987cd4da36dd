// Percent-encoding, joining a server and a path, and the text of an HTML page.

#include "foundation/url_text.h"

#include "foundation/format.h"
#include "foundation/no_case.h"
#include "foundation/text_list.h"

// Builds request addresses and reduces HTML replies to plain text. Encoding works on bytes, so a
// character of several UTF-8 bytes becomes several escapes, and a slash is escaped too; it
// therefore suits single components, not whole addresses.
std::string qvxUrlEncode(const std::string& text) {
  std::string encoded;
  for (const char c : text) {
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    encoded += kept ? std::string(1, c) : qvxFormat("%%%02x", static_cast<unsigned char>(c));
  }
  return encoded;
}

std::string qvxUrlCombine(const std::string& base, const std::string& path) {
  if (path.empty()) return base;
  std::string left = qvxTrim(base);
  if (!left.empty() && (left.back() == '\\' || left.back() == '/')) left.pop_back();
  std::string right = path;
  if (right.front() == '\\' || right.front() == '/') right.erase(0, 1);
  return left + '/' + right;
}

std::string qvxHtmlToText(const std::string& html) {
  // Folding keeps the length, so positions found in the lowered copy hold in the original text.
  const std::string lowered = qvxToLower(html);
  const size_t body = lowered.find("<body");
  const size_t body_end = lowered.find("</body>");
  std::string text = html;
  if (body != std::string::npos && body_end != std::string::npos && body_end > body) {
    text = html.substr(body, body_end - body);
    // The opening tag may carry attributes, so the cut goes to its closing bracket.
    const size_t tag_end = text.find('>');
    text.erase(0, tag_end == std::string::npos ? text.size() : tag_end + 1);
  }
  for (size_t open = text.find('<'); open != std::string::npos; open = text.find('<', open)) {
    const size_t close = text.find('>', open);
    if (close == std::string::npos) break;
    // The next search starts at the same position, where the following text has moved up.
    text.erase(open, close - open + 1);
  }
  return qvxTrim(text);
}
