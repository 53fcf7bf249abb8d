// The application's own generated context reads back exactly what the
// project's settings say.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <type_traits>

#include "shell/context.hpp"

namespace {

// Built on the first call and then shared, read only, so the tests may run in any order. If
// creation throws, the static stays unset and the next test that asks tries again.
const shell::AppContext& context() {
  static const shell::AppContext ctx = create_context(kAppAssets);
  return ctx;
}

TEST(AppContext, IdentityAndRecordTexts) {
  const auto& c = context();
  EXPECT_EQ(c.config.product_name, "VANTO AI");
  // The settings' text and the parsed version printed back further down are both held to this one
  // macro, so a version that does not survive parsing and printing unchanged fails.
  EXPECT_EQ(c.config.version, VANTO_APP_VERSION);
  EXPECT_EQ(c.config.identifier, "ai.vanto.desktop");
  EXPECT_FALSE(c.config.main_binary_name.has_value());
  EXPECT_FALSE(c.config.schema.has_value());

  EXPECT_EQ(c.identity.name, *c.config.product_name);
  EXPECT_EQ(c.identity.version.to_string(), VANTO_APP_VERSION);
  EXPECT_EQ(c.identity.authors, "you");
  EXPECT_EQ(c.identity.package_name, "app");
  // Only its presence is checked, so the wording may change freely.
  EXPECT_FALSE(c.identity.description.empty());
}

TEST(AppContext, AppSection) {
  const auto& app = context().config.app;
  ASSERT_EQ(app.windows.size(), 1u);
  EXPECT_FALSE(app.tray_icon.has_value());
  EXPECT_FALSE(app.macos_private_api);
  EXPECT_FALSE(app.global_script_api);
  EXPECT_FALSE(app.gtk_app_id);
  EXPECT_TRUE(context().config.plugins.empty());
}

// The values are first compared with literals, then the other fields with a default window that
// has the same six values set. Fields are compared one by one, so a new field is covered only once
// it gets a line of its own.
TEST(AppContext, MainWindowDiffersFromTheDefaultInExactlySixValues) {
  // With no window at all, at() throws and the test fails, where plain indexing would read past
  // the end. The reference stays good because the context lives until the program ends.
  const shell::WindowSpec& w = context().config.app.windows.at(0);
  EXPECT_EQ(w.label, "main");
  EXPECT_TRUE(w.create);
  EXPECT_EQ(w.url, shell::PageRef(shell::AppPath{"index.html"}));
  EXPECT_EQ(w.title, "VANTO AI");
  EXPECT_EQ(w.width, 1280.0);
  EXPECT_EQ(w.height, 840.0);
  EXPECT_EQ(w.min_width, 900.0);
  EXPECT_EQ(w.min_height, 600.0);
  EXPECT_TRUE(w.center);

  // Everything else is the shell's default window.
  shell::WindowSpec expected;
  // Against the default, the width goes from 800 to 1280, the height from 600 to 840, and
  // centering from off to on; the title and the two minimum sizes complete the six. Label, page
  // and the create flag equal the defaults, so they are not set here.
  expected.title = "VANTO AI";
  expected.width = 1280.0;
  expected.height = 840.0;
  expected.min_width = 900.0;
  expected.min_height = 600.0;
  expected.center = true;
  EXPECT_EQ(w.x, expected.x);
  EXPECT_EQ(w.y, expected.y);
  EXPECT_EQ(w.max_width, expected.max_width);
  EXPECT_EQ(w.max_height, expected.max_height);
  EXPECT_EQ(w.resizable, expected.resizable);
  EXPECT_EQ(w.maximizable, expected.maximizable);
  EXPECT_EQ(w.minimizable, expected.minimizable);
  EXPECT_EQ(w.closable, expected.closable);
  EXPECT_EQ(w.decorations, expected.decorations);
  EXPECT_EQ(w.visible, expected.visible);
  EXPECT_EQ(w.focus, expected.focus);
  EXPECT_EQ(w.theme, expected.theme);
  EXPECT_EQ(w.background_color, expected.background_color);
  EXPECT_EQ(w.user_agent, expected.user_agent);
  EXPECT_EQ(w.devtools, expected.devtools);
  EXPECT_EQ(w.data_directory, expected.data_directory);
  EXPECT_EQ(w.proxy_url, expected.proxy_url);
  EXPECT_EQ(w.additional_browser_args, expected.additional_browser_args);
  EXPECT_EQ(w.shadow, expected.shadow);
  EXPECT_EQ(w.skip_taskbar, expected.skip_taskbar);
  EXPECT_EQ(w.use_https_scheme, expected.use_https_scheme);
}

// Pins the defaults themselves. Comparing the main window with a default window cannot notice a
// changed default when both move together; the literals here can.
TEST(WindowSpec, DefaultIsTheShellsDefaultWindow) {
  const shell::WindowSpec w;
  EXPECT_EQ(w.label, "main");
  EXPECT_TRUE(w.create);
  EXPECT_EQ(w.url, shell::PageRef(shell::AppPath{"index.html"}));
  EXPECT_EQ(w.width, 800.0);
  EXPECT_EQ(w.height, 600.0);
  EXPECT_FALSE(w.center);
  // None of the limits or positions may be set. They share one expression, so a failure does not
  // say which of them was.
  EXPECT_FALSE(w.min_width || w.min_height || w.max_width || w.max_height || w.x || w.y);
  EXPECT_EQ(w.title, shell::kDefaultWindowTitle);
  // Switches that default on, and those that default off.
  for (bool on : {w.drag_drop_enabled, w.resizable, w.maximizable, w.minimizable, w.closable, w.focus, w.focusable,
                  w.visible, w.decorations, w.shadow, w.allow_link_preview, w.general_autofill_enabled})
    EXPECT_TRUE(on);
  // The loop runs over copies of the flags, so a failure does not name the switch. The braces need
  // a single element type, so a switch that stops being a plain bool breaks the build here.
  for (bool off : {w.fullscreen, w.transparent, w.maximized, w.always_on_bottom, w.always_on_top,
                   w.visible_on_all_workspaces, w.content_protected, w.skip_taskbar, w.hidden_title,
                   w.accept_first_mouse, w.incognito, w.zoom_hotkeys_enabled, w.browser_extensions_enabled,
                   w.use_https_scheme, w.javascript_disabled, w.disable_input_accessory_view})
    EXPECT_FALSE(off);
  EXPECT_EQ(w.title_bar_style, shell::TitleBarStyle::visible);
  EXPECT_EQ(w.scroll_bar_style, shell::ScrollBarStyle::default_style);
}

TEST(AppContext, SecuritySettingsAreAllEmptyOrOff) {
  const shell::SecuritySettings& s = context().config.app.security;
  EXPECT_FALSE(s.csp.has_value());
  EXPECT_FALSE(s.dev_csp.has_value());
  EXPECT_FALSE(s.freeze_prototype);
  EXPECT_EQ(s.asset_csp_modification_off, shell::CspModificationOff(false));
  // Has to stop the test on failure, because std::get throws when the variant holds another
  // alternative. The scope must be the plain list of paths, and that list empty, apart from the
  // protocol being switched off.
  ASSERT_TRUE(std::holds_alternative<std::vector<std::filesystem::path>>(s.asset_protocol.scope));
  EXPECT_TRUE(std::get<std::vector<std::filesystem::path>>(s.asset_protocol.scope).empty());
  EXPECT_FALSE(s.asset_protocol.enabled);
  EXPECT_TRUE(std::holds_alternative<shell::BridgeDefaultMode>(s.pattern));
  EXPECT_TRUE(s.capabilities.empty());
  EXPECT_FALSE(s.headers.has_value());
}

TEST(AppContext, BuildSection) {
  const shell::BuildSection& b = context().config.build;
  // Stops the test before the address is dereferenced; the checks below would otherwise read an
  // empty optional.
  ASSERT_TRUE(b.dev_url.has_value());
  EXPECT_EQ(b.dev_url->scheme, "http");
  EXPECT_EQ(b.dev_url->host, "localhost");
  EXPECT_EQ(b.dev_url->port_or_default(), 3001);
  EXPECT_EQ(b.dev_url->path, "/");
  // A folder, not an address: app pages come from the asset table.
  ASSERT_TRUE(b.frontend_source.has_value());
  // The source is a variant inside an optional, so each layer has its own assertion before it is
  // opened.
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(*b.frontend_source));
  // Paths are compared by their text: the folder need not exist and the relative path is not
  // resolved against anything.
  EXPECT_EQ(std::get<std::filesystem::path>(*b.frontend_source), std::filesystem::path("../frontend"));
  EXPECT_FALSE(b.before_dev_command || b.before_build_command || b.before_bundle_command || b.runner || b.features);
  EXPECT_TRUE(b.additional_watch_folders.empty());
  EXPECT_FALSE(b.remove_unused_commands);
}

TEST(AppContext, PackagingSection) {
  const shell::PackagingSection& p = context().config.packaging;
  EXPECT_TRUE(p.active);
  EXPECT_TRUE(std::holds_alternative<shell::AllTargets>(p.targets));
  EXPECT_FALSE(p.updater_artifacts);
  // The outer parentheses are needed because the preprocessor would take the commas inside the
  // braces as separating macro arguments. Order counts in this comparison, and the 32x32 image has
  // to stay first to agree with the window icon's size.
  EXPECT_EQ(p.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                               "icons/icon.icns", "icons/icon.ico"}));
  EXPECT_FALSE(p.publisher || p.homepage || p.copyright || p.license || p.license_file || p.category ||
               p.short_description || p.long_description || p.resources || p.file_associations ||
               p.external_binaries);
  EXPECT_FALSE(p.use_local_tools_dir);
  EXPECT_TRUE(p.windows.allow_downgrades);
  EXPECT_TRUE(p.windows.webview_install_silent);
  EXPECT_FALSE(p.windows.certificate_thumbprint || p.windows.digest_algorithm || p.windows.timestamp_url ||
               p.windows.sign_command);
  EXPECT_FALSE(p.windows.tsp);
}

TEST(AppContext, WindowIconIsTheFirstIconImageReferencedInPlace) {
  const shell::Image& icon = context().window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // Four bytes for each pixel: 32 * 32 * 4 = 4096.
  EXPECT_EQ(icon.rgba.size(), 4096u);
  // Two contexts refer to the same constant pixels: nothing was copied.
  shell::AppContext again = create_context(kAppAssets);
  // Compares addresses, not contents, so an equal copy of the pixels would fail. The first context
  // is still alive here, so a match cannot come from freed memory being used again.
  EXPECT_EQ(again.window_icon.rgba.data(), icon.rgba.data());
}

TEST(AppContext, AssetsServeTheLoaderPageFromTheTable) {
  // Opened as binary so that no platform translates line ends and the bytes can be compared
  // exactly.
  std::ifstream in(std::string(VANTO_SOURCE_DIR) + "/frontend/index.html", std::ios::binary);
  std::vector<std::uint8_t> page{std::istreambuf_iterator<char>(in), {}};
  // A file that could not be opened reads as empty and stops the test here. Any edit that changes
  // the page's length, converted line ends included, needs a new number.
  ASSERT_EQ(page.size(), 586u);

  // Guards the indexing of entry 0 below and in the check of the listed bytes.
  ASSERT_EQ(kAppAssets.entries.size(), 1u);
  // The table's key starts with a slash, while the window's page is written "index.html" without
  // one.
  EXPECT_EQ(kAppAssets.entries[0].key, "/index.html");
  EXPECT_TRUE(kAppAssets.global_hashes.empty());
  EXPECT_TRUE(kAppAssets.page_hashes.empty());

  const auto& assets = *context().assets;
  auto got = assets.get("/index.html");
  ASSERT_TRUE(got.has_value());
  // Looking up a page gives its original bytes, equal to the file on disk, although the table
  // stores them compressed.
  EXPECT_EQ(*got, page);
  auto listed = assets.list();
  ASSERT_EQ(listed.size(), 1u);
  // Listed bytes are the stored ones, compressed and in place.
  EXPECT_EQ(listed[0].second.data(), kAppAssets.entries[0].bytes.data());
  EXPECT_LT(listed[0].second.size(), page.size());
}

// Checked while compiling, so making the context copyable breaks the build rather than a test run.
static_assert(!std::is_copy_constructible_v<shell::AppContext>, "the context is moved, never copied");

}  // namespace
