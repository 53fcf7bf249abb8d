// Finding the installed WebView2 runtime without Microsoft's loader: the
// documented environment variables, the Edge updater's registry entries per
// channel, per machine and per user, and the runtime's client DLL.
//
// The decisions are pure functions over what was read (variables, registry
// values, file existence) so they can be tested without a runtime.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell::win32 {

// The environment variables the runtime documents, as read at start (an
// unset variable reads as empty), then filled from administrators' policies
// where no variable set them.
struct RuntimeOverrides {
  std::wstring browser_executable_folder{};   // WEBVIEW2_BROWSER_EXECUTABLE_FOLDER
  std::wstring user_data_folder{};            // WEBVIEW2_USER_DATA_FOLDER
  std::wstring release_channel_preference{};  // WEBVIEW2_RELEASE_CHANNEL_PREFERENCE (legacy name)
  std::wstring channel_search_kind{};         // WEBVIEW2_CHANNEL_SEARCH_KIND
  std::wstring release_channels{};            // WEBVIEW2_RELEASE_CHANNELS
  std::wstring additional_browser_arguments{};  // WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS
  bool browser_executable_folder_by_policy = false;  // the folder came from a policy, not the variable
};

RuntimeOverrides read_runtime_overrides();

enum class Hive { machine, user };

// Reads `value` of key `subkey` under HKLM or HKCU as text, or nothing when
// it is absent; each reader below says which view and which types it reads.
using RegistryReader = std::function<std::optional<std::wstring>(Hive, std::wstring_view subkey, std::wstring_view value)>;

// Administrators' policies for the runtime live under this key, one subkey
// per setting (BrowserExecutableFolder, UserDataFolder,
// AdditionalBrowserArguments, ChannelSearchKind, ReleaseChannels, and the
// older ReleaseChannelPreference).
inline constexpr std::wstring_view kRuntimePolicyKey = L"Software\\Policies\\Microsoft\\Edge\\WebView2";

// Fills each setting that no environment variable set from its policy: per
// machine before per user, in each the value named after the executable's
// file name, else the value "*" (which does not apply to the data folder).
// `policies` reads a policy's value as text (a number in decimal).
RuntimeOverrides apply_runtime_policies(RuntimeOverrides overrides, std::wstring_view exe_file_name,
                                        const RegistryReader& policies);

enum class Channel { stable = 0, beta = 1, dev = 2, canary = 3 };

// The Edge updater's client GUID of a channel, "{...}".
std::wstring_view channel_guid(Channel channel);

// Channels in the order they are searched: most stable first, reversed when
// either search-kind variable is "1", limited to WEBVIEW2_RELEASE_CHANNELS
// when that is set (comma-separated 0-3; an entry that is not one of those
// counts as 0).
std::vector<Channel> channel_search_order(const RuntimeOverrides& overrides);

struct RuntimeVersion {
  std::array<std::uint32_t, 4> parts{};
  auto operator<=>(const RuntimeVersion&) const = default;
};
// "a.b.c.d", each part decimal.
std::optional<RuntimeVersion> parse_runtime_version(std::wstring_view text);

// Older runtimes lack interfaces this backend relies on.
inline constexpr RuntimeVersion kMinimumRuntimeVersion{{86, 0, 616, 0}};

// The runtime's client DLL inside a version folder, for this process's
// architecture.
std::wstring_view client_dll_relative_path();

using FileExists = std::function<bool(const std::wstring& path)>;

// How the entry point is told where the runtime came from.
enum class RuntimeKind : int { installed = 0, fixed_version = 1 };

struct RuntimeLocation {
  std::wstring client_dll;
  RuntimeKind kind = RuntimeKind::installed;
};

// Where to load the runtime from: the folder of WEBVIEW2_BROWSER_EXECUTABLE_FOLDER
// (relative to `exe_folder` unless absolute) when it is set, else the first
// installed channel in search order whose version folder (ClientState
// value "EBWebView") holds a runtime of at least the minimum version, per
// machine before per user. Nothing if there is none.
std::optional<RuntimeLocation> find_runtime(const RuntimeOverrides& overrides, std::wstring_view exe_folder,
                                            const RegistryReader& registry, const FileExists& exists);

// The engine's data folder: WEBVIEW2_USER_DATA_FOLDER when set, else the
// application's folder under the local application-data folder.
std::wstring user_data_folder(const RuntimeOverrides& overrides, std::wstring_view local_app_data,
                              std::wstring_view identifier);

// Extra engine arguments: the window's own, then the environment's.
std::wstring browser_arguments(std::wstring_view from_window, const RuntimeOverrides& overrides);

// True for "C:\..." , "C:/...", "\\server\..." and "\..." forms.
bool is_absolute_path(std::wstring_view path);
std::wstring join_path(std::wstring_view folder, std::wstring_view name);

// --- What discovery reads on this machine ---------------------------------

// REG_SZ `value` of `subkey` under HKLM or HKCU, 32-bit view: where the Edge
// updater records installed runtimes.
std::optional<std::wstring> read_registry(Hive hive, std::wstring_view subkey, std::wstring_view value);

// A policy's value, in the registry's own view: text, or a number in decimal.
std::optional<std::wstring> read_policy(Hive hive, std::wstring_view subkey, std::wstring_view value);

bool file_exists(const std::wstring& path);

// This executable's path, and its folder.
std::wstring exe_path();
std::wstring exe_folder();

// The user's local application-data folder (created if missing), or empty.
std::wstring local_app_data();

// The runtime's settings for this process: the documented environment
// variables, then administrators' policies for what they leave unset.
RuntimeOverrides read_runtime_settings();

}  // namespace shell::win32
