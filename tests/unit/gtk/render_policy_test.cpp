// The rendering policy decided for machines this test has never seen: a
// table of system descriptions (GPU or not, drivers, the user's variables),
// and the probe over small fixture trees laid out like such machines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "render_policy.hpp"

namespace fs = std::filesystem;
using shell::gtk::Acceleration;
using shell::gtk::GpuNode;
using shell::gtk::RenderSystem;

namespace {

using Env = std::map<std::string, std::string, std::less<>>;

// Checks the rendering decision in two stages. Descriptions built in memory by system_of go
// straight to decide_render_policy, and apply_render_environment is tried on the process's real
// environment. The Probe fixture then lays out a small imitation of /dev, /sys and /usr under a
// temporary root, lets probe_render_system read it into a RenderSystem and passes that to the same
// decision. Variables reach the decision through a reader function stored in the RenderSystem, so
// a test can supply its own.
RenderSystem system_of(std::vector<GpuNode> nodes, std::vector<std::string> drivers, Env env = {}) {
  RenderSystem s;
  s.nodes = std::move(nodes);
  s.gl_drivers = std::move(drivers);
  // The map moves into the closure, so the reader still works after this function has returned;
  // capturing by reference would leave it dangling.
  s.getenv = [env = std::move(env)](std::string_view name) -> std::optional<std::string> {
    auto it = env.find(name);
    // An unset variable gives nullopt, which keeps it distinct from one set to an empty string.
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
  return s;
}

const GpuNode kIntel{"/dev/dri/renderD128", "i915", true};
// Numbered 129 so that it can stand beside kIntel or kVgem in one system without sharing a path.
const GpuNode kAmd{"/dev/dri/renderD129", "amdgpu", true};
const GpuNode kNvidia{"/dev/dri/renderD128", "nvidia", true};
const GpuNode kVirgl{"/dev/dri/renderD128", "virtio_gpu", true};
const GpuNode kVgem{"/dev/dri/renderD128", "vgem", true};
const GpuNode kIntelNoAccess{"/dev/dri/renderD128", "i915", false};
const GpuNode kWsl{"/dev/dxg", "dxg", true};
// Holds hardware drivers as well as the two software ones, kms_swrast and swrast. Those two on
// their own, as in kMesaSoftware, do not make a GPU usable.
const std::vector<std::string> kMesaAll{"crocus", "i915", "iris", "kms_swrast", "nouveau", "radeonsi", "swrast"};
const std::vector<std::string> kMesaSoftware{"kms_swrast", "swrast"};

// Whether the shell sets WEBKIT_DISABLE_COMPOSITING_MODE=1 for itself.
constexpr bool kSetsEnv = true;
// Also expected where the user has already set that variable, be it to 0 or to 1.
constexpr bool kLeavesEnv = false;

// In the table never goes with kSetsEnv and engine_default with kLeavesEnv, but the two results
// are separate fields of the policy and are checked separately.
struct Case {
  const char* name;
  RenderSystem system;
  Acceleration expected;
  bool sets_env;
};

}  // namespace

TEST(RenderPolicy, DecidesForEachKindOfMachine) {
  // The rows fix an order of precedence. The engine's own WEBKIT_ variables come first, then a
  // request for software GL, then the machine, which needs an accessible node other than vgem and
  // at least one hardware driver. For example, kVgem with kAmd passes because one usable node is
  // enough, and LIBGL_ALWAYS_SOFTWARE=0 does not count as a request.
  const Case cases[] = {
      // A GPU with a driver: the engine's own path, nothing changes.
      {"intel laptop", system_of({kIntel}, kMesaAll), Acceleration::engine_default, kLeavesEnv},
      {"amd desktop, two nodes", system_of({kIntel, kAmd}, kMesaAll), Acceleration::engine_default, kLeavesEnv},
      {"nvidia proprietary", system_of({kNvidia}, {"nvidia", "swrast"}), Acceleration::engine_default, kLeavesEnv},
      {"vm with virgl", system_of({kVirgl}, {"virtio_gpu", "swrast"}), Acceleration::engine_default, kLeavesEnv},
      {"wsl with a gpu", system_of({kWsl}, {"d3d12", "swrast"}), Acceleration::engine_default, kLeavesEnv},
      {"one virtual, one real node", system_of({kVgem, kAmd}, kMesaAll), Acceleration::engine_default, kLeavesEnv},
      // No GPU, or none that GL can use: software GL would be all there is.
      {"no node (server, container, Xvfb)", system_of({}, kMesaAll), Acceleration::never, kSetsEnv},
      {"no node, no drivers", system_of({}, {}), Acceleration::never, kSetsEnv},
      {"virtual node only", system_of({kVgem}, kMesaAll), Acceleration::never, kSetsEnv},
      {"node not accessible to this user", system_of({kIntelNoAccess}, kMesaAll), Acceleration::never, kSetsEnv},
      {"gpu but only software drivers", system_of({kIntel}, kMesaSoftware), Acceleration::never, kSetsEnv},
      {"gpu but no GL drivers at all", system_of({kIntel}, {}), Acceleration::never, kSetsEnv},
      // The user forces software GL.
      {"LIBGL_ALWAYS_SOFTWARE=1 with a gpu", system_of({kIntel}, kMesaAll, {{"LIBGL_ALWAYS_SOFTWARE", "1"}}),
       Acceleration::never, kSetsEnv},
      {"LIBGL_ALWAYS_SOFTWARE=true with a gpu", system_of({kIntel}, kMesaAll, {{"LIBGL_ALWAYS_SOFTWARE", "true"}}),
       Acceleration::never, kSetsEnv},
      {"LIBGL_ALWAYS_SOFTWARE=0 with a gpu", system_of({kIntel}, kMesaAll, {{"LIBGL_ALWAYS_SOFTWARE", "0"}}),
       Acceleration::engine_default, kLeavesEnv},
      {"GALLIUM_DRIVER=llvmpipe with a gpu", system_of({kAmd}, kMesaAll, {{"GALLIUM_DRIVER", "llvmpipe"}}),
       Acceleration::never, kSetsEnv},
      {"GALLIUM_DRIVER=radeonsi with a gpu", system_of({kAmd}, kMesaAll, {{"GALLIUM_DRIVER", "radeonsi"}}),
       Acceleration::engine_default, kLeavesEnv},
      // The engine's own variables win, whatever the machine.
      {"WEBKIT_FORCE_COMPOSITING_MODE without a gpu", system_of({}, {}, {{"WEBKIT_FORCE_COMPOSITING_MODE", "1"}}),
       Acceleration::engine_default, kLeavesEnv},
      {"WEBKIT_DISABLE_COMPOSITING_MODE=0 without a gpu",
       system_of({}, {}, {{"WEBKIT_DISABLE_COMPOSITING_MODE", "0"}}), Acceleration::engine_default, kLeavesEnv},
      {"WEBKIT_DISABLE_COMPOSITING_MODE=1 with a gpu",
       system_of({kIntel}, kMesaAll, {{"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}}), Acceleration::engine_default, kLeavesEnv},
      {"WEBKIT_FORCE_COMPOSITING_MODE beats LIBGL_ALWAYS_SOFTWARE",
       system_of({kIntel}, kMesaAll, {{"WEBKIT_FORCE_COMPOSITING_MODE", "1"}, {"LIBGL_ALWAYS_SOFTWARE", "1"}}),
       Acceleration::engine_default, kLeavesEnv},
  };
  for (const Case& c : cases) {
    auto policy = shell::gtk::decide_render_policy(c.system);
    EXPECT_EQ(policy.acceleration, c.expected) << c.name << " (" << policy.reason << ")";
    EXPECT_EQ(policy.set_disable_compositing_env, c.sets_env) << c.name << " (" << policy.reason << ")";
    EXPECT_FALSE(policy.reason.empty()) << c.name;
  }
}

// These systems leave getenv unset, so the decision must cope without a reader and treat it as if
// no variable were given.
TEST(RenderPolicy, WithoutAnEnvironmentReaderDecidesFromTheMachine) {
  RenderSystem gpu;
  gpu.nodes = {kIntel};
  gpu.gl_drivers = kMesaAll;
  EXPECT_EQ(shell::gtk::decide_render_policy(gpu).acceleration, Acceleration::engine_default);
  RenderSystem none;
  EXPECT_EQ(shell::gtk::decide_render_policy(none).acceleration, Acceleration::never);
}

// The environment part of the policy, on this test's own environment.
TEST(RenderPolicy, EnvironmentIsSetOnlyWhenAskedAndLeftToTheUser) {
  constexpr const char* kVar = "WEBKIT_DISABLE_COMPOSITING_MODE";
  const shell::gtk::RenderPolicy software = shell::gtk::decide_render_policy(system_of({}, kMesaAll));
  const shell::gtk::RenderPolicy gpu = shell::gtk::decide_render_policy(system_of({kIntel}, kMesaAll));
  // The steps below compare a policy that asks for the variable with one that does not, so they
  // mean nothing unless both flags are as expected.
  ASSERT_TRUE(software.set_disable_compositing_env);
  ASSERT_FALSE(gpu.set_disable_compositing_env);

  ::unsetenv(kVar);
  EXPECT_FALSE(shell::gtk::apply_render_environment(gpu));
  EXPECT_EQ(std::getenv(kVar), nullptr) << "a GPU machine's environment is left as it is";

  EXPECT_TRUE(shell::gtk::apply_render_environment(software));
  ASSERT_NE(std::getenv(kVar), nullptr);
  EXPECT_STREQ(std::getenv(kVar), "1");

  // The user's value stays, whatever it is.
  ::setenv(kVar, "0", 1);
  // The policy still asks for the variable, yet the call returns false: the result tells whether
  // it was written, and an existing value blocks the write.
  EXPECT_FALSE(shell::gtk::apply_render_environment(software));
  EXPECT_STREQ(std::getenv(kVar), "0");
  ::unsetenv(kVar);
}

// ------------------------------------------------------------------ probe

class Probe : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("render-policy-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The folder name is built from the seed and the test's name and can recur in a later run, so
    // a tree left by an interrupted one is cleared first. A missing folder is no error here.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  void file(const fs::path& absolute) {
    // Joining a path with an absolute one discards the left side, so the leading slash has to go:
    // /dev/dxg becomes root_/dev/dxg, not the machine's real device.
    fs::path p = root_ / absolute.relative_path();
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
  }
  // /dev/dri/<node> and its sysfs device, bound to <driver>.
  void render_node(const std::string& node, const std::string& driver) {
    file("/dev/dri/" + node);
    // The device folder is the same for every node, so a second call in one test would rebind the
    // first node's device to the new driver as well.
    fs::path device = root_ / "sys/devices/pci0000:00/0000:00:02.0";
    fs::path bus_driver = root_ / "sys/bus/pci/drivers" / driver;
    fs::create_directories(device);
    fs::create_directories(bus_driver);
    fs::path link_dir = root_ / "sys/class/drm" / node;
    fs::create_directories(link_dir);
    // Following the links leads from the node to the device, then through its driver link to a
    // folder whose last component is the driver's name, such as i915. The targets start with
    // root_, so they stay inside the fixture tree.
    fs::create_directory_symlink(device, link_dir / "device");
    // Creating a symlink fails if the name is taken, so a link from an earlier call is dropped
    // first.
    fs::remove(device / "driver");
    fs::create_directory_symlink(bus_driver, device / "driver");
  }
  // The reader answers from env alone, with a copy of the map in the closure because the
  // RenderSystem may be used after this call has ended.
  RenderSystem probe(Env env = {}) {
    return shell::gtk::probe_render_system(root_, [env](std::string_view name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    });
  }

  // Stands for the / of the imitated machine. The probe reports node paths without it, as in
  // /dev/dri/renderD128.
  fs::path root_;
};

TEST_F(Probe, MachineWithAnIntelGpuKeepsTheEnginePath) {
  render_node("renderD128", "i915");
  file("/dev/dri/card0");  // not a render node
  file("/usr/lib/x86_64-linux-gnu/dri/iris_dri.so");
  file("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so");
  RenderSystem s = probe();
  ASSERT_EQ(s.nodes.size(), 1u);
  EXPECT_EQ(s.nodes[0].path, "/dev/dri/renderD128");
  EXPECT_EQ(s.nodes[0].driver, "i915");
  EXPECT_TRUE(s.nodes[0].accessible);  // the fixture's owner may open it
  // Sorted because the comparison is about which drivers were found, not the order in which the
  // folder was read. The names come from the files: iris_dri.so gives iris.
  std::ranges::sort(s.gl_drivers);
  EXPECT_EQ(s.gl_drivers, (std::vector<std::string>{"iris", "swrast"}));
  EXPECT_EQ(shell::gtk::decide_render_policy(s).acceleration, Acceleration::engine_default);
}

TEST_F(Probe, MachineWithoutAGpuTurnsCompositingOff) {
  // Mesa installed with every driver, as on a server or a CI machine.
  for (const char* d : {"iris", "radeonsi", "nouveau", "swrast", "kms_swrast"}) {
    file(std::string("/usr/lib/x86_64-linux-gnu/dri/") + d + "_dri.so");
  }
  RenderSystem s = probe();
  EXPECT_TRUE(s.nodes.empty());
  // All five are found, hardware ones included, yet the decision below is still never: drivers
  // without a node are not enough.
  EXPECT_EQ(s.gl_drivers.size(), 5u);
  EXPECT_EQ(shell::gtk::decide_render_policy(s).acceleration, Acceleration::never);
}

TEST_F(Probe, VirtualRenderNodeIsNoGpu) {
  render_node("renderD128", "vgem");
  file("/usr/lib/x86_64-linux-gnu/dri/iris_dri.so");
  RenderSystem s = probe();
  // The probe does list the virtual node; it is the decision that refuses to count it.
  ASSERT_EQ(s.nodes.size(), 1u);
  EXPECT_EQ(s.nodes[0].driver, "vgem");
  EXPECT_EQ(shell::gtk::decide_render_policy(s).acceleration, Acceleration::never);
}

// There is no _dri.so file in this tree: the EGL library alone must yield the driver name nvidia.
TEST_F(Probe, ProprietaryNvidiaLibrariesCountAsAHardwareDriver) {
  render_node("renderD128", "nvidia");
  file("/usr/lib/x86_64-linux-gnu/libEGL_nvidia.so.0");
  RenderSystem s = probe();
  EXPECT_EQ(s.gl_drivers, std::vector<std::string>{"nvidia"});
  EXPECT_EQ(shell::gtk::decide_render_policy(s).acceleration, Acceleration::engine_default);
}

TEST_F(Probe, DriversFromLibglDriversPathAndWslDevice) {
  file("/dev/dxg");
  file("/opt/mesa/dri/d3d12_dri.so");
  // Without the variable the probe does not look in /opt/mesa/dri, so the WSL device is there but
  // no driver is.
  RenderSystem without = probe();
  EXPECT_EQ(shell::gtk::decide_render_policy(without).acceleration, Acceleration::never) << "no driver found yet";
  // The value is split at its colons into /nowhere, an empty entry and /opt/mesa/dri. The first
  // two must add nothing and cause no failure, and the third supplies d3d12.
  RenderSystem with = probe({{"LIBGL_DRIVERS_PATH", "/nowhere::/opt/mesa/dri"}});
  ASSERT_EQ(with.nodes.size(), 1u);
  EXPECT_EQ(with.nodes[0].driver, "dxg");
  EXPECT_EQ(with.gl_drivers, std::vector<std::string>{"d3d12"});
  EXPECT_EQ(shell::gtk::decide_render_policy(with).acceleration, Acceleration::engine_default);
}

TEST_F(Probe, EnvironmentReachesTheDecision) {
  render_node("renderD128", "amdgpu");
  file("/usr/lib64/dri/radeonsi_dri.so");
  EXPECT_EQ(shell::gtk::decide_render_policy(probe()).acceleration, Acceleration::engine_default);
  // Same tree as the line above, so only the variable can change the result. It also shows that
  // yes counts as true and that the reader given to the probe travels on to the decision.
  EXPECT_EQ(shell::gtk::decide_render_policy(probe({{"LIBGL_ALWAYS_SOFTWARE", "yes"}})).acceleration,
            Acceleration::never);
}

TEST_F(Probe, EmptyRootIsAMachineWithoutGpu) {
  // None of the folders the probe looks in exist here, which must give empty lists and not an
  // error.
  RenderSystem s = probe();
  EXPECT_TRUE(s.nodes.empty());
  EXPECT_TRUE(s.gl_drivers.empty());
  EXPECT_EQ(shell::gtk::decide_render_policy(s).acceleration, Acceleration::never);
}
