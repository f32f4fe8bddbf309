# Cross toolchain for Windows x64 with Debian 12's MinGW-w64 compilers of the posix thread
# model (g++-mingw-w64-x86-64-posix): the toolchain this Qt for Windows was configured
# and built with. Qt's qt-cmake loads it unless QT_CHAINLOAD_TOOLCHAIN_FILE names another.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The folder of this file (the SDK's toolchain/ folder), wherever the SDK lies.
get_filename_component(_tessaro_qt_toolchain_dir "${CMAKE_CURRENT_LIST_FILE}" DIRECTORY)

# pkg-config sees no library of the Linux machine: its search path is the empty
# toolchain/pkgconfig folder.
set(ENV{PKG_CONFIG_LIBDIR} "${_tessaro_qt_toolchain_dir}/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Debian 12's mingw-w64 10 headers lack the UI Automation provider interfaces that Qt 6.8's
# Windows accessibility code uses: mingw-w64 12's four UIA headers in toolchain/include
# come before the compiler's own.
set(CMAKE_C_FLAGS_INIT "-isystem ${_tessaro_qt_toolchain_dir}/include")
set(CMAKE_CXX_FLAGS_INIT "-isystem ${_tessaro_qt_toolchain_dir}/include")
