# Cross build for 64-bit Windows with Debian's mingw-w64 (posix thread model).
#
# The result is one GUI-subsystem executable that needs no DLL beside it: the
# GCC runtime, libstdc++ and winpthread are linked statically, so its import
# table names only system DLLs (tests/windows checks this).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)
find_program(CMAKE_AR ${_triple}-gcc-ar-posix)
find_program(CMAKE_RANLIB ${_triple}-gcc-ranlib-posix)
set(CMAKE_OBJDUMP ${_triple}-objdump CACHE FILEPATH "objdump for the target")

set(CMAKE_FIND_ROOT_PATH /usr/${_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 10 API level; anything newer is looked up at run time.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)

# No runtime DLLs: with -static the driver takes the GCC runtime, libstdc++
# and winpthread from their static archives; the system DLLs' import
# libraries stay import libraries.
# The main thread keeps the usual Windows stack: 1 MiB reserved (the
# linker's own default would be 2 MiB).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--stack,1048576")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Tests built for Windows run under Wine.
find_program(VANTO_WINE wine)
if(VANTO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VANTO_WINE})
endif()
