#include "win32/session.hpp"

#include "text/utf16.hpp"

namespace shell::win32 {

std::wstring instance_mutex_name(std::string_view identifier) {
  return std::wstring(L"Local\\").append(widen(identifier));
}

std::wstring instance_window_property(std::string_view identifier) { return widen(identifier) + L".window"; }

bool claim_instance(std::string_view identifier) {
  // Never closed: the system releases it when the process ends, however it ends.
  const std::wstring name = instance_mutex_name(identifier);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  // Without a mutex at all (no rights, say) launches cannot meet: run.
  return mutex == nullptr || !existed;
}

void mark_instance_window(HWND hwnd, std::string_view identifier) {
  SetPropW(hwnd, instance_window_property(identifier).c_str(), reinterpret_cast<HANDLE>(1));
}

namespace {

struct Search {
  const wchar_t* property;
  HWND found = nullptr;
};

BOOL CALLBACK find_marked(HWND hwnd, LPARAM lparam) {
  auto* search = reinterpret_cast<Search*>(lparam);
  if (GetPropW(hwnd, search->property) == nullptr) return TRUE;
  search->found = hwnd;
  return FALSE;
}

}  // namespace

bool activate_running_instance(std::string_view identifier) {
  const std::wstring property = instance_window_property(identifier);
  Search search{property.c_str()};
  // The first launch may still be making its window: look for a few seconds.
  for (int attempt = 0; attempt < 50 && search.found == nullptr; ++attempt) {
    if (attempt > 0) Sleep(100);
    EnumWindows(find_marked, reinterpret_cast<LPARAM>(&search));
  }
  if (search.found == nullptr) return false;
  // Asynchronous: a busy first process must not hold this one up.
  if (IsIconic(search.found)) ShowWindowAsync(search.found, SW_RESTORE);
  SetForegroundWindow(search.found);
  return true;
}

}  // namespace shell::win32
