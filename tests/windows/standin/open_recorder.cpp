// Stands in for the user's browser and mail program in the stand-in runtime's
// tests: the harness makes it the "open" command of http, https and mailto in
// the test's Wine prefix, as `open_recorder.exe <log file> <address>`, and it
// appends the address it was asked to open as one UTF-8 line to the log.
#include <windows.h>
#include <shellapi.h>

#include <string>

int main() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 3) return 2;
  const std::wstring address = argv[2];
  int n = WideCharToMultiByte(CP_UTF8, 0, address.c_str(), static_cast<int>(address.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string line(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, address.c_str(), static_cast<int>(address.size()), line.data(), n, nullptr, nullptr);
  line += '\n';
  // Runs overlap (a burst of opens starts many at once), and Wine appends at
  // the end of the file as it last read it: two runs could write one place
  // and a line be lost. A mutex of the prefix makes them take turns.
  HANDLE turn = CreateMutexW(nullptr, FALSE, L"Local\\vanto-open-recorder");
  if (turn == nullptr) return 1;
  const DWORD waited = WaitForSingleObject(turn, INFINITE);  // an abandoned mutex is ours all the same
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) return 1;
  HANDLE log = CreateFileW(argv[1], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  BOOL ok = FALSE;
  DWORD written = 0;
  if (log != INVALID_HANDLE_VALUE) {
    ok = WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(log);
  }
  ReleaseMutex(turn);
  CloseHandle(turn);
  LocalFree(argv);
  return ok && written == line.size() ? 0 : 1;
}
