// The settings walker: one JSON object of the settings, read member by
// member, each known member written out as an assignment to the generated
// configuration, and every member that nothing asked for an input error.
#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace contextgen {

using nlohmann::json;

class Section {
 public:
  // `where` names the object in messages ("app.windows[0]"); `target` is the
  // generated expression each member is assigned under ("window.").
  Section(const std::filesystem::path& file, std::string where, const json& object, std::string target,
          std::ostream& out);

  // The member, marked as read; null when it is absent.
  const json* take(const std::string& key);
  // Fails on the first member that was never taken.
  void finish() const;
  [[noreturn]] void fail(const std::string& key, const std::string& what) const;

  // Members of one kind each; `optional` also accepts null.
  void text(const std::string& key, bool optional = false);
  void flag(const std::string& key, bool optional = false);
  void number(const std::string& key, bool optional = false);
  void path(const std::string& key, bool optional = false);
  void url(const std::string& key, bool optional = false);
  void texts(const std::string& key, bool optional = false, const std::string& element = "std::string");
  // A text naming one value of an enumeration: name -> generated expression.
  void choice(const std::string& key, const std::map<std::string, std::string>& values, bool optional = false);
  // A member this generator accepts only absent or null.
  void absent(const std::string& key);

  void put(const std::string& key, const std::string& expr);
  // The generated check that parses `text` as an address while the context
  // is built.
  std::string parse_url_expr(const std::string& text, const std::string& key) const;

  const std::filesystem::path& file() const { return file_; }
  std::ostream& out() { return out_; }

 private:
  const std::filesystem::path& file_;
  std::string where_;
  const json& object_;
  std::string target_;
  std::ostream& out_;
  std::vector<std::string> unread_;
};

// Walks `object` with `body`, then fails on any member `body` left unread.
template <class Body>
void walk(const std::filesystem::path& file, std::string where, const json& object, std::string target,
          std::ostream& out, Body&& body) {
  Section section(file, std::move(where), object, std::move(target), out);
  body(section);
  section.finish();
}

}  // namespace contextgen
