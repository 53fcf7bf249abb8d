// The generator fails the build with a message that names the file and the
// problem for every kind of bad input.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs the generator as a separate process through the shell and judges it by its exit status and
// printed text. contextgen() builds the command line, reads the output through a pipe and hands
// both back in an Outcome. One test walks a table of bad inputs and wants a nonzero status plus a
// given piece of message; the other wants status zero and no output. The generated source itself
// is deleted after each run, not inspected.
struct Outcome {
  int status;
  std::string output;
};

// `text` as one word of a shell command, whatever it holds (a path with
// spaces, say).
std::string quoted(const std::string& text) {
  // Within single quotes a POSIX shell takes every character literally except the single quote, so
  // that one closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

Outcome contextgen(const std::string& config, const std::string& frontend, const std::string& icon) {
  // The process id keeps test programs running side by side from writing the same file. Runs
  // inside one program reuse the name, which works because each finishes and removes it before the
  // next.
  fs::path out = fs::temp_directory_path() / ("contextgen_test_" + std::to_string(::getpid()) + ".cpp");
  std::string src = VANTO_SOURCE_DIR;
  std::string cmd = quoted(CONTEXTGEN) + " --config " + quoted(config) + " --capabilities " +
                    quoted(src + "/capabilities") + " --frontend " + quoted(frontend) + " --icon " + quoted(icon) +
                    " --out " + quoted(out.string()) + " 2>&1";
  Outcome run{0, {}};
  FILE* pipe = popen(cmd.c_str(), "r");
  std::array<char, 512> buf{};
  while (std::fgets(buf.data(), buf.size(), pipe)) run.output += buf.data();
  // The loop above has read to the end of the output, so the child cannot be stuck on a full pipe
  // here. pclose waits for it and returns a wait status, not the plain exit code (exit 1 reads as
  // 256 on Linux), so the tests compare it with zero only.
  run.status = pclose(pipe);
  // No error if the generator stopped before writing anything: fs::remove just returns false for a
  // missing file.
  fs::remove(out);
  return run;
}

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
  // Each row spoils one of the three inputs and keeps the other two good, so the expected message
  // can be put down to that input.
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
      {"version not semantic", fx + "/bad-version/app.json", good_front, good_icon,
       "bad-version/app.json: version: not a semantic version"},
      {"overflow margin without a height", fx + "/bad-overflow/app.json", good_front, good_icon,
       "bad-overflow/app.json: app.windows[0].prevent_overflow: must be true, false or a margin"},
      {"loader page moves on to another web application", good_config, fx + "/other-web-app/frontend", good_icon,
       "other-web-app/frontend/index.html: the web application's address \"http://vanto.example:3001\" is not at "
       "http://localhost:3001, the origin of build.dev_url in app.json"},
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
  for (const std::string& config : {src + "/config/app.json", src + "/tests/fixtures/contexts/overflow-margin/app.json"}) {
    Outcome run = contextgen(config, src + "/frontend", src + "/icons/icon.ico");
    EXPECT_EQ(run.status, 0) << config << ": " << run.output;
    // Standard error is in the pipe too, so even a warning on a successful run fails here.
    EXPECT_EQ(run.output, "");
  }
}

}  // namespace
