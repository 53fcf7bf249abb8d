// A finished download takes its name on a real folder, never replacing a
// file and never losing the data. CTest runs this three times: on the file
// system as it is, as one without hard links, and as one that also refuses
// an exclusive rename (no_hard_links.c).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "download_files.hpp"

namespace {

namespace fs = std::filesystem;

class FinishedDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/download-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { fs::remove_all(folder); }

  void write(const std::string& name, const std::string& text) const { std::ofstream(folder / name) << text; }
  std::string read(const std::string& name) const {
    std::ifstream in(folder / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.insert(entry.path().filename().string());
    return found;
  }

  fs::path folder;
};

TEST_F(FinishedDownload, TakesItsNameAndLeavesNoPartialFile) {
  write("report.pdf.part", "finished");
  auto name = shell::gtk::name_finished_download(folder, "report.pdf", [](const fs::path&) { return false; });
  ASSERT_EQ(name, "report.pdf");
  EXPECT_EQ(read("report.pdf"), "finished");
  EXPECT_EQ(names(), (std::set<std::string>{"report.pdf"}));
}

TEST_F(FinishedDownload, NeverReplacesAFileOrAnotherDownloadsName) {
  write("chat.json", "older");
  write("chat.json.part", "finished");
  const fs::path held = folder / "chat (1).json";  // another download under way holds it
  auto name = shell::gtk::name_finished_download(folder, "chat.json", [&](const fs::path& p) { return p == held; });
  ASSERT_EQ(name, "chat (2).json");
  EXPECT_EQ(read("chat.json"), "older");
  EXPECT_EQ(read("chat (2).json"), "finished");
  EXPECT_EQ(names(), (std::set<std::string>{"chat.json", "chat (2).json"}));
}

TEST_F(FinishedDownload, WhatCannotBeNamedKeepsItsData) {
  write("a.txt", "older");
  write("a.txt.part", "finished");
  auto name = shell::gtk::name_finished_download(folder, "a.txt", [](const fs::path&) { return true; });
  EXPECT_FALSE(name);
  EXPECT_EQ(read("a.txt.part"), "finished");
  EXPECT_EQ(read("a.txt"), "older");
}

}  // namespace
