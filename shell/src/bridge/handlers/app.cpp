// plugin:app|* : the application's identity.
#include "bridge/handlers/handlers.hpp"

#include "start/app_identity.hpp"

namespace shell::bridge {

Answer Handlers::app(const Bridge& bridge, const Call& call) {
  const AppContext& context = bridge.context_;
  const AppConfig& config = context.config;
  std::string_view c = call.command;
  if (c == "version") {
    return Result<json>(config.version ? json(*config.version) : json(context.identity.version.to_string()));
  }
  // The name the windows, questions and pages show: one rule for all.
  if (c == "name") return Result<json>(json(app_name(config)));
  if (c == "zelmo_version") return Result<json>(json(kShellVersion));
  if (c == "identifier") return Result<json>(json(config.identifier));
  // The executable is not started from an installer-made bundle that it
  // could recognise; pages get null.
  if (c == "bundle_type") return Result<json>(json(nullptr));
  return std::nullopt;
}

}  // namespace shell::bridge
