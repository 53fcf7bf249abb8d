// The path rules of both styles, on every platform: POSIX paths and Windows
// paths (drive letters, drive-relative paths, UNC roots, either separator).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/handlers/path_rules.hpp"

namespace {

using shell::bridge::PathStyle;
constexpr PathStyle kPosix = PathStyle::posix;
constexpr PathStyle kWindows = PathStyle::windows;

// A row with one path in and one text out. The style is part of the row, so one loop runs both
// styles side by side on whatever system builds the test.
struct One {
  PathStyle style;
  const char* path;
  const char* expected;
};

// A row for the functions that take a list. The order of the parts matters, because a later part
// with its own root discards the names before it. An empty list is a valid row: joining gives ".",
// resolving gives the base.
struct Many {
  PathStyle style;
  std::vector<std::string> parts;
  const char* expected;
};

// A ".." removes the name before it. With nothing left to remove it is dropped after a root and
// kept in a relative path. A trailing separator goes, unless it belongs to the root, and a path
// that comes out empty becomes ".".
TEST(BridgePathRules, Normalize) {
  for (const One& c : {
           // In the first row "b" is cancelled by "..", which leaves "a/c". In "c:a\..\..\b" the
           // first ".." cancels "a" and the second stays, because "c:" alone is no root. For the
           // same reason "C:" becomes "C:." while "C:/" stays a root. A UNC root comes out with a
           // closing separator even where the input has none.
           One{kPosix, "a//b/./../c/", "a/c"},
           One{kPosix, "../../a", "../../a"},
           One{kPosix, "/../a", "/a"},
           One{kPosix, "//a//b", "/a/b"},
           One{kPosix, "a/..", "."},
           One{kPosix, "/", "/"},
           One{kPosix, "", "."},
           One{kPosix, "a\\b", "a\\b"},  // "\" is an ordinary character
           One{kWindows, "C:\\a\\.\\b\\..\\c", "C:\\a\\c"},
           One{kWindows, "C:/a//b/", "C:\\a\\b"},
           One{kWindows, "C:\\..\\..\\a", "C:\\a"},
           One{kWindows, "C:\\", "C:\\"},
           One{kWindows, "C:/", "C:\\"},
           One{kWindows, "C:", "C:."},
           One{kWindows, "c:a\\..\\..\\b", "c:..\\b"},  // relative to the drive: ".." is kept
           One{kWindows, "\\\\server\\share", "\\\\server\\share\\"},
           One{kWindows, "//server//share/x/../..", "\\\\server\\share\\"},
           One{kWindows, "\\\\server\\share\\..\\y", "\\\\server\\share\\y"},
           One{kWindows, "\\\\server", "\\server"},  // no share: not a UNC root
           One{kWindows, "\\a\\..\\..", "\\"},
           One{kWindows, "a/b/../../..", ".."},
           One{kWindows, "", "."},
       }) {
    // The path alone does not identify a row, since the empty path appears under both styles, so
    // the message carries the style as a number too.
    EXPECT_EQ(shell::bridge::path_normalize(c.style, c.path), c.expected) << int(c.style) << " " << c.path;
  }
}

// Parts are taken from left to right and the result is normalized: "a", "b", "../c" gives
// "a/b/../c" and then "a/c". Empty parts add nothing.
TEST(BridgePathRules, Join) {
  for (const Many& c : {
           // Drive letters match whatever their case, and the first spelling is kept: "C:\a" with
           // "c:x" gives "C:\a\x". A part that is rooted but has no drive goes back to the root so
           // far, which may be a share: "\\srv\sh\x" with "\y" is "\\srv\sh\y", and the ".." then
           // leaves only the share's root.
           Many{kPosix, {"a", "b", "../c"}, "a/c"},
           Many{kPosix, {"/a", "/b", "c"}, "/b/c"},
           Many{kPosix, {"a", "", "b"}, "a/b"},
           Many{kPosix, {"C:\\x", "y"}, "C:\\x/y"},
           Many{kPosix, {}, "."},
           Many{kWindows, {"a", "b", "..\\c"}, "a\\c"},
           Many{kWindows, {"C:\\a", "b/c"}, "C:\\a\\b\\c"},
           Many{kWindows, {"C:\\a", "D:\\b", "c"}, "D:\\b\\c"},
           Many{kWindows, {"C:\\a", "\\b"}, "C:\\b"},         // rooted: the same drive's root
           Many{kWindows, {"C:\\a", "c:x"}, "C:\\a\\x"},      // the same drive: continues
           Many{kWindows, {"C:\\a", "D:x"}, "D:x"},           // another drive: starts over
           Many{kWindows, {"C:\\a", "//srv/sh/x"}, "\\\\srv\\sh\\x"},
           Many{kWindows, {"\\\\srv\\sh\\x", "\\y", ".."}, "\\\\srv\\sh\\"},
           Many{kWindows, {"a", "", "b"}, "a\\b"},
           Many{kWindows, {}, "."},
       }) {
    EXPECT_EQ(shell::bridge::path_join(c.style, c.parts), c.expected) << int(c.style) << " " << c.parts.size();
  }
}

// The base is passed in rather than taken from the process, so the expected texts hold wherever
// the test runs. It counts only as far as the parts bring no root of their own, and the result is
// absolute in every row.
TEST(BridgePathRules, Resolve) {
  for (const Many& c : {
           // From "/work/here" two of the four ".." reach the root and the other two are dropped.
           Many{kPosix, {"x", "../y"}, "/work/here/y"},
           Many{kPosix, {"/abs", "z"}, "/abs/z"},
           Many{kPosix, {"../../../.."}, "/"},
           Many{kPosix, {}, "/work/here"},
       }) {
    EXPECT_EQ(shell::bridge::path_resolve(c.style, "/work/here", c.parts), c.expected) << c.expected;
  }
  for (const Many& c : {
           // The base is given with "/" and comes out with "\". "\abs" borrows only the base's
           // drive. "D:x" names a drive the base says nothing about, so it starts at that drive's
           // root, whereas joining leaves it as "D:x".
           Many{kWindows, {"x", "../y"}, "C:\\work\\here\\y"},
           Many{kWindows, {"\\abs", "z"}, "C:\\abs\\z"},
           Many{kWindows, {"D:x"}, "D:\\x"},
           Many{kWindows, {"c:x"}, "C:\\work\\here\\x"},
           Many{kWindows, {"..\\..\\..\\.."}, "C:\\"},
           Many{kWindows, {"\\\\srv\\sh"}, "\\\\srv\\sh\\"},
           Many{kWindows, {}, "C:\\work\\here"},
       }) {
    EXPECT_EQ(shell::bridge::path_resolve(c.style, "C:/work/here", c.parts), c.expected) << c.expected;
  }
  // The first ".." removes "w" and the second stops at the share, which cannot be climbed out of.
  EXPECT_EQ(shell::bridge::path_resolve(kWindows, "\\\\srv\\sh\\w", {"..\\..\\x"}), "\\\\srv\\sh\\x");
}

TEST(BridgePathRules, Dirname) {
  for (const One& c : {
           // The last name is cut off the text without normalizing it, after trailing separators
           // are passed over. A bare root comes back as written, so "\\server\share" gains no
           // closing separator and "C:" no ".", both unlike normalizing.
           One{kPosix, "/a/b/", "/a"},
           One{kPosix, "a/b", "a"},
           One{kPosix, "a", "."},
           One{kPosix, "/a", "/"},
           One{kPosix, "/", "/"},
           One{kPosix, "", "."},
           One{kWindows, "C:\\a\\b", "C:\\a"},
           One{kWindows, "C:\\a\\b\\", "C:\\a"},
           One{kWindows, "C:/a/b", "C:/a"},  // separators stay as written
           One{kWindows, "C:\\a", "C:\\"},
           One{kWindows, "C:\\", "C:\\"},
           One{kWindows, "C:a", "C:"},
           One{kWindows, "C:", "C:"},
           One{kWindows, "\\\\server\\share\\x", "\\\\server\\share\\"},
           One{kWindows, "\\\\server\\share\\", "\\\\server\\share\\"},
           One{kWindows, "\\\\server\\share", "\\\\server\\share"},
           One{kWindows, "\\a", "\\"},
           One{kWindows, "/", "/"},
           One{kWindows, "a\\b", "a"},
           One{kWindows, "a", "."},
           One{kWindows, "", "."},
       }) {
    EXPECT_EQ(shell::bridge::path_dirname(c.style, c.path), c.expected) << int(c.style) << " " << c.path;
  }
}

TEST(BridgePathRules, Basename) {
  struct Case {
    PathStyle style;
    const char* path;
    // The ending to strip from the name; empty strips nothing.
    const char* ext;
    const char* expected;
  };
  for (const Case& c : {
           // The ending is matched with its case even in the Windows style, so ".txt" stays on
           // "b.TXT". A bare drive or root has no name and gives an empty text, but a bare share
           // gives "share".
           Case{kPosix, "/a/b.tar.gz", ".gz", "b.tar"},
           Case{kPosix, "/a/b/", "", "b"},
           Case{kPosix, "/", "", ""},
           Case{kPosix, "a/.gz", ".gz", ".gz"},  // never down to nothing
           Case{kPosix, "C:\\a\\b", "", "C:\\a\\b"},
           Case{kWindows, "C:\\a\\b.txt", "", "b.txt"},
           Case{kWindows, "C:\\a\\b.txt", ".txt", "b"},
           Case{kWindows, "C:\\a\\b.TXT", ".txt", "b.TXT"},
           Case{kWindows, "C:/a/b//", "", "b"},
           Case{kWindows, "C:foo", "", "foo"},
           Case{kWindows, "C:", "", ""},
           Case{kWindows, "C:\\", "", ""},
           Case{kWindows, "\\\\server\\share", "", "share"},
           Case{kWindows, "a/b\\c", "", "c"},
       }) {
    EXPECT_EQ(shell::bridge::path_basename(c.style, c.path, c.ext), c.expected) << int(c.style) << " " << c.path;
  }
}

TEST(BridgePathRules, Extname) {
  for (const One& c : {
           // The extension runs from the last dot of the last name and includes it, so "b." gives
           // ".". A dot that starts the name does not count, nor does one in a folder: "C:\a.b\c"
           // has none. In the POSIX style "b\c" is part of one name, hence ".b\c".
           One{kPosix, "a/b.tar.gz", ".gz"},
           One{kPosix, "a/.bashrc", ""},
           One{kPosix, "a/b", ""},
           One{kPosix, "a/b.", "."},
           One{kPosix, "a/..", ""},
           One{kPosix, "a.b\\c", ".b\\c"},
           One{kWindows, "C:\\a\\b.tar.gz", ".gz"},
           One{kWindows, "C:\\a\\.bashrc", ""},
           One{kWindows, "C:\\a.b\\c", ""},
           One{kWindows, "C:.txt", ""},  // the drive is no part of the name
           One{kWindows, "a/b.c/", ".c"},
           One{kWindows, "a\\..", ""},
       }) {
    EXPECT_EQ(shell::bridge::path_extname(c.style, c.path), c.expected) << int(c.style) << " " << c.path;
  }
}

TEST(BridgePathRules, AbsoluteAndRooted) {
  struct Case {
    PathStyle style;
    const char* path;
    bool absolute;
    // True as well for a path that only names a drive, such as "C:x" or "C:"; these are the rows
    // where it differs from absolute.
    bool rooted;
  };
  for (const Case& c : {
           // "\x" counts as absolute in the Windows style although it names no drive. "1:\x" is a
           // plain relative path, because a drive must be a letter.
           Case{kPosix, "/x", true, true},
           Case{kPosix, "x/y", false, false},
           Case{kPosix, "C:\\x", false, false},
           Case{kPosix, "\\\\server\\share", false, false},
           Case{kPosix, "", false, false},
           Case{kWindows, "C:\\x", true, true},
           Case{kWindows, "c:/x", true, true},
           Case{kWindows, "\\\\server\\share", true, true},
           Case{kWindows, "\\x", true, true},
           Case{kWindows, "/x", true, true},
           Case{kWindows, "C:x", false, true},
           Case{kWindows, "C:", false, true},
           Case{kWindows, "x", false, false},
           Case{kWindows, "1:\\x", false, false},
           Case{kWindows, "", false, false},
       }) {
    EXPECT_EQ(shell::bridge::path_is_absolute(c.style, c.path), c.absolute) << int(c.style) << " " << c.path;
    EXPECT_EQ(shell::bridge::path_has_root(c.style, c.path), c.rooted) << int(c.style) << " " << c.path;
  }
}

}  // namespace
