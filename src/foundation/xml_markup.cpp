// Reading XML text as TinyXML tells its markup apart, without parsing it: how deeply elements
// nest, and the rewriting that lets TinyXML keep the white space of texts.

#include "foundation/xml_markup.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <utility>

#include "foundation/format.h"
#include "foundation/xml.h"

namespace {

bool StartsWith(std::string_view text, size_t at, std::string_view prefix) {
  return text.compare(at, prefix.size(), prefix) == 0;
}

// The position just past the terminator, or the end of the text.
size_t SkipPast(std::string_view text, size_t at, std::string_view terminator) {
  const size_t found = text.find(terminator, at);
  return found == std::string_view::npos ? text.size() : found + terminator.size();
}

// How TinyXML steps through text and quoted values: by the bytes that a UTF-8 lead byte
// announces, whatever follows, when it reads UTF-8; byte by byte in the eight-bit encodings. A
// '<' or a quote within a step is no markup to TinyXML, and so none to the scans here.
enum class Stepping { kUtf8, kBytes };

size_t CharacterLength(char c, Stepping stepping) {
  const auto byte = static_cast<unsigned char>(c);
  if (stepping == Stepping::kBytes) return 1;
  if (byte < 0xC2) return 1;
  if (byte < 0xE0) return 2;
  if (byte < 0xF0) return 3;
  return byte < 0xF5 ? 4 : 1;
}

// The next '<' that TinyXML would see while reading text from `at`, or the end of the text.
size_t FindMarkup(std::string_view text, size_t at, Stepping stepping) {
  while (at < text.size() && text[at] != '<') at += CharacterLength(text[at], stepping);
  return std::min(at, text.size());
}

// The position just past the quoted value that begins at `at`, or the end of the text.
size_t SkipQuoted(std::string_view text, size_t at, Stepping stepping) {
  const char quote = text[at++];
  while (at < text.size() && text[at] != quote) at += CharacterLength(text[at], stepping);
  return std::min(at + 1, text.size());
}

// The position just past the '>' that ends an element's tag, skipping quoted attribute values.
size_t SkipTag(std::string_view text, size_t at, Stepping stepping, bool& self_closing) {
  self_closing = false;
  for (size_t i = at; i < text.size();) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      i = SkipQuoted(text, i, stepping);
    } else if (c == '>') {
      self_closing = i > at && text[i - 1] == '/';
      return i + 1;
    } else {
      ++i;
    }
  }
  return text.size();
}

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != prefix[i]) return false;
  }
  return true;
}

// The UTF-8 forms of the three characters that TinyXML reading UTF-8 skips as byte-order marks
// wherever it skips white space.
constexpr std::string_view kSkippedMarks[] = {"\xEF\xBB\xBF", "\xEF\xBF\xBE", "\xEF\xBF\xBF"};

size_t SkipSpace(std::string_view text, size_t at, Stepping stepping) {
  while (at < text.size()) {
    if (qvxIsXmlSpace(text[at])) {
      ++at;
    } else if (stepping == Stepping::kUtf8 &&
               std::any_of(std::begin(kSkippedMarks), std::end(kSkippedMarks),
                           [&](std::string_view mark) { return StartsWith(text, at, mark); })) {
      at += 3;
    } else {
      break;
    }
  }
  return std::min(at, text.size());
}

// TinyXML's letters of names: any byte beyond ASCII counts.
bool IsNameByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 127 || std::isalnum(byte) != 0 || c == '_' || c == '-' || c == '.' || c == ':';
}

// The declaration as TinyXML reads it: its three attributes with their values, anything else
// up to white space or '>', and the first '>' outside those values ends it. Where TinyXML
// fails, it stops reading, and so does the scan (the end of the text).
size_t SkipDeclaration(std::string_view text, size_t at, Stepping stepping) {
  while (at < text.size()) {
    if (text[at] == '>') return at + 1;
    at = SkipSpace(text, at, stepping);
    if (at == text.size()) break;
    if (StartsWithNoCase(text, at, "version") || StartsWithNoCase(text, at, "encoding") ||
        StartsWithNoCase(text, at, "standalone")) {
      while (at < text.size() && IsNameByte(text[at])) ++at;
      at = SkipSpace(text, at, stepping);
      if (at == text.size() || text[at] != '=') return text.size();
      at = SkipSpace(text, at + 1, stepping);
      if (at == text.size()) break;
      if (text[at] == '"' || text[at] == '\'') {
        at = SkipQuoted(text, at, stepping);
      } else {
        while (at < text.size() && !qvxIsXmlSpace(text[at]) && text[at] != '/' && text[at] != '>') {
          if (text[at] == '"' || text[at] == '\'') return text.size();
          ++at;
        }
      }
    } else {
      while (at < text.size() && text[at] != '>' && !qvxIsXmlSpace(text[at])) ++at;
    }
  }
  return text.size();
}

enum class Markup { kOther, kStart, kEnd, kEmpty };

struct ScannedMarkup {
  Markup kind;
  size_t end;  // just past the markup
};

// TinyXML's test for the first letter of an element's name: any byte beyond ASCII counts.
bool StartsName(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 127 || std::isalpha(byte) != 0 || c == '_';
}

// The markup that begins with the '<' at open, told apart and ended as TinyXML does, so that
// what it reads as text is what is seen here as text: comments, CDATA and end tags run to their
// terminators, the declaration and elements to the '>' outside quoted attribute values, and
// everything else TinyXML does not know (DOCTYPE, processing instructions, a '<' before no
// name) to the first '>'.
ScannedMarkup ScanMarkup(std::string_view text, size_t open, Stepping stepping) {
  if (StartsWithNoCase(text, open, "<?xml")) {
    return {Markup::kOther, SkipDeclaration(text, open + 5, stepping)};
  }
  if (StartsWith(text, open, "<!--")) return {Markup::kOther, SkipPast(text, open + 4, "-->")};
  if (StartsWith(text, open, "<![CDATA[")) return {Markup::kOther, SkipPast(text, open + 9, "]]>")};
  if (StartsWith(text, open, "</")) return {Markup::kEnd, SkipPast(text, open + 2, ">")};
  if (open + 1 < text.size() && StartsName(text[open + 1])) {
    bool self_closing = false;
    const size_t end = SkipTag(text, open + 1, stepping, self_closing);
    return {self_closing ? Markup::kEmpty : Markup::kStart, end};
  }
  return {Markup::kOther, SkipPast(text, open + 1, ">")};
}

// The character of the numeric reference at `at` ("&#32;", "&#x9;", hexadecimal with a small
// x as TinyXML reads it) and the position past it; none for anything else or beyond 0x10FFFF.
std::optional<std::pair<uint32_t, size_t>> NumericReference(std::string_view text, size_t at) {
  if (!StartsWith(text, at, "&#")) return std::nullopt;
  size_t i = at + 2;
  const bool hex = i < text.size() && text[i] == 'x';
  if (hex) ++i;
  const size_t first = i;
  uint32_t value = 0;
  for (; i < text.size() && text[i] != ';'; ++i) {
    const char c = text[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
    if (value > 0x10FFFF) return std::nullopt;
  }
  if (i == first || i == text.size()) return std::nullopt;
  return std::make_pair(value, i + 1);
}

// The white space that the text stands for, when it stands for nothing else: raw white space
// and references to it.
std::optional<std::string> BlankValue(std::string_view text) {
  std::string value;
  for (size_t i = 0; i < text.size();) {
    if (qvxIsXmlSpace(text[i])) {
      value += text[i++];
      continue;
    }
    const auto reference = NumericReference(text, i);
    if (!reference || reference->first > 0x7F ||
        !qvxIsXmlSpace(static_cast<char>(reference->first))) {
      return std::nullopt;
    }
    value += static_cast<char>(reference->first);
    i = reference->second;
  }
  return value;
}

constexpr const char* kSkippedMarkReferences[] = {"&#xFEFF;", "&#xFFFE;", "&#xFFFF;"};

// The content of an element that holds only text, protected as qvxProtectXmlTexts says; the
// skipped marks become references too.
std::string ProtectText(std::string_view text) {
  if (const std::optional<std::string> blank = BlankValue(text)) {
    return "<![CDATA[" + *blank + "]]>";
  }
  std::string protected_text;
  protected_text.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t length = std::min(CharacterLength(text[i], Stepping::kUtf8), text.size() - i);
    const std::string_view character = text.substr(i, length);
    const auto* mark = std::find(std::begin(kSkippedMarks), std::end(kSkippedMarks), character);
    if (length == 1 && qvxIsXmlSpace(character[0])) {
      protected_text += qvxFormat("&#x%02X;", static_cast<unsigned>(character[0]));
    } else if (mark != std::end(kSkippedMarks)) {
      protected_text += kSkippedMarkReferences[mark - std::begin(kSkippedMarks)];
    } else {
      protected_text.append(character);
    }
    i += length;
  }
  return protected_text;
}

int NestingDepth(std::string_view text, Stepping stepping) {
  int depth = 0;
  int deepest = 0;
  size_t i = 0;
  while (i < text.size()) {
    const size_t open = FindMarkup(text, i, stepping);
    if (open == text.size()) break;
    const auto [kind, end] = ScanMarkup(text, open, stepping);
    if (kind == Markup::kEnd && depth > 0) --depth;
    if (kind == Markup::kStart) deepest = std::max(deepest, ++depth);
    if (kind == Markup::kEmpty) deepest = std::max(deepest, depth + 1);
    i = end;
  }
  return deepest;
}

}  // namespace

std::string qvxProtectXmlTexts(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  bool after_start = false;
  size_t i = 0;
  while (i < text.size()) {
    const size_t open = FindMarkup(text, i, Stepping::kUtf8);
    if (open == text.size()) {
      result.append(text.substr(i));
      break;
    }
    const std::string_view content = text.substr(i, open - i);
    if (after_start && !content.empty() && StartsWith(text, open, "</")) {
      result += ProtectText(content);
    } else {
      result.append(content);
    }
    const ScannedMarkup markup = ScanMarkup(text, open, Stepping::kUtf8);
    result.append(text.substr(open, markup.end - open));
    after_start = markup.kind == Markup::kStart;
    i = markup.end;
  }
  return result;
}

int qvxXmlNestingDepth(std::string_view text) {
  // TinyXML reads a document as UTF-8 or byte by byte, as its declaration says; either way the
  // deeper count holds.
  return std::max(NestingDepth(text, Stepping::kUtf8), NestingDepth(text, Stepping::kBytes));
}
