// The log, standin.log beside the DLL: one JSON object a line, in order, each
// with its `seq`; the harness reads it. It also counts each call and event it
// has written, for the steps that wait on them.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace standin {

using json = nlohmann::json;

// The DLL's own folder.
std::wstring own_folder();

// A call received from the host.
void log_call(const std::string& name, json details = json::object());
// Something the engine did on its own.
void log_event(const std::string& name, json details = json::object());
// How many entries of `name` the log holds so far (events as "event:<name>").
int calls_seen(const std::string& name);

}  // namespace standin
