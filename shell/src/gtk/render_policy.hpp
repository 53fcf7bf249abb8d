// How the web view renders: with the engine's GPU path where the machine has
// a GPU, without accelerated compositing where it has none. Without a GPU the
// engine composites through Mesa's software renderer, which loads LLVM into
// two processes and costs much memory and CPU time for nothing a user sees;
// the plain software path draws the same page sooner and smaller.
//
// The decision is a pure function of a description of the system, so that
// it can be checked for any machine without that machine. The engine's own
// variables always win: if the user set one, the shell leaves the engine
// alone.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell::gtk {

// A GPU device node: a DRM render node (/dev/dri/renderD*) or the GPU
// paravirtualisation device of Windows' Linux subsystem (/dev/dxg).
struct GpuNode {
  std::string path;     // "/dev/dri/renderD128"
  std::string driver;   // kernel driver: "i915", "amdgpu", "virtio_gpu", ... ("" if unknown)
  bool accessible = false;  // this user may open it for reading and writing
};

// What the machine offers for rendering, and what the user asked for.
struct RenderSystem {
  std::vector<GpuNode> nodes;
  // User-space GL drivers found: Mesa DRI driver names ("iris", "swrast",
  // ...) and vendor GL libraries ("nvidia").
  std::vector<std::string> gl_drivers;
  // The environment variables the decision reads, by name; absent ones are
  // not present.
  std::function<std::optional<std::string>(std::string_view)> getenv;
};

enum class Acceleration {
  engine_default,  // leave the engine's own choice (GPU path, or what the user's variables say)
  never,           // no accelerated compositing: the engine draws in software, without GL
};

struct RenderPolicy {
  Acceleration acceleration = Acceleration::engine_default;
  std::string_view reason;  // one line, for people reading a log or a test
  // Also set WEBKIT_DISABLE_COMPOSITING_MODE=1 in the shell's environment
  // before the engine starts. With it the engine skips its EGL set-up in the
  // shell's process when the web context is made, and the web process
  // (which inherits it) starts sooner. Only with `never`, and never when the
  // user set one of the engine's compositing variables.
  bool set_disable_compositing_env = false;
};

// The decision. In order:
//  1. WEBKIT_DISABLE_COMPOSITING_MODE or WEBKIT_FORCE_COMPOSITING_MODE set
//     (to any value): the user has chosen; the engine reads it itself.
//  2. LIBGL_ALWAYS_SOFTWARE true, or GALLIUM_DRIVER naming a software
//     renderer: GL would be software even with a GPU: never.
//  3. A hardware GL path exists: engine default.
//  4. Otherwise: never.
// Every `never` also sets the engine's variable (rule 1 keeps the user's).
RenderPolicy decide_render_policy(const RenderSystem& system);

// Reads the system's description: GPU nodes under <root>/dev, their drivers
// under <root>/sys/class/drm, DRI drivers and vendor GL libraries under
// <root>/usr/lib*, and the process environment (or the given one).
RenderSystem probe_render_system(
    const std::filesystem::path& root = "/",
    std::function<std::optional<std::string>(std::string_view)> getenv = {});

// The policy of this process: probed and decided once, on first use.
const RenderPolicy& render_policy();

// Applies the policy's part that lives in the environment: sets
// WEBKIT_DISABLE_COMPOSITING_MODE=1 if the policy asks for it and the
// variable is not set already. Call it before any thread starts and before
// the engine's first object exists (it reads the variable then). Returns
// whether it set the variable.
bool apply_render_environment(const RenderPolicy& policy);

}  // namespace shell::gtk
