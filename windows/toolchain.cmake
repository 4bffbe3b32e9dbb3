# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the POSIX
# threads flavour, which has std::thread), with the libraries that
# tools/windows-deps.sh built: pass -DWINDOWS_DEPS_PREFIX=<the prefix it
# printed>. Programs built for Windows run under Wine, as the build's
# generators and the tests' discovery do.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)

# The toolchain file is read again for every try_compile, which sees the
# environment but not the command line's variables.
if(WINDOWS_DEPS_PREFIX)
  set(ENV{WINDOWS_DEPS_PREFIX} "${WINDOWS_DEPS_PREFIX}")
endif()
set(WINDOWS_DEPS_PREFIX "$ENV{WINDOWS_DEPS_PREFIX}")

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple} ${WINDOWS_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads only the Windows libraries' files, and links them
# statically: the program is one .exe with no DLL of its own beside it.
set(ENV{PKG_CONFIG_LIBDIR} "${WINDOWS_DEPS_PREFIX}/lib/pkgconfig:/usr/${mingw_triple}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static)
# GCC's runtime and winpthreads linked in, so that no MinGW DLL is needed.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Debian 12's wine package runs 64-bit programs through "wine" (its wine64
# package has no command of that name).
find_program(WINE_COMMAND wine PATHS /usr/bin /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_COMMAND})
