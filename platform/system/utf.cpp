/*
 * Converts text between UTF-8 and UTF-16 and checks UTF-8, with one strict decoder behind every
 * function that reads UTF-8. The decoder moves the caller's index past a valid character and
 * leaves it alone on a bad one, so each loop stops at the end of the string or at the first bad
 * sequence. There, validation answers false, the length count stops early and the converter
 * throws.
 */
#include <climits>

#include "platform/system/system.h"

namespace platform {
namespace {

[[noreturn]] void fail(const char* what) { throw ConversionError(what, kNoUnicodeTranslation); }

// Decodes one code point at s[i], advancing i; -1 when the sequence is not valid UTF-8.
long decode(std::string_view s, std::size_t& i) {
  unsigned char lead = static_cast<unsigned char>(s[i]);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  std::size_t len;
  long cp;
  long min;
  // C0 and C1 could only start overlong forms and F5 upwards would pass U+10FFFF, so they fall
  // through to -1 together with stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) len = 2, cp = lead & 0x1F, min = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF) len = 3, cp = lead & 0x0F, min = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4) len = 4, cp = lead & 0x07, min = 0x10000;
  else return -1;
  // Callers guarantee i < s.size(), so the subtraction cannot wrap.
  if (s.size() - i < len) return -1;
  for (std::size_t k = 1; k < len; ++k) {
    unsigned char c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (c & 0x3F);
  }
  // Rejects overlong forms, such as E0 80 80, which yields 0 where three bytes need at least
  // 0x800, and surrogates encoded as UTF-8.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  i += len;
  return cp;
}

void checkLength(std::size_t size) {
  if (size > static_cast<std::size_t>(INT_MAX)) throw std::overflow_error("Input string too long");
}

}  // namespace

bool isValidUtf8(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();)
    if (decode(utf8, i) < 0) return false;
  return true;
}

std::size_t utf16Length(std::string_view utf8) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    long cp = decode(utf8, i);
    if (cp < 0) break;
    n += cp >= 0x10000 ? 2 : 1;
  }
  return n;
}

std::u16string utf8ToUtf16(std::string_view utf8) {
  checkLength(utf8.size());
  std::u16string out;
  // Enough for any input: no character takes more UTF-16 units than UTF-8 bytes.
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    long cp = decode(utf8, i);
    if (cp < 0) fail("Invalid UTF-8 sequence in input string.");
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 here: the top ten bits, 0x3D, give D83D and the low ten, 0x200, give
      // DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
  checkLength(utf16.size());
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    unsigned long cp = utf16[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 1 >= utf16.size() || utf16[i + 1] < 0xDC00 || utf16[i + 1] > 0xDFFF)
        fail("Invalid UTF-16 sequence in input string.");
      // The ++i consumes the low half, so the loop's own step moves on to the next character.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[++i] - 0xDC00);
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      fail("Invalid UTF-16 sequence in input string.");
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace platform
