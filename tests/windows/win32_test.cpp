// The Win32 backend's decisions (runtime discovery, window geometry, the
// icon, the dialog's text, asset addresses) and a real window under Wine.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "shell/config.hpp"
#include "shell/context.hpp"
#include "win32/dialog.hpp"
#include "win32/session.hpp"
#include "win32/window.hpp"
#include "web_app/certificate_page.hpp"
#include "win32/loads.hpp"
#include "win32/permissions.hpp"
#include "win32/runtime.hpp"
#include "win32/webview.hpp"
#include "win32/display.hpp"
#include "win32/geometry.hpp"
#include "win32/icon.hpp"

namespace {

using namespace shell;
using namespace shell::win32;

// ------------------------------------------------------------ runtime discovery

constexpr wchar_t kClientState[] = L"Software\\Microsoft\\EdgeUpdate\\ClientState\\";

// A registry and file system made of a few entries.
struct FakeMachine {
  // Keyed by hive, key path and value name. A lookup must match all three exactly, letter case
  // included.
  std::map<std::tuple<Hive, std::wstring, std::wstring>, std::wstring> values;
  std::set<std::wstring> files;
  // Key paths in the order they were read, repeats included. They pile up over successive find()
  // calls, so a test that wants the reads of one call clears the list first.
  std::vector<std::wstring> asked;

  // Registers a folder for a channel the way discovery expects to find it, and puts the client DLL
  // below that folder. With with_dll false the registry entry stays but its file is absent, as
  // with a runtime that was removed badly.
  void install(Hive hive, Channel channel, const std::wstring& folder, bool with_dll = true) {
    values[{hive, std::wstring(kClientState) + std::wstring(channel_guid(channel)), L"EBWebView"}] = folder;
    if (with_dll) files.insert(folder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
  }
  // The reader holds a pointer to this machine, so the machine must outlive it. Later changes to
  // values are seen by a reader already handed out.
  RegistryReader registry() {
    return [this](Hive h, std::wstring_view key, std::wstring_view value) -> std::optional<std::wstring> {
      // Recorded before the lookup, so keys that do not exist are counted as well.
      asked.emplace_back(key);
      auto it = values.find({h, std::wstring(key), std::wstring(value)});
      if (it == values.end()) return std::nullopt;
      return it->second;
    };
  }
  // Runs the real search against this machine's entries. The exe argument is the folder that a
  // relative browser folder is resolved against; the default makes L"runtime" mean C:\App\runtime.
  std::optional<RuntimeLocation> find(const RuntimeOverrides& o, std::wstring_view exe = L"C:\\App") {
    return find_runtime(o, exe, registry(), [this](const std::wstring& path) { return files.contains(path); });
  }
};

// The last path component is the version that discovery reads. The per-machine stable (120) is
// deliberately lower than the per-user one (121), so a test that expects the machine's shows that
// the hive decided and not the version.
const std::wstring kMachineStable = L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\120.0.2210.91";
const std::wstring kUserStable = L"C:\\Users\\u\\AppData\\Local\\Microsoft\\EdgeWebView\\Application\\121.0.1.0";
const std::wstring kBeta = L"C:\\Program Files (x86)\\Microsoft\\Edge Beta\\Application\\122.0.5.0";
const std::wstring kCanary = L"C:\\Users\\u\\AppData\\Local\\Microsoft\\Edge SxS\\Application\\124.0.1.0";

// Must build the same path as FakeMachine::install, or each expected client_dll would differ from
// the one found.
std::wstring dll_in(const std::wstring& folder) { return folder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"; }

TEST(AroundTheWebApplication, NetworkFailuresShowTheOfflinePageAndNothingElse) {
  using L = shell::LoadFailure;
  // Keys are the raw status numbers, cast to the enum in the loop. 19 and -1 lie outside the run
  // from 0 to 18 and check that an unlisted status falls back to other instead of being taken for
  // a neighbour.
  const std::map<int, L> expected = {
      {0, L::other},     {1, L::tls},         {2, L::tls},        {3, L::tls},       {4, L::tls},
      {5, L::tls},       {6, L::unreachable}, {7, L::timed_out},  {8, L::other},     {9, L::reset},
      {10, L::reset},    {11, L::unreachable}, {12, L::refused},  {13, L::name_not_resolved},
      {14, L::cancelled}, {15, L::other},     {16, L::other},     {17, L::http_status}, {18, L::http_status},
      {19, L::other},    {-1, L::other}};
  for (const auto& [status, failure] : expected) {
    EXPECT_EQ(shell::win32::load_failure(static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(status)), failure) << status;
  }

  // What follows a failure, the offline page's countdowns among it, is the
  // web view's Rules' (tests/unit/view/offline_test.cpp, for both engines).
  EXPECT_EQ(shell::win32::certificate_problems(COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED), shell::kExpired);
  // A failure that has nothing to do with the certificate sets no problem bits.
  EXPECT_EQ(shell::win32::certificate_problems(COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT), 0u);
  // The escaped quote stays %22 inside the script's string literal. Decoded, it would end the
  // literal early.
  EXPECT_EQ(shell::win32::replace_script("http://vanto.localhost/x?a=%22"),
            L"location.replace(\"http://vanto.localhost/x?a=%22\");");
}

TEST(AroundTheWebApplication, PermissionsAreAskedOnlyForTheWebApplication) {
  // The origin that requests are held against: scheme, host and port.
  const shell::Url app = *shell::parse_url("http://localhost:3001/");
  constexpr auto kAsk = shell::PermissionRule::ask;
  constexpr auto kDeny = shell::PermissionRule::deny;
  // The first column is the permission kind as a number. Kinds 1, 2, 3, 4 and 6 are asked about
  // when the origin is the application's, whatever the path or query; the other kinds listed are
  // denied even there. A different scheme, port or host denies a kind that would otherwise be
  // asked, and so does an address that is empty or does not parse.
  const std::vector<std::tuple<int, std::string, shell::PermissionRule>> cases = {
      {1, "http://localhost:3001/", kAsk},          {2, "http://localhost:3001/a?b", kAsk},
      {3, "http://localhost:3001/", kAsk},          {4, "http://localhost:3001/", kAsk},
      {6, "http://localhost:3001/", kAsk},          {0, "http://localhost:3001/", kDeny},
      {5, "http://localhost:3001/", kDeny},         {7, "http://localhost:3001/", kDeny},
      {12, "http://localhost:3001/", kDeny},        {1, "https://localhost:3001/", kDeny},
      {1, "http://localhost:3002/", kDeny},         {4, "http://vanto.localhost/", kDeny},
      {4, "", kDeny},                               {4, "no address", kDeny},
      {8, "http://localhost:3001/", kDeny},         {13, "http://localhost:3001/", kDeny},
      {99, "http://localhost:3001/", kDeny}};
  for (const auto& [kind, uri, rule] : cases) {
    EXPECT_EQ(shell::win32::permission_rule_for(static_cast<COREWEBVIEW2_PERMISSION_KIND>(kind), uri, &app), rule)
        << kind << " " << uri;
  }
  // With no application address to compare with, no origin can match, so the request is denied.
  EXPECT_EQ(
      shell::win32::permission_rule_for(COREWEBVIEW2_PERMISSION_KIND_MICROPHONE, "http://localhost:3001/", nullptr),
      kDeny);
}

TEST(RuntimeDiscovery, NothingInstalledFindsNothing) {
  FakeMachine m;
  EXPECT_FALSE(m.find({}).has_value());
  // Every channel was looked at, per machine and per user.
  EXPECT_EQ(m.asked.size(), 8u);
}

TEST(RuntimeDiscovery, PicksTheInstalledRuntimeAndPrefersPerMachine) {
  // The stable list gives the hives and folders to install, beta adds a per-machine beta, and
  // expected is the folder whose DLL must be chosen, or nullopt for no runtime.
  struct Case {
    const char* what;
    std::vector<std::pair<Hive, std::wstring>> stable;
    bool beta;
    std::optional<std::wstring> expected;
  };
  // The channel outranks the hive, and the hive outranks the version: a per-user stable beats a
  // per-machine beta, and per-machine 120 beats per-user 121. The two version 86 rows stand on
  // either side of the minimum, 86.0.616.0. A folder whose last component is not a version is
  // passed over.
  const std::vector<Case> cases = {
      {"per machine", {{Hive::machine, kMachineStable}}, false, kMachineStable},
      {"per user", {{Hive::user, kUserStable}}, false, kUserStable},
      {"both", {{Hive::machine, kMachineStable}, {Hive::user, kUserStable}}, false, kMachineStable},
      {"stable before beta", {{Hive::user, kUserStable}}, true, kUserStable},
      {"beta when no stable", {}, true, kBeta},
      {"too old is skipped", {{Hive::machine, L"C:\\EdgeWebView\\Application\\86.0.615.99"}}, false, std::nullopt},
      {"oldest accepted", {{Hive::machine, L"C:\\EdgeWebView\\Application\\86.0.616.0"}}, false,
       L"C:\\EdgeWebView\\Application\\86.0.616.0"},
      {"not a version folder", {{Hive::machine, L"C:\\EdgeWebView\\Application"}}, false, std::nullopt},
  };
  for (const auto& c : cases) {
    // A new machine for each case, so that installs do not carry over.
    FakeMachine m;
    for (const auto& [hive, folder] : c.stable) m.install(hive, Channel::stable, folder);
    if (c.beta) m.install(Hive::machine, Channel::beta, kBeta);
    auto found = m.find({});
    if (!c.expected) {
      EXPECT_FALSE(found.has_value()) << c.what;
      // The checks below dereference found, so a case that expects nothing must stop here.
      continue;
    }
    ASSERT_TRUE(found.has_value()) << c.what;
    EXPECT_EQ(found->client_dll, dll_in(*c.expected)) << c.what;
    EXPECT_EQ(found->kind, RuntimeKind::installed) << c.what;
  }
}

TEST(RuntimeDiscovery, AFolderWithoutTheClientDllIsSkipped) {
  FakeMachine m;
  // The registry names this folder, but its DLL is missing. The search has to go on to the
  // per-user entry and not fail at the first registration it meets.
  m.install(Hive::machine, Channel::stable, kMachineStable, /*with_dll=*/false);
  m.install(Hive::user, Channel::stable, kUserStable);
  auto found = m.find({});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->client_dll, dll_in(kUserStable));
}

TEST(RuntimeDiscovery, ChannelOrderFollowsTheVariables) {
  using C = Channel;
  struct Case {
    RuntimeOverrides o;
    std::vector<C> order;
  };
  // A preference or search kind of "1" reverses the usual order. The release channels are a filter
  // and not an order: "3, 1" still gives beta before canary, and the blank after the comma does no
  // harm. Combined with the reversal, "0,3" gives canary before stable.
  const std::vector<Case> cases = {
      {{}, {C::stable, C::beta, C::dev, C::canary}},
      {{.release_channel_preference = L"1"}, {C::canary, C::dev, C::beta, C::stable}},
      {{.release_channel_preference = L"0"}, {C::stable, C::beta, C::dev, C::canary}},
      {{.channel_search_kind = L"1"}, {C::canary, C::dev, C::beta, C::stable}},
      {{.release_channels = L"2"}, {C::dev}},
      {{.release_channels = L"3, 1"}, {C::beta, C::canary}},
      {{.channel_search_kind = L"1", .release_channels = L"0,3"}, {C::canary, C::stable}},
      {{.release_channels = L"banana"}, {C::stable}},  // an invalid entry counts as 0
  };
  for (const auto& c : cases) EXPECT_EQ(channel_search_order(c.o), c.order);

  // The same order carried through a whole search. Stable and canary are both installed, so the
  // preference alone decides which one is found.
  FakeMachine m;
  m.install(Hive::machine, Channel::stable, kMachineStable);
  m.install(Hive::user, Channel::canary, kCanary);
  EXPECT_EQ(m.find({})->client_dll, dll_in(kMachineStable));
  EXPECT_EQ(m.find({.release_channel_preference = L"1"})->client_dll, dll_in(kCanary));
}

TEST(RuntimeDiscovery, BrowserFolderVariableIsUsedOrNothingIs) {
  FakeMachine m;
  // Installed for the whole test, so that each result below shows the folder setting taking
  // precedence over a runtime that the channel search would have found.
  m.install(Hive::machine, Channel::stable, kMachineStable);
  m.files.insert(L"D:\\Fixed\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
  m.files.insert(L"C:\\App\\runtime\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");

  auto fixed = m.find({.browser_executable_folder = L"D:\\Fixed"});
  ASSERT_TRUE(fixed);
  EXPECT_EQ(fixed->client_dll, L"D:\\Fixed\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
  EXPECT_EQ(fixed->kind, RuntimeKind::fixed_version);

  // A relative folder is taken from the executable's folder, C:\App by default in find(), and not
  // from the current directory.
  auto relative = m.find({.browser_executable_folder = L"runtime"});
  ASSERT_TRUE(relative);
  EXPECT_EQ(relative->client_dll, L"C:\\App\\runtime\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");

  // An empty folder: no runtime, even though one is installed.
  m.asked.clear();
  EXPECT_FALSE(m.find({.browser_executable_folder = L"D:\\Empty"}).has_value());
  // No registry key was read: once a folder is set, the channel search is not even started.
  EXPECT_TRUE(m.asked.empty());
}

TEST(RuntimeDiscovery, VersionText) {
  // Versions are held as four numbers, not as text.
  EXPECT_EQ(parse_runtime_version(L"120.0.2210.91")->parts, (std::array<std::uint32_t, 4>{120, 0, 2210, 91}));
  // Exactly four numeric parts are accepted. Fewer, more, an empty part, letters or a trailing
  // word are refused, and so is 99999999999, which does not fit the 32 bits of a part.
  for (const wchar_t* bad : {L"", L"120", L"120.0.1", L"120.0.1.2.3", L"120.0.1.x", L"a.b.c.d", L"1..2.3",
                             L"99999999999.0.0.0", L"120.0.1.2 beta"}) {
    // The message narrows each wchar_t to a char, which is enough because these texts are plain
    // ASCII.
    EXPECT_FALSE(parse_runtime_version(bad).has_value()) << std::string(bad, bad + wcslen(bad));
  }
  // The first differing part decides: 615 is below 616, so the 999 after it does not matter.
  EXPECT_LT(*parse_runtime_version(L"86.0.615.999"), kMinimumRuntimeVersion);
  // Compared as text, "100" would sort before "99".
  EXPECT_GT(*parse_runtime_version(L"100.0.0.0"), *parse_runtime_version(L"99.9.9999.9"));
}

TEST(RuntimeDiscovery, UserDataFolderAndArguments) {
  EXPECT_EQ(user_data_folder({}, L"C:\\Users\\u\\AppData\\Local", L"ai.vanto.desktop"),
            L"C:\\Users\\u\\AppData\\Local\\ai.vanto.desktop");
  // The override replaces the whole path, and the identifier is not appended to it.
  EXPECT_EQ(user_data_folder({.user_data_folder = L"E:\\data"}, L"C:\\Users\\u\\AppData\\Local", L"ai.vanto.desktop"),
            L"E:\\data");
  EXPECT_EQ(browser_arguments(L"", {}), L"");
  EXPECT_EQ(browser_arguments(L"--a", {}), L"--a");
  // Blanks around the variable's text are trimmed, so an empty first half leaves no leading space.
  EXPECT_EQ(browser_arguments(L"", {.additional_browser_arguments = L" --b "}), L"--b");
  // The program's own arguments come first, then the variable's, with a single space between them.
  EXPECT_EQ(browser_arguments(L"--a", {.additional_browser_arguments = L"--b=1"}), L"--a --b=1");
}

TEST(RuntimeDiscovery, ReadsTheDocumentedVariables) {
  // These calls change the environment of the whole test process, so the variables have to be
  // removed again before another test reads them.
  SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"D:\\Fixed");
  SetEnvironmentVariableW(L"WEBVIEW2_USER_DATA_FOLDER", L"E:\\data");
  SetEnvironmentVariableW(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"1");
  SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", L"--x");
  // Taken while the variables are set. The names are cleared before the first expectation, so a
  // failed check cannot leave them behind.
  const RuntimeOverrides o = read_runtime_overrides();
  for (const wchar_t* name : {L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"WEBVIEW2_USER_DATA_FOLDER",
                              L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"}) {
    // A null value deletes the variable, where an empty string would be a value.
    SetEnvironmentVariableW(name, nullptr);
  }
  EXPECT_EQ(o.browser_executable_folder, L"D:\\Fixed");
  EXPECT_EQ(o.user_data_folder, L"E:\\data");
  EXPECT_EQ(o.release_channel_preference, L"1");
  EXPECT_EQ(o.additional_browser_arguments, L"--x");
  // A variable that is not set reads as an empty string.
  EXPECT_TRUE(o.channel_search_kind.empty());
  // A second read sees the deletion, so nothing is cached from the first.
  EXPECT_TRUE(read_runtime_overrides().browser_executable_folder.empty());
}

TEST(RuntimeDiscovery, PoliciesFillWhatTheVariablesLeaveUnset) {
  // Each setting is a subkey of the policy key, and the name of the value in it is the executable
  // the policy is meant for, or "*".
  const std::wstring key = std::wstring(kRuntimePolicyKey) + L"\\";
  using Values = decltype(FakeMachine::values);
  // Applies a set of policy entries to overrides already read from the environment. The reader
  // points into the local policies object, which lives until the call has returned.
  auto apply = [&](const RuntimeOverrides& from_environment, const Values& values) {
    FakeMachine policies;
    policies.values = values;
    return apply_runtime_policies(from_environment, L"vanto-ai.exe", policies.registry());
  };
  const Hive M = Hive::machine;
  const Hive U = Hive::user;

  // None set: nothing changes.
  RuntimeOverrides none = apply({}, {});
  EXPECT_TRUE(none.browser_executable_folder.empty());
  EXPECT_FALSE(none.browser_executable_folder_by_policy);

  // Each setting, for this executable, per user.
  RuntimeOverrides all = apply({}, {{{U, key + L"BrowserExecutableFolder", L"vanto-ai.exe"}, L"D:\\Fixed"},
                                    {{U, key + L"UserDataFolder", L"vanto-ai.exe"}, L"E:\\data"},
                                    {{U, key + L"AdditionalBrowserArguments", L"vanto-ai.exe"}, L"--x"},
                                    {{U, key + L"ChannelSearchKind", L"vanto-ai.exe"}, L"1"},
                                    {{U, key + L"ReleaseChannelPreference", L"vanto-ai.exe"}, L"1"},
                                    {{U, key + L"ReleaseChannels", L"vanto-ai.exe"}, L"0,2"}});
  EXPECT_EQ(all.browser_executable_folder, L"D:\\Fixed");
  // Records that the folder came from a policy; it stays false when the environment supplied the
  // folder, as checked further down.
  EXPECT_TRUE(all.browser_executable_folder_by_policy);
  EXPECT_EQ(all.user_data_folder, L"E:\\data");
  EXPECT_EQ(all.additional_browser_arguments, L"--x");
  EXPECT_EQ(all.channel_search_kind, L"1");
  EXPECT_EQ(all.release_channel_preference, L"1");
  // Both settings from the policies act together: "0,2" leaves stable and dev, and the reversal
  // puts dev first.
  EXPECT_EQ(channel_search_order(all), (std::vector<Channel>{Channel::dev, Channel::stable}));

  // A variable wins over every policy.
  RuntimeOverrides env = apply({.browser_executable_folder = L"C:\\Env", .user_data_folder = L"C:\\EnvData"},
                               {{{M, key + L"BrowserExecutableFolder", L"vanto-ai.exe"}, L"D:\\Fixed"},
                                {{M, key + L"UserDataFolder", L"vanto-ai.exe"}, L"E:\\data"}});
  EXPECT_EQ(env.browser_executable_folder, L"C:\\Env");
  // A policy for the same setting exists, but since the variable was used the flag must not claim
  // it.
  EXPECT_FALSE(env.browser_executable_folder_by_policy);
  EXPECT_EQ(env.user_data_folder, L"C:\\EnvData");

  // Per machine before per user; in each, this executable before "*".
  struct Case {
    // One set of policy entries and the browser folder that must come out of it; an empty folder
    // means that no entry applied.
    Values values;
    std::wstring folder;
  };
  // The hive is settled before the name: a per-machine "*" beats a per-user entry for this very
  // executable. An empty per-machine value does not stop the search, which goes on to the per-user
  // "*".
  const std::vector<Case> cases = {
      {{{{M, key + L"BrowserExecutableFolder", L"*"}, L"M*"}, {{U, key + L"BrowserExecutableFolder", L"vanto-ai.exe"}, L"Uexe"}},
       L"M*"},
      {{{{M, key + L"BrowserExecutableFolder", L"*"}, L"M*"}, {{M, key + L"BrowserExecutableFolder", L"vanto-ai.exe"}, L"Mexe"}},
       L"Mexe"},
      {{{{U, key + L"BrowserExecutableFolder", L"*"}, L"U*"}}, L"U*"},
      {{{{U, key + L"BrowserExecutableFolder", L"other.exe"}, L"other"}}, L""},  // another program's
      {{{{M, key + L"BrowserExecutableFolder", L"vanto-ai.exe"}, L""}, {{U, key + L"BrowserExecutableFolder", L"*"}, L"U*"}},
       L"U*"},  // an empty value sets nothing
  };
  for (const Case& c : cases) EXPECT_EQ(apply({}, c.values).browser_executable_folder, c.folder);

  // "*" does not name a data folder: one folder for every program would mix their data.
  EXPECT_TRUE(apply({}, {{{M, key + L"UserDataFolder", L"*"}, L"E:\\shared"}}).user_data_folder.empty());

  // A folder from a policy is used the way the variable's is.
  FakeMachine m;
  // An installed runtime is there to be found, so an empty result can only come from the policy's
  // folder.
  m.install(Hive::machine, Channel::stable, kMachineStable);
  EXPECT_FALSE(m.find(all).has_value());  // its folder holds no runtime: nothing, not the installed one
}

// ------------------------------------------------------------ geometry

WindowSpec main_window_spec() {
  // Sizes are logical pixels of the client area, without the frame. At 144 dpi the 1280 by 840
  // become 1920 by 1260, and the minimum of 900 by 600 becomes 1350 by 900.
  WindowSpec spec;
  spec.title = "VANTO AI";
  spec.width = 1280;
  spec.height = 840;
  spec.min_width = 900;
  spec.min_height = 600;
  spec.center = true;
  return spec;
}

TEST(WindowGeometry, LogicalPixelsScaleWithTheMonitor) {
  const FrameInsets frame{8, 31, 8, 8};
  // Large enough for the biggest case, 2560 by 1680 plus its frame, so no size here is cut by the
  // work area.
  const RECT work{0, 0, 3840, 2100};
  struct Case {
    unsigned dpi;
    SIZE client;
  };
  // The scale is dpi / 96: at 120 it is 1.25, which turns 1280 into 1600 and 840 into 1050.
  for (const Case& c : {Case{96, {1280, 840}}, Case{120, {1600, 1050}}, Case{144, {1920, 1260}}, Case{192, {2560, 1680}}}) {
    const WindowPlacement p = place_window(main_window_spec(), c.dpi, work, frame);
    EXPECT_EQ(p.client.cx, c.client.cx) << c.dpi;
    EXPECT_EQ(p.client.cy, c.client.cy) << c.dpi;
    // The insets are added as given and not scaled again, so the frame adds 8 + 8 = 16 across and
    // 31 + 8 = 39 down at each dpi.
    EXPECT_EQ(p.outer.cx, c.client.cx + 16);
    EXPECT_EQ(p.outer.cy, c.client.cy + 39);
    ASSERT_TRUE(p.origin);
    // The outer size is what gets centred, frame included. At 96 dpi that is (3840 - 1296) / 2 =
    // 1272.
    EXPECT_EQ(p.origin->x, (3840 - p.outer.cx) / 2);
    EXPECT_EQ(p.origin->y, (2100 - p.outer.cy) / 2);
  }
}

TEST(WindowGeometry, CentresOnTheWorkAreaOfItsMonitor) {
  // The rectangle is left, top, right, bottom, so this work area is 1920 by 1040 and does not
  // start at zero. Centring has to add its corner: x is 1920 + 320 = 2240 and y is 40 + 100 = 140.
  const WindowPlacement p = place_window(main_window_spec(), 96, RECT{1920, 40, 3840, 1080}, {});
  ASSERT_TRUE(p.origin);
  EXPECT_EQ(p.origin->x, 1920 + (1920 - 1280) / 2);
  EXPECT_EQ(p.origin->y, 40 + (1040 - 840) / 2);

  WindowSpec uncentred = main_window_spec();
  uncentred.center = false;
  // Neither centred nor given a position: there is no origin, and the choice is left to the
  // caller.
  EXPECT_FALSE(place_window(uncentred, 96, RECT{0, 0, 1920, 1080}, {}).origin.has_value());
  uncentred.x = 10;
  uncentred.y = 20;
  // A given position is in logical pixels too: at 144 dpi, 10 and 20 become 15 and 30.
  const WindowPlacement fixed = place_window(uncentred, 144, RECT{0, 0, 1920, 1080}, {});
  ASSERT_TRUE(fixed.origin);
  EXPECT_EQ(fixed.origin->x, 15);
  EXPECT_EQ(fixed.origin->y, 30);
}

TEST(WindowGeometry, MinimumAndMaximumTrackSizes) {
  const FrameInsets frame{8, 31, 8, 8};
  // The limits are for the outer window: the inner minimum is scaled by 1.5 first and the unscaled
  // frame added afterwards, 900 * 1.5 + 16 = 1366 across.
  const SizeLimits at150 = size_limits(main_window_spec(), scale_of(144), frame_size(frame));
  ASSERT_TRUE(at150.min);
  EXPECT_EQ(at150.min->width, 1350 + 16);
  EXPECT_EQ(at150.min->height, 900 + 39);
  EXPECT_FALSE(at150.max.has_value());  // larger without limit

  EXPECT_FALSE(size_limits(WindowSpec{}, scale_of(96), frame_size(frame)).min.has_value());
  WindowSpec capped;
  // Only the width is capped, and the requested 1200 is above the cap. The limit is 1000 plus 16
  // of frame, while the other dimension stays unlimited.
  capped.max_width = 1000;
  capped.width = 1200;
  const SizeLimits limits = size_limits(capped, scale_of(96), frame_size(frame));
  ASSERT_TRUE(limits.max);
  EXPECT_EQ(limits.max->width, 1016);
  EXPECT_EQ(limits.max->height, LONG_MAX);  // kUnlimited: what WM_GETMINMAXINFO leaves alone
  // The maximum also cuts the initial size, not just later resizing.
  EXPECT_EQ(place_window(capped, 96, RECT{0, 0, 1920, 1080}, {}).client.cx, 1000);
}

TEST(WindowGeometry, PreventOverflowKeepsTheWindowOnItsMonitor) {
  WindowSpec spec = main_window_spec();
  // Without the minimums, the overflow rule is the only bound on the size.
  spec.min_width.reset();
  spec.min_height.reset();
  spec.prevent_overflow = true;
  // At 150 % the window wants 1920 by 1260, more than the work area has, so it is cut to 1600 by
  // 1000 and its centred origin falls on the corner.
  const WindowPlacement p = place_window(spec, 144, RECT{0, 0, 1600, 1000}, {});
  EXPECT_EQ(p.outer.cx, 1600);
  EXPECT_EQ(p.outer.cy, 1000);
  EXPECT_EQ(p.origin->x, 0);
  // A size instead of true keeps that much of the work area free in total, not on each side: 1280
  // - 100 = 1180 and 800 - 50 = 750.
  spec.prevent_overflow = Size{100, 50};
  const WindowPlacement m = place_window(spec, 96, RECT{0, 0, 1280, 800}, {});
  EXPECT_EQ(m.outer.cx, 1180);
  EXPECT_EQ(m.outer.cy, 750);
}

TEST(WindowGeometry, StylesFollowTheSpec) {
  const WindowStyles normal = window_styles(main_window_spec());
  // WS_CAPTION consists of two bits, one of them WS_BORDER, so the check compares with the whole
  // mask and not just with zero.
  for (DWORD bit : {DWORD(WS_CAPTION), DWORD(WS_SYSMENU), DWORD(WS_THICKFRAME), DWORD(WS_MAXIMIZEBOX), DWORD(WS_MINIMIZEBOX)}) {
    EXPECT_EQ(normal.style & bit, bit);
  }
  EXPECT_EQ(normal.ex_style & WS_EX_TOPMOST, 0u);
  EXPECT_EQ(normal.ex_style & WS_EX_TOOLWINDOW, 0u);

  WindowSpec odd;
  odd.resizable = false;
  odd.minimizable = false;
  odd.always_on_top = true;
  odd.skip_taskbar = true;
  const WindowStyles s = window_styles(odd);
  // The maximize box goes along with resizing: the spec turned off only resizable and minimizable,
  // yet all three bits must be clear.
  EXPECT_EQ(s.style & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX), 0u);
  EXPECT_NE(s.ex_style & WS_EX_TOPMOST, 0u);
  EXPECT_NE(s.ex_style & WS_EX_TOOLWINDOW, 0u);
  odd.decorations = false;
  EXPECT_EQ(window_styles(odd).style & WS_CAPTION, 0u);
  // Without decorations the window becomes a popup.
  EXPECT_NE(window_styles(odd).style & WS_POPUP, 0u);
}

// ------------------------------------------------------------ icon

std::vector<std::uint8_t> test_pixels() {
  std::vector<std::uint8_t> rgba(32 * 32 * 4);
  // Row, column and channel all leave a trace, so swapped channels or flipped rows show up in a
  // comparison. Pixel 33, in row 1, gets red 33, green 8, blue 255 - 33 = 222 and alpha 128,
  // because 33 is divisible by 3.
  for (std::size_t i = 0; i < 32 * 32; ++i) {
    rgba[i * 4 + 0] = static_cast<std::uint8_t>(i % 256);         // red
    rgba[i * 4 + 1] = static_cast<std::uint8_t>((i / 32) * 8);    // green
    rgba[i * 4 + 2] = static_cast<std::uint8_t>(255 - i % 256);   // blue
    rgba[i * 4 + 3] = static_cast<std::uint8_t>(i % 3 ? 255 : 128);
  }
  return rgba;
}

TEST(WindowIcon, RgbaBecomesBgraWithAlpha) {
  const std::vector<std::uint8_t> rgba{1, 2, 3, 4, 250, 251, 252, 253};
  // Red and blue change places within each four bytes, and alpha stays where it was. The colours
  // are not multiplied by alpha: with an alpha of 4 they would come out near zero.
  EXPECT_EQ(rgba_to_bgra(rgba), (std::vector<std::uint8_t>{3, 2, 1, 4, 252, 251, 250, 253}));
}

TEST(WindowIcon, NativeIconCarriesThePixels) {
  const auto rgba = test_pixels();
  HICON icon = create_icon(rgba, 32, 32);
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  // GetIconInfo hands out new bitmaps that belong to the caller, which is why both are deleted
  // below in addition to the icon.
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
  bmi.bmiHeader.biWidth = 32;
  // A negative height asks for the rows from top to bottom, the order of the source pixels. A
  // positive one would return them bottom first.
  bmi.bmiHeader.biHeight = -32;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint8_t> back(32 * 32 * 4);
  HDC dc = GetDC(nullptr);
  // The return value is the number of rows copied, so 32 means the whole image.
  EXPECT_EQ(GetDIBits(dc, info.hbmColor, 0, 32, back.data(), &bmi, DIB_RGB_COLORS), 32);
  ReleaseDC(nullptr, dc);
  EXPECT_EQ(back, rgba_to_bgra(rgba));
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(icon);

  // 16 by 16 pixels need 1024 bytes, and 4096 are given.
  EXPECT_EQ(create_icon(rgba, 16, 16), nullptr);  // size and data disagree
  // Here size and data agree, but an image without pixels is still no icon.
  EXPECT_EQ(create_icon({}, 0, 0), nullptr);
}

// ------------------------------------------------------------ a real window

TEST(MainWindowUnderWine, OpensCentredAtItsSizeWithTitleIconAndMinimum) {
  // Has to come before the window is created, because the process's DPI awareness must be settled
  // by then.
  enable_per_monitor_dpi_awareness();
  const auto rgba = test_pixels();
  AppContext context;
  context.window_icon = Image{rgba, 32, 32};
  const WindowSpec spec = main_window_spec();
  auto made = MainWindow::create(context, spec);
  ASSERT_TRUE(made.ok()) << made.error().message;
  // The first dereference opens the result, the second follows the pointer it holds. The made
  // object must stay in scope for as long as window is used.
  MainWindow& window = **made;
  HWND hwnd = window.hwnd();
  EXPECT_FALSE(IsWindowVisible(hwnd));  // shown only once its web view is in place

  // The expected sizes are worked out from the dpi the window really has, so the test holds on a
  // display of any scale.
  const unsigned dpi = dpi_for_window(hwnd);
  RECT client{};
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right - client.left, to_physical(1280, dpi));
  EXPECT_EQ(client.bottom - client.top, to_physical(840, dpi));
  // Run once more with the display at 150 % (see windows.cmake).
  if (const char* expected = std::getenv("VANTO_EXPECT_DPI")) {
    EXPECT_EQ(dpi, static_cast<unsigned>(std::atoi(expected)));
    // Literal numbers for the 150 % run, so that this check does not depend on to_physical being
    // right.
    if (dpi == 144) {
      EXPECT_EQ(client.right - client.left, 1920);
      EXPECT_EQ(client.bottom - client.top, 1260);
    }
  }

  RECT outer{};
  GetWindowRect(hwnd, &outer);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& work = monitor.rcWork;
  // The centres are compared and not the corners, with one pixel of tolerance because halving an
  // odd difference has to round.
  EXPECT_NEAR((outer.left + outer.right) / 2.0, (work.left + work.right) / 2.0, 1.0);
  EXPECT_NEAR((outer.top + outer.bottom) / 2.0, (work.top + work.bottom) / 2.0, 1.0);

  wchar_t title[64] = {};
  GetWindowTextW(hwnd, title, 64);
  EXPECT_STREQ(title, L"VANTO AI");
  // The answer is the icon's handle, or 0 if the window has none of that size.
  EXPECT_NE(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0), 0);

  MINMAXINFO limits{};
  // SendMessageW returns only after the window has filled in the structure, so limits can be read
  // straight away.
  SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  const FrameInsets frame = frame_insets(window.styles(), dpi);
  // Track sizes are those of the outer window, so the frame at this dpi is added to the scaled
  // inner minimum.
  EXPECT_EQ(limits.ptMinTrackSize.x, to_physical(900, dpi) + frame.left + frame.right);
  EXPECT_EQ(limits.ptMinTrackSize.y, to_physical(600, dpi) + frame.top + frame.bottom);

  // Dragging smaller stops at the minimum inner size.
  SetWindowPos(hwnd, nullptr, 0, 0, 300, 200, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  // The 300 by 200 asked for is below the minimum. A client rectangle starts at 0, 0, so right and
  // bottom are its width and height.
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, to_physical(900, dpi));
  EXPECT_EQ(client.bottom, to_physical(600, dpi));
  DestroyWindow(hwnd);
}

// ------------------------------------------------------------ dialog and addresses

TEST(MissingRuntimeDialog, TitleAndThreeParagraphs) {
  const MissingRuntimeText text = missing_runtime_text();
  EXPECT_EQ(text.title, L"Error");
  std::vector<std::wstring> paragraphs;
  // A view into text.content, so text must stay alive while the loop cuts it up.
  std::wstring_view rest = text.content;
  while (true) {
    auto cut = rest.find(L"\n\n");
    // For the last paragraph cut is npos, and substr then takes all that remains. A blank line at
    // the very end would produce an empty extra paragraph and fail the count below.
    paragraphs.emplace_back(rest.substr(0, cut));
    if (cut == std::wstring_view::npos) break;
    rest.remove_prefix(cut + 2);
  }
  ASSERT_EQ(paragraphs.size(), 3u);
  EXPECT_EQ(paragraphs[0], L"Could not find the WebView2 Runtime.");
  EXPECT_NE(paragraphs[1].find(L"<a href=\"" + std::wstring(kRuntimeDownloadUrl) + L"\">"), std::wstring::npos);
  EXPECT_NE(paragraphs[1].find(L"</a>"), std::wstring::npos);
  EXPECT_EQ(paragraphs[2], L"You may have it installed on another user account, but it is not available for this one.");
}

// Only a button pressed is an answer, which the client then keeps for the
// run; a question closed without one, or one that could not be shown,
// denies the request in hand and asks again next time.
TEST(PermissionQuestion, OnlyAPressedButtonIsAnAnswer) {
  // The result of showing the question, the button it reported, and the answer; nullopt means that
  // nobody answered.
  struct Case {
    HRESULT shown;
    int pressed;
    std::optional<bool> answer;
  } cases[] = {
      {S_OK, kAllowButtonId, true},
      {S_OK, kDenyButtonId, false},
      {S_OK, IDCANCEL, std::nullopt},  // Escape, or the close button
      {S_OK, IDYES, true},             // the message box without the task dialog
      {S_OK, IDNO, false},
      {S_OK, 0, std::nullopt},  // the message box could not be shown
      {E_OUTOFMEMORY, 0, std::nullopt},
      {E_INVALIDARG, 0, std::nullopt},
      {E_FAIL, kDenyButtonId, std::nullopt},  // a failed call's button is not read
  };
  for (const Case& c : cases) {
    // The HRESULT is printed in hex, its usual form, and the stream is set back to decimal for the
    // button.
    EXPECT_EQ(permission_answer(c.shown, c.pressed), c.answer) << std::hex << c.shown << " " << std::dec << c.pressed;
  }
}

TEST(AssetAddresses, ResponseHeadersAreOneLineEach) {
  // Which request maps to which asset path is the core's rule (tests/unit/serving/origin_rules_test.cpp).
  AssetResponse r;
  r.content_type = "text/html";
  r.headers = {{"Access-Control-Allow-Origin", "http://vanto.localhost"}, {"X-Test", "1"}};
  // The content type comes first, from its own field, then the headers in their stored order.
  // Lines are joined by CRLF, with none after the last.
  EXPECT_EQ(response_headers(r),
            L"Content-Type: text/html\r\nAccess-Control-Allow-Origin: http://vanto.localhost\r\nX-Test: 1");
}

}  // namespace

TEST(SingleInstance, MutexNameFromTheIdentifier) {
  const std::vector<std::pair<std::string, std::wstring>> cases = {
      {"ai.vanto.desktop", L"Local\\ai.vanto.desktop"},
      {"caf\u00e9.app", L"Local\\caf\u00e9.app"},
  };
  for (const auto& [identifier, want] : cases) EXPECT_EQ(shell::win32::instance_mutex_name(identifier), want) << identifier;
  // Programs with different identifiers must not recognise each other's windows.
  EXPECT_NE(shell::win32::instance_window_property("ai.vanto.desktop"),
            shell::win32::instance_window_property("ai.vanto.other"));
}

TEST(SingleInstance, OnlyTheFirstClaimHolds) {
  // The process id keeps runs of this test that overlap from claiming each other's name.
  const std::string identifier = "test.single-instance." + std::to_string(GetCurrentProcessId());
  EXPECT_TRUE(shell::win32::claim_instance(identifier));
  // The first claim is still held although the caller kept no handle to it, and a repeat is
  // refused even within the same process.
  EXPECT_FALSE(shell::win32::claim_instance(identifier));
  // Claims are separate for each identifier, so a refusal for one does not affect another.
  EXPECT_TRUE(shell::win32::claim_instance(identifier + ".other"));
}
