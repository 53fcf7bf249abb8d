// A table of a web view's Rules: each case a run of events, each with the
// answer it gets, and the case's name as the test's.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace shell::view {

template <typename Step>
struct Table {
  const char* name;
  std::vector<Step> steps;
  bool web_app = true;  // the rules know the web application's address
};

template <typename Step>
std::ostream& operator<<(std::ostream& out, const Table<Step>& table) {
  return out << table.name;
}

// The test's name, for INSTANTIATE_TEST_SUITE_P.
struct TableName {
  template <typename Step>
  std::string operator()(const testing::TestParamInfo<Table<Step>>& info) const {
    return info.param.name;
  }
};

}  // namespace shell::view
