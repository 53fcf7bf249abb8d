// The generator fails the build with a message that names the file and the
// problem for every kind of bad input.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Starts the generator through popen for each set of inputs and checks what it returns and prints.
// contextgen() turns three paths into a command line, with the capabilities folder fixed to the
// source tree's, and returns an Outcome holding status and text. The table test expects failure
// with a recognisable message, and the last test expects success in silence.
struct Outcome {
  int status;
  std::string output;
};

Outcome contextgen(const std::string& config, const std::string& frontend, const std::string& icon) {
  // One name per process, reused by its successive runs; the removal at the end of each run keeps
  // a result from reaching the next.
  fs::path out = fs::temp_directory_path() / ("contextgen_test_" + std::to_string(::getpid()) + ".cpp");
  std::string src = VANTO_SOURCE_DIR;
  std::string cmd = std::string(CONTEXTGEN) + " --config " + config + " --capabilities " + src + "/capabilities" +
                    " --frontend " + frontend + " --icon " + icon + " --out " + out.string() + " 2>&1";
  Outcome run{0, {}};
  FILE* pipe = popen(cmd.c_str(), "r");
  // fgets takes at most 511 characters at a time, so a longer line arrives in pieces that the
  // append joins again.
  std::array<char, 512> buf{};
  while (std::fgets(buf.data(), buf.size(), pipe)) run.output += buf.data();
  // This is the wait status of the shell, in which the exit code is encoded; only zero or nonzero
  // is meaningful to the callers.
  run.status = pclose(pipe);
  fs::remove(out);
  return run;
}

// The expected text is searched for anywhere in the output, so it can leave out the machine's own
// path before the fixture folder.
struct BadInput {
  const char* name;
  std::string config, frontend, icon;
  std::string expected;  // part of the message
};

TEST(Contextgen, BadInputsFailTheBuildNamingFileAndProblem) {
  const std::string src = VANTO_SOURCE_DIR;
  const std::string fx = src + "/tests/fixtures/contexts";
  const std::string good_config = src + "/config/app.json", good_front = src + "/frontend",
                    good_icon = src + "/icons/icon.ico";
  // In each row a single input is bad, which ties the failure to it.
  const BadInput cases[] = {
      {"malformed JSON", fx + "/bad-json/app.json", good_front, good_icon, fx + "/bad-json/app.json: malformed JSON"},
      {"unknown setting", fx + "/unknown-setting/app.json", good_front, good_icon,
       "unknown-setting/app.json: app.windows[0].colour: unknown setting"},
      {"wrong type", fx + "/wrong-type/app.json", good_front, good_icon,
       "wrong-type/app.json: app.windows[0].width: must be a number"},
      {"missing settings file", fx + "/nowhere/app.json", good_front, good_icon, "nowhere/app.json: cannot be read"},
      {"missing first page", good_config, fx + "/no-index/frontend", good_icon,
       "no-index/frontend/index.html: missing: the app's first page"},
      {"missing frontend folder", good_config, fx + "/nowhere", good_icon, "the frontend folder does not exist"},
      {"bad icon", good_config, good_front, fx + "/bad-icon/icon.ico", "bad-icon/icon.ico: not an icon file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome run = contextgen(c.config, c.frontend, c.icon);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
  }
}

TEST(Contextgen, GoodInputsGenerate) {
  const std::string src = VANTO_SOURCE_DIR;
  Outcome run = contextgen(src + "/config/app.json", src + "/frontend", src + "/icons/icon.ico");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "");
}

}  // namespace
