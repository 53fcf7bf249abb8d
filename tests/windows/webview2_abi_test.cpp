// The hand-declared WebView2 interfaces against the published ABI table:
// every declared interface must appear there with the same IID and exactly
// the same methods at the same vtable slots. The slots on our side come from
// the compiler's layout of the declarations (webview2_abi.cpp), the ones on
// the other side from the reference's markdown, parsed here at run time.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "webview2_abi.hpp"

namespace {

using shell::win32::declared_interfaces;
using shell::win32::InterfaceLayout;

struct Reference {
  std::string iid;
  std::string base;  // "IUnknown" or the interface it extends, whose slots come first
  std::map<std::ptrdiff_t, std::string> slots;  // slot -> method
  // Interfaces listed only as parameter types: IID and the number of own
  // methods, no names. Event handlers among them have the one method Invoke.
  std::optional<int> own_methods;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// "### Name" opens an interface; "- IID: `{...}`" gives its IID; table rows
// "| 3 | `Method` | ... |" give its own methods. IUnknown's three slots are
// stated once for all ("Base: `IUnknown`") and added here; a versioned
// interface ("Base: `ICoreWebView2_3`") gets them too, its own slots numbered
// after its base's. A supplement is parsed into the same map; its list of
// parameter types does not replace a full table, and its full table
// replaces a listing as a parameter type.
void parse_reference(const std::string& text, std::map<std::string, Reference>& out) {
  std::istringstream lines(text);
  std::string line;
  Reference* current = nullptr;
  bool parameter_table = false;
  auto cell_text = [](std::string s) {
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (s.size() >= 2 && s.front() == '`' && s.back() == '`') s = s.substr(1, s.size() - 2);
    return s;
  };
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("## ", 0) == 0 || line == "### Interfaces that only appear as parameter types") {
      current = nullptr;  // a new section ends the interface tables
      parameter_table = line.ends_with("Interfaces that only appear as parameter types");
      continue;
    }
    if (parameter_table && line.rfind("| `ICoreWebView2", 0) == 0) {
      // | `Name` | `{IID}` | `IUnknown` | own methods |
      std::vector<std::string> cells;
      std::istringstream row(line.substr(1));
      for (std::string cell; std::getline(row, cell, '|');) cells.push_back(cell_text(cell));
      if (cells.size() >= 4 && cells[2] == "IUnknown" && !out.contains(cells[0])) {
        Reference& r = out[cells[0]];
        r.iid = cells[1];
        r.base = cells[2];
        r.slots = {{0, "QueryInterface"}, {1, "AddRef"}, {2, "Release"}};
        r.own_methods = std::stoi(cells[3]);
      }
      continue;
    }
    if (line.rfind("### ", 0) == 0) {
      std::string name = line.substr(4);
      if (name.rfind("ICoreWebView2", 0) == 0 && name.find(' ') == std::string::npos) {
        current = &(out[name] = Reference{});  // a full table replaces a listing
      } else {
        current = nullptr;
      }
      continue;
    }
    if (current == nullptr) continue;
    if (line.rfind("- IID: `", 0) == 0) {
      auto end = line.find('`', 8);
      current->iid = line.substr(8, end - 8);
    } else if (line.rfind("- Base: `", 0) == 0) {
      auto end = line.find('`', 9);
      current->base = line.substr(9, end - 9);
      current->slots[0] = "QueryInterface";
      current->slots[1] = "AddRef";
      current->slots[2] = "Release";
    } else if (line.rfind("| ", 0) == 0) {
      // "| <slot> | `<method>` | ..."
      std::istringstream cells(line.substr(1));
      std::string slot_cell, method_cell;
      std::getline(cells, slot_cell, '|');
      std::getline(cells, method_cell, '|');
      auto trim = [](std::string s) {
        while (!s.empty() && s.front() == ' ') s.erase(s.begin());
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
      };
      slot_cell = trim(slot_cell);
      method_cell = trim(method_cell);
      if (slot_cell.empty() || slot_cell.find_first_not_of("0123456789") != std::string::npos) continue;
      if (method_cell.size() < 3 || method_cell.front() != '`' || method_cell.back() != '`') continue;
      current->slots[std::stoi(slot_cell)] = method_cell.substr(1, method_cell.size() - 2);
    }
  }
}

// Every difference between our declarations and the reference, one line each.
std::vector<std::string> compare(const std::vector<InterfaceLayout>& ours, const std::map<std::string, Reference>& ref) {
  std::vector<std::string> problems;
  for (const auto& layout : ours) {
    const std::string name(layout.name);
    auto it = ref.find(name);
    if (it == ref.end()) {
      problems.push_back(name + ": not in the reference");
      continue;
    }
    const Reference& r = it->second;
    if (layout.iid != r.iid) problems.push_back(name + ": IID " + layout.iid + " but the reference has " + r.iid);
    if (layout.base != r.base) {
      problems.push_back(name + ": extends " + std::string(layout.base) + " but the reference has " + r.base);
    }
    std::map<std::ptrdiff_t, std::string> declared;
    for (const auto& m : layout.methods) {
      if (m.slot < 0) problems.push_back(name + "::" + std::string(m.name) + " is not virtual");
      if (!declared.emplace(m.slot, std::string(m.name)).second) {
        problems.push_back(name + ": two methods at slot " + std::to_string(m.slot));
      }
    }
    if (r.own_methods) {
      // Only the count is published; a handler's one method is Invoke.
      const auto own = static_cast<int>(declared.size()) - 3;
      if (own != *r.own_methods) {
        problems.push_back(name + ": " + std::to_string(own) + " own methods, reference has " +
                           std::to_string(*r.own_methods));
      }
      if (name.ends_with("Handler") && (own != 1 || !declared.contains(3) || declared.at(3) != "Invoke")) {
        problems.push_back(name + ": a handler's one method is Invoke at slot 3");
      }
      for (std::ptrdiff_t slot = 0; slot < 3; ++slot) {
        if (!declared.contains(slot) || declared.at(slot) != r.slots.at(slot)) {
          problems.push_back(name + ": IUnknown slot " + std::to_string(slot) + " differs");
        }
      }
      continue;
    }
    for (const auto& [slot, method] : r.slots) {
      auto d = declared.find(slot);
      if (d == declared.end()) {
        problems.push_back(name + ": slot " + std::to_string(slot) + " (" + method + ") is not declared");
      } else if (d->second != method) {
        problems.push_back(name + ": slot " + std::to_string(slot) + " is " + d->second + ", reference has " + method);
      }
    }
    for (const auto& [slot, method] : declared) {
      if (!r.slots.contains(slot)) {
        problems.push_back(name + ": " + method + " at slot " + std::to_string(slot) + " is not in the reference");
      }
    }
  }
  return problems;
}

class WebView2Abi : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* path : {VANTO_WEBVIEW2_REFERENCE, VANTO_WEBVIEW2_SUPPLEMENT, VANTO_WEBVIEW2_REFERENCE_WINDOWS}) {
      const std::string text = read_file(path);
      ASSERT_FALSE(text.empty()) << "cannot read " << path;
      parse_reference(text, reference_);
    }
  }
  std::map<std::string, Reference> reference_;
};

TEST_F(WebView2Abi, ReferenceParsesIntoTheTablesItStates) {
  // The reference has 30 interfaces with full tables and 17 listed as
  // parameter types; the supplement adds 17 full tables (and repeats two of
  // the reference's) and 10 parameter types; the supplement for the windows
  // a page opens gives 6 full tables, two of them (the window features, the
  // close request's handler) listed before. Spot-check a few so that a
  // parser that finds nothing cannot make the next test pass.
  std::size_t full = 0, listed = 0;
  for (const auto& [name, r] : reference_) (r.own_methods ? listed : full) += 1;
  EXPECT_EQ(full, 53u);
  EXPECT_EQ(listed, 25u);
  const Reference& fourth = reference_.at("ICoreWebView2_4");
  EXPECT_EQ(fourth.base, "ICoreWebView2_3");
  EXPECT_EQ(fourth.slots.at(75), "add_DownloadStarting");
  EXPECT_EQ(reference_.at("ICoreWebView2PermissionRequestedEventArgs3").slots.at(12), "put_SavesInProfile");
  EXPECT_EQ(reference_.at("ICoreWebView2").own_methods, std::nullopt);  // the supplement's list did not replace it
  EXPECT_EQ(reference_.at("ICoreWebView2ContentLoadingEventHandler").iid, "{364471E7-F2BE-4910-BDBA-D72077D51C4B}");
  const Reference& features = reference_.at("ICoreWebView2WindowFeatures");
  EXPECT_EQ(features.own_methods, std::nullopt);  // its full table replaced the listing
  EXPECT_EQ(features.slots.size(), 13u);
  EXPECT_EQ(features.slots.at(8), "get_Width");
  const Reference& args3 = reference_.at("ICoreWebView2NewWindowRequestedEventArgs3");
  EXPECT_EQ(args3.iid, "{842BED3C-6AD6-4DD9-B938-28C96667AD66}");
  EXPECT_EQ(args3.base, "ICoreWebView2NewWindowRequestedEventArgs2");
  EXPECT_EQ(args3.slots.at(12), "get_OriginalSourceFrameInfo");
  const Reference& webview = reference_.at("ICoreWebView2");
  EXPECT_EQ(webview.iid, "{76ECEACB-0462-4D94-AC83-423A6793775E}");
  EXPECT_EQ(webview.slots.size(), 61u);
  EXPECT_EQ(webview.slots.at(57), "AddWebResourceRequestedFilter");
  EXPECT_EQ(reference_.at("ICoreWebView2Controller").slots.size(), 26u);
  EXPECT_EQ(reference_.at("ICoreWebView2PermissionRequestedEventArgs").slots.at(7), "put_State");
}

TEST_F(WebView2Abi, EveryDeclaredInterfaceMatchesTheReference) {
  const auto ours = declared_interfaces();
  ASSERT_GE(ours.size(), 14u);
  const auto problems = compare(ours, reference_);
  std::string all;
  for (const auto& p : problems) all += p + "\n";
  EXPECT_TRUE(problems.empty()) << all;
  std::size_t methods = 0;
  for (const auto& layout : ours) methods += layout.methods.size();
  EXPECT_GT(methods, 150u);
}

TEST_F(WebView2Abi, ComparisonCatchesASwappedSlotAndAWrongIid) {
  auto ours = declared_interfaces();
  ASSERT_TRUE(compare(ours, reference_).empty());
  for (auto& layout : ours) {
    if (layout.name == "ICoreWebView2") {
      std::swap(layout.methods[5].slot, layout.methods[6].slot);  // Navigate <-> NavigateToString
    }
    if (layout.name == "ICoreWebView2Settings") layout.iid[1] = layout.iid[1] == 'E' ? 'F' : 'E';
    if (layout.name == "ICoreWebView2_4") layout.base = "ICoreWebView2_2";
  }
  EXPECT_EQ(compare(ours, reference_).size(), 4u);
}

}  // namespace
