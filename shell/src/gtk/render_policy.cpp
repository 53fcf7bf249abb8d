#include "render_policy.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <system_error>

namespace shell::gtk {
namespace {

namespace fs = std::filesystem;

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Mesa's reading of a boolean variable.
bool env_true(const std::optional<std::string>& value) {
  if (!value) return false;
  std::string v = lower(*value);
  return v == "1" || v == "true" || v == "yes" || v == "y";
}

bool contains(const std::vector<std::string>& list, std::string_view item) {
  return std::ranges::find(list, item) != list.end();
}

void add_unique(std::vector<std::string>& list, std::string item) {
  if (!contains(list, item)) list.push_back(std::move(item));
}

// "<name>_dri.so" -> "<name>"
std::optional<std::string> dri_driver_name(const std::string& file) {
  constexpr std::string_view suffix = "_dri.so";
  // The strict size check rejects a bare "_dri.so", which would give an empty name; "iris_dri.so"
  // has 11 characters, less 7 for the suffix, leaving "iris".
  if (file.size() <= suffix.size() || !file.ends_with(suffix)) return std::nullopt;
  return file.substr(0, file.size() - suffix.size());
}

// A path below <root>, for an absolute system path.
fs::path under(const fs::path& root, const fs::path& absolute) { return root / absolute.relative_path(); }

// Kernel drivers of render nodes that have no GPU behind them.
bool is_virtual_gpu_driver(std::string_view driver) {
  // vgem: a memory manager for software renderers; vkms: a virtual display.
  return driver == "vgem" || driver == "vkms";
}

// User-space GL drivers that render on the CPU.
bool is_software_gl_driver(std::string_view driver) {
  return driver == "swrast" || driver == "kms_swrast" || driver == "llvmpipe" || driver == "softpipe";
}

// True if some node is accessible, has a real GPU driver, and a hardware GL
// driver exists to drive it.
bool has_hardware_gl(const RenderSystem& system) {
  // A node whose driver is unknown has an empty name, which is not in the virtual list, so it
  // still counts as a GPU when accessible.
  bool gpu = std::ranges::any_of(system.nodes, [](const GpuNode& node) {
    return node.accessible && !is_virtual_gpu_driver(node.driver);
  });
  bool driver = std::ranges::any_of(system.gl_drivers, [](const std::string& name) {
    return !is_software_gl_driver(name);
  });
  return gpu && driver;
}

}  // namespace

RenderPolicy decide_render_policy(const RenderSystem& system) {
  auto env = [&](std::string_view name) -> std::optional<std::string> {
    // Calling an empty std::function throws, so a snapshot without a lookup function reads as an
    // environment with nothing set.
    return system.getenv ? system.getenv(name) : std::nullopt;
  };
  // Presence alone counts here, so even "0" or an empty value ends the decision.
  if (env("WEBKIT_DISABLE_COMPOSITING_MODE") || env("WEBKIT_FORCE_COMPOSITING_MODE")) {
    return {Acceleration::engine_default, "the user chose the engine's compositing mode"};
  }
  // Past this point neither of the engine's compositing variables is set, so
  // the software path may set one itself.
  if (env_true(env("LIBGL_ALWAYS_SOFTWARE"))) {
    return {Acceleration::never, "GL is forced to software (LIBGL_ALWAYS_SOFTWARE)", true};
  }
  // A value that names no software renderer does not settle anything; it falls through to the
  // hardware check.
  if (auto gallium = env("GALLIUM_DRIVER"); gallium && is_software_gl_driver(lower(*gallium))) {
    return {Acceleration::never, "GL is forced to a software renderer (GALLIUM_DRIVER)", true};
  }
  if (has_hardware_gl(system)) return {Acceleration::engine_default, "a GPU with a hardware GL driver"};
  return {Acceleration::never, "no GPU with a hardware GL driver: GL would be software", true};
}

RenderSystem probe_render_system(const fs::path& root,
                                 std::function<std::optional<std::string>(std::string_view)> getenv) {
  if (!getenv) {
    getenv = [](std::string_view name) -> std::optional<std::string> {
      const char* value = std::getenv(std::string(name).c_str());
      if (value == nullptr) return std::nullopt;
      return std::string(value);
    };
  }
  RenderSystem system;
  // With an error code, iterating a missing directory yields no entries instead of throwing, so
  // absent folders just add nothing.
  std::error_code ec;

  // DRM render nodes, with the kernel driver behind each.
  for (const auto& entry : fs::directory_iterator(under(root, "/dev/dri"), ec)) {
    std::string name = entry.path().filename().string();
    if (!name.starts_with("renderD")) continue;
    GpuNode node;
    node.path = "/dev/dri/" + name;
    node.accessible = ::access(entry.path().c_str(), R_OK | W_OK) == 0;
    std::error_code link_ec;
    // The link's last component is the driver name: a target ending in "drivers/i915" gives
    // "i915".
    fs::path driver = fs::read_symlink(under(root, "/sys/class/drm") / name / "device" / "driver", link_ec);
    if (!link_ec) node.driver = driver.filename().string();
    system.nodes.push_back(std::move(node));
  }
  // Windows' Linux subsystem passes the GPU through one device of its own.
  fs::path dxg = under(root, "/dev/dxg");
  if (fs::exists(dxg, ec)) {
    system.nodes.push_back({"/dev/dxg", "dxg", ::access(dxg.c_str(), R_OK | W_OK) == 0});
  }

  // User-space GL drivers: Mesa's DRI drivers and vendor GL libraries.
  std::vector<fs::path> lib_dirs;
  for (const char* dir : {"/usr/lib", "/usr/lib64", "/usr/local/lib"}) {
    // Appending an absolute path directly would discard the root; under() strips the leading slash
    // first, so root "/tmp/m" gives "/tmp/m/usr/lib".
    fs::path base = under(root, dir);
    lib_dirs.push_back(base);
    for (const auto& entry : fs::directory_iterator(base, ec)) {
      // Multiarch folders: /usr/lib/x86_64-linux-gnu and the like.
      if (entry.is_directory(ec) && entry.path().filename().string().find("-linux-") != std::string::npos) {
        lib_dirs.push_back(entry.path());
      }
    }
  }
  std::vector<fs::path> dri_dirs;
  for (const fs::path& dir : lib_dirs) dri_dirs.push_back(dir / "dri");
  if (auto extra = getenv("LIBGL_DRIVERS_PATH")) {
    std::string_view rest = *extra;
    while (!rest.empty()) {
      std::size_t colon = rest.find(':');
      std::string_view part = rest.substr(0, colon);
      if (!part.empty()) dri_dirs.push_back(under(root, fs::path(part)));
      // Without the npos case, npos + 1 would wrap to 0 and the loop would never end. For "/a::/b"
      // the parts are "/a", an empty one that is skipped, and "/b".
      rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
  }
  for (const fs::path& dir : dri_dirs) {
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      if (auto name = dri_driver_name(entry.path().filename().string())) add_unique(system.gl_drivers, *name);
    }
  }
  constexpr std::array vendor_libraries{"libGLX_nvidia.so.0", "libEGL_nvidia.so.0"};
  for (const fs::path& dir : lib_dirs) {
    for (const char* library : vendor_libraries) {
      // These libraries lie directly in the library folders and lack the DRI suffix, so they are
      // looked up by name; finding both still adds one entry.
      if (fs::exists(dir / library, ec)) add_unique(system.gl_drivers, "nvidia");
    }
  }

  // Moved only now, since the search path lookup above still needed it.
  system.getenv = std::move(getenv);
  return system;
}

const RenderPolicy& render_policy() {
  static const RenderPolicy policy = decide_render_policy(probe_render_system());
  return policy;
}

bool apply_render_environment(const RenderPolicy& policy) {
  if (!policy.set_disable_compositing_env) return false;
  // setenv without overwriting also returns 0 when the variable exists, so this check is what
  // keeps a true result meaning that the variable was set here.
  if (std::getenv("WEBKIT_DISABLE_COMPOSITING_MODE") != nullptr) return false;
  // Not overwriting: a value that is there already is the user's.
  return ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0) == 0;
}

}  // namespace shell::gtk
