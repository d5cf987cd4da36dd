// UTF-8 and UTF-16 conversion of our own, with the system converter's handling of malformed
// input (each bad sequence becomes U+FFFD), and the ANSI code page through the platform.

#include "foundation/text_encoding.h"

#include <cstdint>

#include "platform/ansi_code_page.h"

namespace {

// Converts between UTF-8, UTF-16 and eight-bit texts, with UTF-16 as the hub: the code page
// functions reach UTF-8 in two steps through it. The public functions first cut their input at a
// zero character, then decode one code point at a time and append it in the target form. Latin-1
// skips the hub, since its bytes are already code points.
constexpr char32_t kReplacement = 0xFFFD;

// Without a zero, find gives npos and substr then keeps the whole text.
std::string_view UpToZero(std::string_view text) { return text.substr(0, text.find('\0')); }
std::u16string_view UpToZero(std::u16string_view text) { return text.substr(0, text.find(u'\0')); }

// Expects a valid code point and does no checking of its own. For example, U+20AC takes the
// three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    // The offset leaves 20 bits, ten for each surrogate: U+1F600 becomes 0xF600, which gives D83D
    // and DE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 | (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
  }
}

// One code point from UTF-8 at i, advancing i. A malformed sequence (bad lead, missing or bad
// continuation, overlong form, surrogate, beyond U+10FFFF) yields U+FFFD and advances past
// the longest valid prefix, at least one byte (Unicode 15, section 3.9, "maximal subpart").
char32_t DecodeUtf8(std::string_view text, size_t& i) {
  // The caller must ensure that i is below the size, as this read is unchecked.
  const auto lead = static_cast<uint8_t>(text[i++]);
  if (lead < 0x80) return lead;
  int length;
  char32_t c;
  // The bounds of the next continuation byte. Some leads narrow them for the first one: E0 and F0
  // raise the lower bound to refuse overlong forms, ED lowers the upper one to refuse surrogates,
  // and F4 to refuse values beyond U+10FFFF.
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 1, c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 2, c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 3, c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kReplacement;
  }
  for (int k = 0; k < length; ++k) {
    if (i >= text.size()) return kReplacement;
    const auto next = static_cast<uint8_t>(text[i]);
    // The offending byte is not consumed, so it is decoded next as a lead: E2 41 gives U+FFFD and
    // then "A".
    if (next < low || next > high) return kReplacement;
    low = 0x80, high = 0xBF;
    c = (c << 6) | (next & 0x3F);
    ++i;
  }
  return c;
}

}  // namespace

std::string qvxWideToUtf8(std::u16string_view wide) {
  wide = UpToZero(wide);
  std::string out;
  // Three bytes per unit is enough: a single unit needs at most three, and a surrogate pair needs
  // four for its two units.
  out.reserve(wide.size() * 3);
  for (size_t i = 0; i < wide.size(); ++i) {
    const char16_t unit = wide[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (wide[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(out, kReplacement);  // an unpaired surrogate
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

std::u16string qvxUtf8ToWide(std::string_view text) {
  text = UpToZero(text);
  std::u16string out;
  out.reserve(text.size());
  // The loop needs no step of its own, because decoding advances i by at least one byte.
  for (size_t i = 0; i < text.size();) AppendUtf16(out, DecodeUtf8(text, i));
  return out;
}

std::string qvxWideToAnsi(std::u16string_view wide) { return qvxOsUtf16ToAnsi(UpToZero(wide)); }

std::u16string qvxAnsiToWide(std::string_view text) { return qvxOsAnsiToUtf16(UpToZero(text)); }

std::string qvxAnsiToUtf8(std::string_view text) { return qvxWideToUtf8(qvxAnsiToWide(text)); }

std::string qvxUtf8ToAnsi(std::string_view text) { return qvxWideToAnsi(qvxUtf8ToWide(text)); }

std::string qvxLatin1ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The cast through unsigned char keeps bytes from 0x80 up from being sign-extended into huge
  // code points; E9 becomes C3 A9.
  for (const char c : UpToZero(text)) AppendUtf8(out, static_cast<unsigned char>(c));
  return out;
}

std::string qvxWindows1252ToUtf8(std::string_view text) {
  return qvxWideToUtf8(qvxOsWindows1252ToUtf16(UpToZero(text)));
}
