// Keeps the Wine prefix's desktop up for the whole test run. Wine starts its
// desktop process (explorer.exe) when a program first asks for the desktop,
// and ends it with the other system processes once no program runs. A
// program started then waits for a new desktop, and on a busy machine may
// give up: its first window cannot be created ("os error 120") and it fails
// where a Windows user's never would. wine_setup() starts this program as
// `desktop_keeper.exe <ready file>` after the prefix is made, and waits for
// the file, written once the desktop is there; wine_cleanup()'s
// `wineserver -k` ends it.
#include <windows.h>
#include <shellapi.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 2 || GetDesktopWindow() == nullptr) return 2;
  HANDLE ready = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(ready);
  LocalFree(argv);
  Sleep(INFINITE);
  return 0;
}
