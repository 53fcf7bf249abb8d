/*
 * Turns values into the text that the log and the COM interfaces need, and picks addresses apart.
 * The two converters each call Windows twice, first for the length and then to fill a string of
 * that size. Nothing is shared between calls: the functions work from their arguments alone, and
 * only co_string hands out memory that the caller must free.
 */
#include "text.hpp"

#include <objbase.h>

#include <algorithm>
#include <cstdio>

namespace standin {

std::string utf8(const wchar_t* s) {
  if (s == nullptr) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
  // The length counts the terminator because the input length was given as -1, so 1 means an empty
  // string and 0 a failed conversion.
  if (n <= 1) return {};
  std::string out(static_cast<std::size_t>(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring wide(const std::string& s) {
  // MultiByteToWideChar fails on a length of zero, so empty input is answered first. The explicit
  // length elsewhere means no terminator is counted.
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

HRESULT co_string(const std::wstring& s, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  auto* p = static_cast<wchar_t*>(CoTaskMemAlloc((s.size() + 1) * sizeof(wchar_t)));
  if (p == nullptr) return E_OUTOFMEMORY;
  std::copy(s.begin(), s.end(), p);
  p[s.size()] = L'\0';
  *out = p;
  return S_OK;
}

std::string hex(HRESULT hr) {
  char buf[16];
  // The cast prints a negative HRESULT as its bits: E_POINTER gives 0x80004003.
  std::snprintf(buf, sizeof buf, "0x%08lX", static_cast<unsigned long>(hr));
  return buf;
}

std::string guid_text(REFIID g) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

std::string base64(const std::string& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += {digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], digits[v & 63]};
  }
  // One byte left over gives two digits and two pads, two bytes give three digits and one: "M"
  // becomes TQ== and "Ma" becomes TWE=.
  if (i + 1 == bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out += {digits[v >> 18], digits[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += {digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], '='};
  }
  return out;
}

json rect_json(const RECT& r) { return json::array({r.left, r.top, r.right, r.bottom}); }

bool matches_wildcard(std::wstring_view pattern, std::wstring_view text) {
  // '*' any run, '?' one character, over the whole text.
  std::size_t p = 0, t = 0, star = std::wstring_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      mark = t;
    } else if (star != std::wstring_view::npos) {
      // On a mismatch the last '*' takes one more character and matching resumes after it. With
      // *ab against aab, the first try fails at the second a, mark moves to 1, and ab then
      // matches.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

std::string query_value(const std::string& uri, const std::string& name) {
  std::size_t query = uri.find('?');
  if (query == std::string::npos) return {};
  std::string rest = uri.substr(query + 1, uri.find('#') == std::string::npos ? std::string::npos
                                                                              : uri.find('#') - query - 1);
  for (std::size_t at = 0; at <= rest.size();) {
    std::size_t end = rest.find('&', at);
    if (end == std::string::npos) end = rest.size();
    std::string pair = rest.substr(at, end - at);
    // The name is compared undecoded and the first match wins. An absent parameter and an empty
    // one both give an empty string.
    if (pair.rfind(name + "=", 0) == 0) {
      std::string value = pair.substr(name.size() + 1), out;
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size()) {
          out.push_back(static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16)));
          i += 2;
        } else {
          out.push_back(value[i] == '+' ? ' ' : value[i]);
        }
      }
      return out;
    }
    at = end + 1;
  }
  return {};
}

}  // namespace standin
