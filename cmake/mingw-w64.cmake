# Cross-compiling for 64-bit Windows with Debian's mingw-w64 compilers (POSIX thread model, so
# std::thread and std::mutex work). QOREL_WINDOWS_PREFIX names the folder holding the
# cross-built dependencies (scripts/build-windows makes it); programs built for Windows run
# under Wine when CMake or a test needs to start them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# try_compile projects read this file again: hand them the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QOREL_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${QOREL_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# pkg-config must see the Windows libraries only, never the build machine's.
if(QOREL_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR}
      "${QOREL_WINDOWS_PREFIX}/lib/pkgconfig:${QOREL_WINDOWS_PREFIX}/share/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig")
else()
  set(ENV{PKG_CONFIG_LIBDIR} "/usr/x86_64-w64-mingw32/lib/pkgconfig")
endif()
set(ENV{PKG_CONFIG_PATH} "")
