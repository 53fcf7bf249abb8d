// The configuration record: plain values with owned texts, lists and maps.
// A default-constructed record is the shell's default for every field.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shell/url.hpp"

namespace shell {

// ---------------------------------------------------------------- window

// The first page of a web view: a path served from the app's assets, or an
// absolute address.
struct AppPath {
  // PageRef lists AppPath first, so a value-initialised PageRef holds an AppPath with an empty
  // path; only WindowSpec fills in a real page. Visit the variant rather than assume an
  // alternative.
  std::filesystem::path path;
  bool operator==(const AppPath&) const = default;
};
using PageRef = std::variant<AppPath, Url>;

// Fractional coordinates, unlike the whole-number PhysicalPosition the bridge reports. The type
// carries no unit or scale factor, so do not mix the two without converting.
struct Position {
  double x = 0;
  double y = 0;
  bool operator==(const Position&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

// Either a plain switch, or a margin to keep from the monitor's edges.
using PreventOverflow = std::variant<bool, Size>;

// There is no value for "no preference"; WindowSpec::theme expresses that by being absent.
enum class Theme { light, dark };
enum class TitleBarStyle { visible, transparent, overlay };
enum class ScrollBarStyle { default_style, fluent_overlay };
enum class BackgroundThrottling { disabled, suspend, throttle };

// Alpha starts at 255, so a colour given by three channels is opaque: Color{255, 0, 0} is solid
// red, and Color{} is opaque black rather than transparent.
struct Color {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Color&) const = default;
};

enum class WindowEffect { mica, acrylic, blur, tabbed };
enum class WindowEffectState { follows_window_active_state, active, inactive };

// Equality compares the effects in order, so {mica, blur} and {blur, mica} count as different.
struct WindowEffects {
  std::vector<WindowEffect> effects;
  std::optional<WindowEffectState> state;
  std::optional<double> radius;
  std::optional<Color> color;
  bool operator==(const WindowEffects&) const = default;
};

inline constexpr const char* kDefaultWindowTitle = "Untitled window";

// One window definition. Field order is the declaration order of the
// record; the initialisers are the shell's defaults.
struct WindowSpec {
  // Host::window finds a window by its label, so each definition in a list needs its own; two left
  // at the default would both be "main".
  std::string label = "main";
  bool create = true;
  PageRef url = AppPath{"index.html"};
  std::optional<std::string> user_agent;
  bool drag_drop_enabled = true;
  bool center = false;
  // The coordinates are independent of each other and of `center`: one may be set without the
  // other, or both along with `center`, and the record itself gives none of them precedence.
  std::optional<double> x;
  std::optional<double> y;
  // The size always has a value while the limits below may be absent. Nothing here clamps it: a
  // min_width of 900 can stand beside the default width of 800, so whoever applies the record has
  // to reconcile them.
  double width = 800.0;
  double height = 600.0;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  // Absent, false, true and a margin are four distinct states. Test has_value() first, then the
  // alternative, because an engaged optional may still hold false.
  std::optional<PreventOverflow> prevent_overflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title = kDefaultWindowTitle;
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  std::optional<std::string> window_classname;
  std::optional<Theme> theme;
  TitleBarStyle title_bar_style = TitleBarStyle::visible;
  std::optional<Position> traffic_light_position;
  bool hidden_title = false;
  bool accept_first_mouse = false;
  std::optional<std::string> tabbing_identifier;
  std::optional<std::string> additional_browser_args;
  bool shadow = true;
  std::optional<WindowEffects> window_effects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<Url> proxy_url;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  // Three states: absent, on and off. `if (devtools)` asks only whether a value was given and is
  // true even for an explicit false, so dereference it or use value_or.
  std::optional<bool> devtools;
  // Absent means no colour was given, which differs from a default Color, since that is opaque
  // black.
  std::optional<Color> background_color;
  std::optional<BackgroundThrottling> background_throttling;
  bool javascript_disabled = false;
  bool allow_link_preview = true;
  bool disable_input_accessory_view = false;
  std::optional<std::filesystem::path> data_directory;
  // Exactly 16 raw bytes, not text; a written form of the identifier has to be converted before it
  // is stored here.
  std::optional<std::array<std::uint8_t, 16>> data_store_identifier;
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::default_style;
  std::optional<std::string> activity_name;
  std::optional<std::string> created_by_activity_name;
  std::optional<std::string> requested_by_scene_identifier;
  bool general_autofill_enabled = true;
};

// ---------------------------------------------------------------- security

// One policy text, or a map from directive name to its sources.
using CspPolicy = std::variant<std::string, std::map<std::string, std::vector<std::string>>>;

// Either a switch, or the list of directives left alone.
using CspModificationOff = std::variant<bool, std::vector<std::string>>;

// Unlike the plain path list that AssetScope also accepts, this form can exclude paths. Code that
// flattens both forms into one list must carry `deny` along, or the exclusions are lost.
struct AssetScopeLists {
  std::vector<std::filesystem::path> allow;
  std::vector<std::filesystem::path> deny;
  std::optional<bool> require_literal_leading_dot;
};
using AssetScope = std::variant<std::vector<std::filesystem::path>, AssetScopeLists>;

struct AssetProtocol {
  AssetScope scope = std::vector<std::filesystem::path>{};
  bool enabled = false;
};

// Carries no data; it exists so that BridgePattern can name the default mode as an alternative,
// while isolation mode brings its directory with it.
struct BridgeDefaultMode {};
struct BridgeIsolationMode {
  std::filesystem::path dir;
};
using BridgePattern = std::variant<BridgeDefaultMode, BridgeIsolationMode>;

// A capability named in the record: by identifier, or written out inline.
struct InlineCapability {
  // Kept beside the JSON so that the capability can be named without parsing it. The two are
  // separate texts and nothing here keeps them in step. In CapabilityEntry a bare string is an
  // identifier, never JSON.
  std::string identifier;
  std::string json;
};
using CapabilityEntry = std::variant<std::string, InlineCapability>;

struct SecuritySettings {
  // An absent policy differs from an engaged but empty one. In the map form directives iterate in
  // sorted order, so default-src comes before script-src however they were inserted, while each
  // directive's sources keep their order.
  std::optional<CspPolicy> csp;
  std::optional<CspPolicy> dev_csp;
  bool freeze_prototype = false;
  // The initialiser selects the bool alternative. An empty directive list is a different variant
  // state from false, so readers must handle both.
  CspModificationOff asset_csp_modification_off = false;
  AssetProtocol asset_protocol;
  BridgePattern pattern = BridgeDefaultMode{};
  std::vector<CapabilityEntry> capabilities;
  // Extra response headers, name -> value, added to every served page.
  std::optional<std::map<std::string, std::string>> headers;
};

// ---------------------------------------------------------------- app

struct TrayIconSpec {
  std::optional<std::string> id;
  // The one text here with neither a default nor an optional wrapper: once a tray icon is present,
  // this path starts empty and has to be filled in.
  std::filesystem::path icon_path;
  bool icon_as_template = false;
  bool menu_on_left_click = true;
  std::optional<std::string> title;
  std::optional<std::string> tooltip;
};

struct AppSection {
  // Empty by default: a default AppConfig defines no window at all, even though a default
  // WindowSpec is complete in itself.
  std::vector<WindowSpec> windows;
  SecuritySettings security;
  std::optional<TrayIconSpec> tray_icon;
  bool macos_private_api = false;
  bool global_script_api = false;
  bool gtk_app_id = false;
};

// ---------------------------------------------------------------- build

using FrontendSource = std::variant<Url, std::filesystem::path, std::vector<std::filesystem::path>>;

struct BuildSection {
  std::optional<Url> dev_url;
  std::optional<FrontendSource> frontend_source;
  std::optional<std::string> before_dev_command;
  std::optional<std::string> before_build_command;
  std::optional<std::string> before_bundle_command;
  std::optional<std::string> runner;
  // Absent means no list was given, which stays distinct from a list given as empty.
  std::optional<std::vector<std::string>> features;
  std::vector<std::filesystem::path> additional_watch_folders;
  bool remove_unused_commands = false;
};

// ---------------------------------------------------------------- packaging

enum class PackageFormat { deb, rpm, appimage, msi, nsis, app, dmg };
// A tag for "every format", and the default of PackageTargets. An empty vector of formats is a
// different value that names none.
struct AllTargets {};
using PackageTargets = std::variant<AllTargets, PackageFormat, std::vector<PackageFormat>>;

enum class WebviewInstallMode { download_bootstrapper, embed_bootstrapper, offline_installer, fixed_runtime, skip };

struct WindowsPackaging {
  std::optional<std::string> digest_algorithm;
  std::optional<std::string> certificate_thumbprint;
  std::optional<std::string> timestamp_url;
  bool tsp = false;
  std::optional<std::string> sign_command;
  bool allow_downgrades = true;
  WebviewInstallMode webview_install_mode = WebviewInstallMode::download_bootstrapper;
  bool webview_install_silent = true;
  // These two flags hold only a yes or no; the record has no field for the installer settings
  // themselves.
  bool has_msi_settings = false;
  bool has_nsis_settings = false;
};

struct LinuxPackaging {
  std::vector<std::string> deb_depends;
  std::optional<std::string> deb_section;
};
struct MacosPackaging {
  // A dotted text, so compare it part by part: as plain strings "10.9" sorts after "10.13". Being
  // optional, it can also be cleared, which is not the same as leaving the default.
  std::optional<std::string> minimum_system_version = "10.13";
};
struct IosPackaging {
  std::optional<std::string> minimum_system_version = "14.0";
};
struct AndroidPackaging {
  // A plain integer API level, comparable directly, unlike the dotted version texts above.
  std::uint32_t min_sdk_version = 24;
};

struct PackagingSection {
  bool active = false;
  PackageTargets targets = AllTargets{};
  bool updater_artifacts = false;
  std::optional<std::string> publisher;
  std::optional<std::string> homepage;
  std::optional<std::string> copyright;
  std::optional<std::string> license;
  std::optional<std::filesystem::path> license_file;
  std::optional<std::string> category;
  std::optional<std::string> short_description;
  std::optional<std::string> long_description;
  std::vector<std::string> icons;
  // This list and the two after it can tell "not given" from "given but empty"; `icons` above
  // cannot.
  std::optional<std::vector<std::string>> resources;
  std::optional<std::vector<std::string>> file_associations;
  std::optional<std::vector<std::string>> external_binaries;
  bool use_local_tools_dir = false;
  WindowsPackaging windows;
  LinuxPackaging linux;
  MacosPackaging macos;
  IosPackaging ios;
  AndroidPackaging android;
};

// ---------------------------------------------------------------- record

struct AppConfig {
  std::optional<std::string> product_name;
  std::optional<std::string> version;
  // Empty until set, and not optional, so a missing identifier shows only as an empty text. The
  // application's own folders are named after it, as in <Data>/<id>/logs, so changing it points an
  // installed application at different folders.
  std::string identifier;
  std::optional<std::string> main_binary_name;
  std::optional<std::string> schema;
  AppSection app;
  BuildSection build;
  PackagingSection packaging;
  // Plugin name -> that plugin's settings (a JSON text).
  std::map<std::string, std::string> plugins;
};

}  // namespace shell
