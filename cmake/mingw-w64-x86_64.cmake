# Cross-building for Windows x64 on Debian with MinGW-w64 (its POSIX thread model, for
# std::thread). scripts/windows.sh passes VORNIX_WINDOWS_PREFIX, the folder of the
# Windows builds of libusb and GoogleTest. The window's build chain-loads this file from
# Qt's own toolchain file (qt-cmake -DQT_CHAINLOAD_TOOLCHAIN_FILE=...), with
# VORNIX_WINDOWS_STATIC_RUNTIME=OFF.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${triplet} ${VORNIX_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config looks only at the Windows builds, never at the machine's own libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${VORNIX_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VORNIX_WINDOWS_PREFIX VORNIX_WINDOWS_STATIC_RUNTIME)

# Tests run under Wine (Debian keeps wine64 out of PATH).
find_program(VORNIX_WINE64 wine64 PATHS /usr/lib/wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VORNIX_WINE64})

# The engine's programs need no MinGW runtime DLL beside them; libusb stays a DLL (its
# import library is linked by path). The window links the runtime DLLs instead, the ones
# the Qt DLLs use: two C++ runtimes in one process would each keep their own heap and
# exception state.
if(NOT DEFINED VORNIX_WINDOWS_STATIC_RUNTIME OR VORNIX_WINDOWS_STATIC_RUNTIME)
  set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
endif()
