// The semantic-version parser against the semver.org valid/invalid sets.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/semver.hpp"

namespace {

// A file that cannot be opened gives an empty list and no error, so callers check the number of
// lines. A newline at the end of the file adds no extra empty line.
std::vector<std::string> read_lines(const std::string& name) {
  std::ifstream in(std::string(VANTO_TESTDATA) + "/" + name, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Keeps empty columns, also at the end: "a\t\tb" gives three and an empty line gives one. Rows
// without a prerelease or build therefore still have six columns.
std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> cols;
  std::size_t start = 0;
  while (true) {
    const auto tab = line.find('\t', start);
    cols.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return cols;
    start = tab + 1;
  }
}

// Decimal text that a 64-bit unsigned integer cannot hold.
bool beyond_64_bits(const std::string& digits) {
  // The largest 64-bit value, 20 digits long.
  const std::string max = "18446744073709551615";
  // With equal lengths, comparing as text gives the numeric order. This relies on the digits
  // having no leading zeros.
  return digits.size() > max.size() || (digits.size() == max.size() && digits > max);
}

TEST(SemVerVectors, ValidVersionsParseIntoTheirParts) {
  const auto lines = read_lines("semver-valid.tsv");
  // One header line and 46 versions.
  ASSERT_EQ(lines.size(), 47u) << "semver-valid.tsv missing from " << VANTO_TESTDATA;
  ASSERT_EQ(lines[0], "input\tmajor\tminor\tpatch\tprerelease\tbuild");
  std::vector<std::size_t> too_large_rows;
  for (std::size_t row = 1; row < lines.size(); ++row) {
    const auto cols = split_tabs(lines[row]);
    ASSERT_EQ(cols.size(), 6u) << "row " << row;
    const auto& input = cols[0];
    const auto result = shell::parse_semver(input);
    if (beyond_64_bits(cols[1]) || beyond_64_bits(cols[2]) || beyond_64_bits(cols[3])) {
      // Valid SemVer, but the numbers are held in 64 bits: an overflow error.
      too_large_rows.push_back(row);
      ASSERT_FALSE(result.ok()) << input;
      // The message is checked too, so that a rejection for bad syntax does not pass as an
      // overflow.
      EXPECT_NE(result.error().message.find("does not fit in 64 bits"), std::string::npos) << result.error().message;
      continue;
    }
    ASSERT_TRUE(result.ok()) << input << ": " << result.error().message;
    EXPECT_EQ(std::to_string(result->major), cols[1]) << input;
    EXPECT_EQ(std::to_string(result->minor), cols[2]) << input;
    EXPECT_EQ(std::to_string(result->patch), cols[3]) << input;
    EXPECT_EQ(result->pre, cols[4]) << input;
    EXPECT_EQ(result->build, cols[5]) << input;
    // Writing the parts back must reproduce the input exactly.
    EXPECT_EQ(result->to_string(), input);
  }
  // Row 30 is the one documented exception.
  EXPECT_EQ(too_large_rows, std::vector<std::size_t>{30});
}

TEST(SemVerVectors, PlainListAgreesWithTable) {
  const auto plain = read_lines("semver-valid.txt");
  const auto table = read_lines("semver-valid.tsv");
  // The table has one more line than the list, its header, hence the i + 1 below.
  ASSERT_EQ(plain.size() + 1, table.size());
  for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(split_tabs(table[i + 1])[0], plain[i]);
}

TEST(SemVerVectors, InvalidVersionsAreRejected) {
  const auto lines = read_lines("semver-invalid.txt");
  ASSERT_EQ(lines.size(), 39u) << "semver-invalid.txt missing from " << VANTO_TESTDATA;
  for (const auto& input : lines) {
    const auto result = shell::parse_semver(input);
    // The streamed text is evaluated only when the expectation fails, which is when result holds a
    // version to print.
    EXPECT_FALSE(result.ok()) << input << " parsed as " << result->to_string();
  }
}

TEST(SemVer, AppVersion) {
  const auto v = shell::parse_semver("0.1.0");
  ASSERT_TRUE(v.ok());
  // The outer parentheses keep the macro from splitting the braces at their commas.
  EXPECT_EQ(*v, (shell::SemVer{0, 1, 0, "", ""}));
  EXPECT_EQ(v->to_string(), "0.1.0");
}

TEST(SemVer, Limits) {
  const auto max = shell::parse_semver("18446744073709551615.0.0");
  ASSERT_TRUE(max.ok());
  EXPECT_EQ(max->major, UINT64_MAX);
  // One above the largest value, placed in the second part, so the error must name the part that
  // overflowed.
  const auto over = shell::parse_semver("0.18446744073709551616.0");
  ASSERT_FALSE(over.ok());
  EXPECT_NE(over.error().message.find("minor"), std::string::npos);
  for (const char* bad : {"", "1.2.3-", "1.2.3+", "1.2.3-a+", "1.2.3 ", " 1.2.3", "1.2.3-\xC3\xA9",
                          "1..3", "1.2.-3", "v1.2.3"}) {
    EXPECT_FALSE(shell::parse_semver(bad).ok()) << bad;
  }
  // A NUL in the middle of the text is rejected, not cut off.
  EXPECT_FALSE(shell::parse_semver(std::string_view("1.2.3\0", 6)).ok());
  // The explicit length of 9 carries the NUL and the "b" after it into the view; a plain C string
  // would end at "1.2.3-a".
  EXPECT_FALSE(shell::parse_semver(std::string_view("1.2.3-a\0b", 9)).ok());
  // Build metadata may have leading zeros; pre-release numbers may not.
  EXPECT_TRUE(shell::parse_semver("1.2.3+001.0a").ok());
  // "01" is all digits and so counts as a number. "0a" and "-01" below hold other characters,
  // which makes them text, where a leading zero is allowed.
  EXPECT_FALSE(shell::parse_semver("1.2.3-01").ok());
  EXPECT_TRUE(shell::parse_semver("1.2.3-0a.-01").ok());
}

}  // namespace
