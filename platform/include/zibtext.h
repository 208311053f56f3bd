// Text helpers used across the layers: UTF-8 <-> UTF-16, the length of a
// terminated UTF-16 string, and the case of ASCII letters.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "wtypes.h"

namespace zib {

// Ill-formed input (bad UTF-8 bytes, unpaired surrogates) becomes U+FFFD.
ZIB_EXPORT std::u16string Utf8ToUtf16(std::string_view text);
ZIB_EXPORT std::string Utf16ToUtf8(std::u16string_view text);

// The same conversions, empty when the input is ill-formed.
ZIB_EXPORT std::optional<std::u16string> Utf8ToUtf16Exact(std::string_view text);
ZIB_EXPORT std::optional<std::string> Utf16ToUtf8Exact(std::u16string_view text);

// Units before the terminator; 0 for a null pointer.
inline size_t WideLength(const WCHAR* text) {
  if (!text) return 0;
  return std::char_traits<char16_t>::length(text);
}

// A null pointer reads as empty text.
inline std::string Utf16ToUtf8(const WCHAR* text) { return Utf16ToUtf8(std::u16string_view(text, WideLength(text))); }

// Case of the ASCII letters only: every other unit (the bytes of multi-byte
// UTF-8 characters included) stays as it is.
template <class Char>
constexpr Char AsciiLower(Char c) {
  return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}
template <class Char>
constexpr Char AsciiUpper(Char c) {
  return c >= Char('a') && c <= Char('z') ? static_cast<Char>(c - Char('a') + Char('A')) : c;
}

inline std::string AsciiLowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}
inline std::string AsciiUpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

template <class Char>
constexpr bool EqualsIgnoringAsciiCase(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}
inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) { return EqualsIgnoringAsciiCase<char>(a, b); }
inline bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  return EqualsIgnoringAsciiCase<char16_t>(a, b);
}

}  // namespace zib
