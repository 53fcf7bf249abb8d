// Text as the engine's interfaces carry it (UTF-16, COM-allocated strings)
// and as the log writes it (UTF-8 JSON), and the little parsing the engine
// does of addresses.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace standin {

using json = nlohmann::json;

std::string utf8(const wchar_t* s);
std::wstring wide(const std::string& s);
// A copy the caller frees with CoTaskMemFree, as every LPWSTR out-parameter.
HRESULT co_string(const std::wstring& s, LPWSTR* out);
std::string hex(HRESULT hr);
std::string guid_text(REFIID g);
std::string base64(const std::string& bytes);
json rect_json(const RECT& r);
// '*' any run, '?' one character, over the whole text (a resource filter).
bool matches_wildcard(std::wstring_view pattern, std::wstring_view text);
// A parameter of an address's query, percent-decoded.
std::string query_value(const std::string& uri, const std::string& name);

}  // namespace standin
