#include "settings.hpp"

#include <algorithm>

#include "emit.hpp"
#include "input.hpp"

namespace contextgen {

Section::Section(const std::filesystem::path& file, std::string where, const json& object, std::string target,
                 std::ostream& out)
    : file_(file), where_(std::move(where)), object_(object), target_(std::move(target)), out_(out) {
  if (!object_.is_object()) fail("", "must be an object");
  for (const auto& [key, value] : object_.items()) unread_.push_back(key);
}

const json* Section::take(const std::string& key) {
  auto it = std::find(unread_.begin(), unread_.end(), key);
  if (it == unread_.end()) return nullptr;
  unread_.erase(it);
  return &object_.at(key);
}

void Section::finish() const {
  if (!unread_.empty()) fail(unread_.front(), "unknown setting");
}

void Section::fail(const std::string& key, const std::string& what) const {
  input_error(file_, key.empty() ? where_ : where_ + (where_.empty() ? "" : ".") + key, what);
}

void Section::text(const std::string& key, bool optional) {
  if (const json* v = take(key)) {
    if (v->is_null() && optional) return put(key, "std::nullopt");
    if (!v->is_string()) fail(key, optional ? "must be a text or null" : "must be a text");
    put(key, "std::string(" + cpp_string(v->get<std::string>()) + ")");
  }
}

void Section::flag(const std::string& key, bool optional) {
  if (const json* v = take(key)) {
    if (v->is_null() && optional) return put(key, "std::nullopt");
    if (!v->is_boolean()) fail(key, "must be true or false");
    put(key, v->get<bool>() ? "true" : "false");
  }
}

void Section::number(const std::string& key, bool optional) {
  if (const json* v = take(key)) {
    if (v->is_null() && optional) return put(key, "std::nullopt");
    if (!v->is_number()) fail(key, "must be a number");
    put(key, cpp_double(v->get<double>()));
  }
}

void Section::path(const std::string& key, bool optional) {
  if (const json* v = take(key)) {
    if (v->is_null() && optional) return put(key, "std::nullopt");
    if (!v->is_string()) fail(key, "must be a path");
    put(key, "std::filesystem::path(" + cpp_string(v->get<std::string>()) + ")");
  }
}

void Section::url(const std::string& key, bool optional) {
  if (const json* v = take(key)) {
    if (v->is_null() && optional) return put(key, "std::nullopt");
    if (!v->is_string()) fail(key, "must be an address");
    put(key, parse_url_expr(v->get<std::string>(), key));
  }
}

void Section::texts(const std::string& key, bool optional, const std::string& element) {
  if (const json* v = take(key)) {
    if (v->is_null() && optional) return put(key, "std::nullopt");
    if (!v->is_array()) fail(key, "must be a list of texts");
    std::string list = "std::vector<" + element + ">{";
    for (const auto& item : *v) {
      if (!item.is_string()) fail(key, "must be a list of texts");
      list += element + "(" + cpp_string(item.get<std::string>()) + "), ";
    }
    put(key, list + "}");
  }
}

void Section::choice(const std::string& key, const std::map<std::string, std::string>& values, bool optional) {
  if (const json* v = take(key)) {
    if (v->is_null() && optional) return put(key, "std::nullopt");
    auto it = v->is_string() ? values.find(v->get<std::string>()) : values.end();
    if (it == values.end()) {
      std::string names;
      for (const auto& [name, expr] : values) names += (names.empty() ? "" : ", ") + ("\"" + name + "\"");
      fail(key, "must be one of " + names);
    }
    put(key, it->second);
  }
}

void Section::absent(const std::string& key) {
  if (const json* v = take(key); v && !v->is_null()) fail(key, "is not supported by this generator; leave it out");
}

void Section::put(const std::string& key, const std::string& expr) {
  out_ << "  " << target_ << key << " = " << expr << ";\n";
}

std::string Section::parse_url_expr(const std::string& text, const std::string& key) const {
  return "shell::expect(shell::parse_url(" + cpp_string(text) + "), " +
         cpp_string("failed to parse the address of " + (where_.empty() ? key : where_ + "." + key)) + ")";
}

}  // namespace contextgen
