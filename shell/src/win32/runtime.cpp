/*
 * Works out which WebView2 client DLL to load, and the data folder and engine arguments that go
 * with it. Settings are gathered first: read_runtime_settings reads the environment variables and
 * lets policies fill the fields left empty, and find_runtime, user_data_folder and
 * browser_arguments take that result. The lookups receive the registry and the file system as
 * callables, whose signatures read_registry, read_policy and file_exists at the end match. Nothing
 * is cached, so a second call reads the machine again. What is absent comes back as an empty
 * string or nullopt.
 */
#include "win32/runtime.hpp"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>

namespace shell::win32 {
namespace {

std::wstring read_variable(const wchar_t* name) {
  // With no buffer the call returns the size including the terminator, while the second call
  // returns the length without it: for "1" that is 2, then 1, so the resize drops the terminator.
  // A variable set to nothing ends up empty like an unset one, so a policy can still fill it.
  DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return {};
  std::wstring value(n, L'\0');
  n = GetEnvironmentVariableW(name, value.data(), n);
  value.resize(n);
  return value;
}

// Strips spaces and tabs only. The result points into the caller's text and must not outlive it.
std::wstring_view trim(std::wstring_view s) {
  while (!s.empty() && (s.front() == L' ' || s.front() == L'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == L' ' || s.back() == L'\t')) s.remove_suffix(1);
  return s;
}

std::wstring_view last_component(std::wstring_view path) {
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.remove_suffix(1);
  auto cut = path.find_last_of(L"\\/");
  return cut == std::wstring_view::npos ? path : path.substr(cut + 1);
}

}  // namespace

RuntimeOverrides read_runtime_overrides() {
  return RuntimeOverrides{
      .browser_executable_folder = read_variable(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"),
      .user_data_folder = read_variable(L"WEBVIEW2_USER_DATA_FOLDER"),
      .release_channel_preference = read_variable(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE"),
      .channel_search_kind = read_variable(L"WEBVIEW2_CHANNEL_SEARCH_KIND"),
      .release_channels = read_variable(L"WEBVIEW2_RELEASE_CHANNELS"),
      .additional_browser_arguments = read_variable(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"),
  };
}

RuntimeOverrides apply_runtime_policies(RuntimeOverrides overrides, std::wstring_view exe_file_name,
                                        const RegistryReader& policies) {
  // The hive is the outer loop, so a machine-wide "*" wins over a user's value named after the
  // executable. An empty value counts as absent and the search goes on.
  auto policy = [&](std::wstring_view setting, bool for_all_apps) -> std::wstring {
    std::wstring key(kRuntimePolicyKey);
    key += L'\\';
    key += setting;
    for (Hive hive : {Hive::machine, Hive::user}) {
      if (!exe_file_name.empty()) {
        if (auto v = policies(hive, key, exe_file_name); v && !v->empty()) return *v;
      }
      if (for_all_apps) {
        if (auto v = policies(hive, key, L"*"); v && !v->empty()) return *v;
      }
    }
    return {};
  };
  auto fill = [&](std::wstring& field, std::wstring_view setting, bool for_all_apps = true) {
    if (field.empty()) field = policy(setting, for_all_apps);
  };
  // Tested apart from the other settings because, once the field is filled, nothing else tells a
  // policy's folder from the variable's.
  if (overrides.browser_executable_folder.empty()) {
    overrides.browser_executable_folder = policy(L"BrowserExecutableFolder", true);
    overrides.browser_executable_folder_by_policy = !overrides.browser_executable_folder.empty();
  }
  // Without "*", an empty exe_file_name leaves no value to ask for, and the field stays empty.
  fill(overrides.user_data_folder, L"UserDataFolder", false);
  fill(overrides.additional_browser_arguments, L"AdditionalBrowserArguments");
  fill(overrides.channel_search_kind, L"ChannelSearchKind");
  fill(overrides.release_channel_preference, L"ReleaseChannelPreference");
  fill(overrides.release_channels, L"ReleaseChannels");
  return overrides;
}

// The braces are part of the text because find_runtime appends it to the registry key as it is.
std::wstring_view channel_guid(Channel channel) {
  switch (channel) {
    case Channel::stable: return L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
    case Channel::beta: return L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}";
    case Channel::dev: return L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}";
    case Channel::canary: return L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}";
  }
  return {};
}

std::vector<Channel> channel_search_order(const RuntimeOverrides& overrides) {
  std::vector<Channel> order{Channel::stable, Channel::beta, Channel::dev, Channel::canary};
  if (std::wstring_view listed = trim(overrides.release_channels); !listed.empty()) {
    // The list only marks which channels are wanted, so duplicates and its own order have no
    // effect: "3,1" still searches beta before canary. In "2,,x" the empty entry and the "x" both
    // mark 0, which gives stable and dev.
    std::array<bool, 4> wanted{};
    while (true) {
      auto comma = listed.find(L',');
      std::wstring_view item = trim(listed.substr(0, comma));
      int index = 0;
      if (item.size() == 1 && item[0] >= L'0' && item[0] <= L'3') index = item[0] - L'0';
      wanted[static_cast<std::size_t>(index)] = true;
      // Has to come before the remove_prefix: npos + 1 wraps to 0, so the last entry would be read
      // again forever.
      if (comma == std::wstring_view::npos) break;
      listed.remove_prefix(comma + 1);
    }
    std::erase_if(order, [&](Channel c) { return !wanted[static_cast<std::size_t>(c)]; });
  }
  // Reversing after the filter keeps the limit: "1,3" becomes canary, then beta. Any value other
  // than "1" leaves the order alone.
  if (trim(overrides.channel_search_kind) == L"1" || trim(overrides.release_channel_preference) == L"1") {
    std::reverse(order.begin(), order.end());
  }
  return order;
}

std::optional<RuntimeVersion> parse_runtime_version(std::wstring_view text) {
  RuntimeVersion v;
  for (std::size_t i = 0; i < 4; ++i) {
    if (text.empty() || text[0] < L'0' || text[0] > L'9') return std::nullopt;
    std::uint64_t part = 0;
    while (!text.empty() && text[0] >= L'0' && text[0] <= L'9') {
      part = part * 10 + static_cast<std::uint64_t>(text[0] - L'0');
      // Checked after every digit, so part is at most 0xFFFFFFFF before the next multiplication
      // and cannot overflow 64 bits.
      if (part > 0xFFFFFFFFu) return std::nullopt;
      text.remove_prefix(1);
    }
    v.parts[i] = static_cast<std::uint32_t>(part);
    if (i < 3) {
      if (text.empty() || text[0] != L'.') return std::nullopt;
      text.remove_prefix(1);
    }
  }
  // Anything after the fourth part rejects the whole text, such as a fifth part or a suffix.
  if (!text.empty()) return std::nullopt;
  return v;
}

std::wstring_view client_dll_relative_path() {
#if defined(__aarch64__)
  return L"EBWebView\\arm64\\EmbeddedBrowserWebView.dll";
#elif defined(__x86_64__)
  return L"EBWebView\\x64\\EmbeddedBrowserWebView.dll";
#else
  return L"EBWebView\\x86\\EmbeddedBrowserWebView.dll";
#endif
}

// A drive without a separator, as in "C:runtime", does not count as absolute, so find_runtime puts
// it under the executable's folder.
bool is_absolute_path(std::wstring_view path) {
  if (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) return true;
  return !path.empty() && (path[0] == L'\\' || path[0] == L'/');
}

std::wstring join_path(std::wstring_view folder, std::wstring_view name) {
  std::wstring out(folder);
  // An empty folder gets no separator, since a leading one would turn the name into a path from
  // the root.
  if (!out.empty() && out.back() != L'\\' && out.back() != L'/') out += L'\\';
  out += name;
  return out;
}

std::optional<RuntimeLocation> find_runtime(const RuntimeOverrides& overrides, std::wstring_view exe_folder,
                                            const RegistryReader& registry, const FileExists& exists) {
  if (!overrides.browser_executable_folder.empty()) {
    std::wstring folder = is_absolute_path(overrides.browser_executable_folder)
                              ? overrides.browser_executable_folder
                              : join_path(exe_folder, overrides.browser_executable_folder);
    std::wstring dll = join_path(folder, client_dll_relative_path());
    if (!exists(dll)) return std::nullopt;  // a set folder is used or nothing is
    return RuntimeLocation{std::move(dll), RuntimeKind::fixed_version};
  }
  // Channel comes before hive: a user's stable runtime is taken ahead of a machine-wide beta. An
  // entry that fails a check below only moves the search on to the next hive or channel.
  for (Channel channel : channel_search_order(overrides)) {
    std::wstring key = L"Software\\Microsoft\\EdgeUpdate\\ClientState\\";
    key += channel_guid(channel);
    for (Hive hive : {Hive::machine, Hive::user}) {
      std::optional<std::wstring> folder = registry(hive, key, L"EBWebView");
      if (!folder || folder->empty()) continue;
      std::optional<RuntimeVersion> version = parse_runtime_version(last_component(*folder));
      if (!version || *version < kMinimumRuntimeVersion) continue;
      std::wstring dll = join_path(*folder, client_dll_relative_path());
      // A registry entry can outlive its files, so the DLL itself must be there before the entry
      // counts.
      if (exists(dll)) return RuntimeLocation{std::move(dll), RuntimeKind::installed};
    }
  }
  return std::nullopt;
}

std::wstring user_data_folder(const RuntimeOverrides& overrides, std::wstring_view local_app_data,
                              std::wstring_view identifier) {
  if (!overrides.user_data_folder.empty()) return overrides.user_data_folder;
  return join_path(local_app_data, identifier);
}

// Each side is trimmed and a space is added only between two non-empty ones: " --a " and "--b"
// give "--a --b".
std::wstring browser_arguments(std::wstring_view from_window, const RuntimeOverrides& overrides) {
  std::wstring out(trim(from_window));
  std::wstring_view extra = trim(overrides.additional_browser_arguments);
  if (!extra.empty()) {
    if (!out.empty()) out += L' ';
    out += extra;
  }
  return out;
}

// --- What discovery reads on this machine ---------------------------------

namespace {

// `value` of `subkey` under HKLM or HKCU in the registry view `view` (0, or
// KEY_WOW64_32KEY): REG_SZ text, or with `numbers` also a REG_DWORD in decimal.
std::optional<std::wstring> read_value(Hive hive, std::wstring_view subkey, std::wstring_view value, REGSAM view,
                                       bool numbers) {
  HKEY key = nullptr;
  // The registry calls need terminated strings, which a string_view does not promise; hence the
  // copies.
  const std::wstring sub(subkey);
  if (RegOpenKeyExW(hive == Hive::machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, sub.c_str(), 0, KEY_READ | view,
                    &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  const std::wstring name(value);
  std::optional<std::wstring> out;
  DWORD bytes = 0;
  if (RegGetValueW(key, nullptr, name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &bytes) == ERROR_SUCCESS) {
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegGetValueW(key, nullptr, name.c_str(), RRF_RT_REG_SZ, nullptr, text.data(), &bytes) == ERROR_SUCCESS) {
      // The buffer is larger than the text and the reported size includes the terminator. Cutting
      // at the first null keeps comparisons such as the one with "1" working.
      text.resize(wcsnlen(text.c_str(), text.size()));
      out = std::move(text);
    }
  } else if (numbers) {
    // Reached only when the value is not REG_SZ. A REG_DWORD of 1 becomes "1", the form
    // channel_search_order compares with.
    DWORD number = 0;
    bytes = sizeof number;
    if (RegGetValueW(key, nullptr, name.c_str(), RRF_RT_REG_DWORD, nullptr, &number, &bytes) == ERROR_SUCCESS) {
      out = std::to_wstring(number);
    }
  }
  RegCloseKey(key);
  return out;
}

}  // namespace

std::optional<std::wstring> read_registry(Hive hive, std::wstring_view subkey, std::wstring_view value) {
  // The flag selects the 32-bit view even in a 64-bit process. A REG_DWORD reads as nothing here.
  return read_value(hive, subkey, value, KEY_WOW64_32KEY, false);
}

std::optional<std::wstring> read_policy(Hive hive, std::wstring_view subkey, std::wstring_view value) {
  return read_value(hive, subkey, value, 0, true);
}

bool file_exists(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  // A folder of that name does not count, and a path whose attributes cannot be read counts as
  // missing.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring exe_path() {
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A result equal to the buffer's size means the path was cut off, so the buffer doubles and
    // the call is repeated. A failed call returns 0 and gives an empty path.
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::wstring exe_folder() {
  std::wstring path = exe_path();
  auto cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

std::wstring local_app_data() {
  wchar_t path[MAX_PATH] = {};
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path))) return path;
  return {};
}

RuntimeOverrides read_runtime_settings() {
  std::wstring path = exe_path();
  auto cut = path.find_last_of(L"\\/");
  // Policy values are named after the bare file name, so the folder is cut off before the lookup.
  std::wstring file_name = cut == std::wstring::npos ? path : path.substr(cut + 1);
  return apply_runtime_policies(read_runtime_overrides(), file_name, read_policy);
}

}  // namespace shell::win32
