# Cross-building for 64-bit Windows with Debian's MinGW-w64 (GCC 12, posix threads: the win32
# thread variant has no std::thread or std::mutex). VELORA_WINDOWS_PREFIX is the folder of the
# cross-built libraries (scripts/windows fills it); programs (moc, uic, pkg-config) are the host's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELORA_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELORA_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELORA_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VELORA_MINGW}-windres)

if(NOT VELORA_WINDOWS_PREFIX AND DEFINED ENV{VELORA_WINDOWS_PREFIX})
  set(VELORA_WINDOWS_PREFIX $ENV{VELORA_WINDOWS_PREFIX})
endif()
# try_compile projects see the toolchain file again, not the cache: pass the prefix on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELORA_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${VELORA_MINGW} ${VELORA_WINDOWS_PREFIX})
set(CMAKE_PREFIX_PATH ${VELORA_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the cross-built libraries' .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} "${VELORA_WINDOWS_PREFIX}/lib/pkgconfig:${VELORA_WINDOWS_PREFIX}/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Strict -std=c++20 on MinGW hides M_PI and the other <cmath> constants.
add_compile_definitions(_USE_MATH_DEFINES)

# Our modules keep the names the programs open them by (velora-cli-commands.so, velora-pdf.so):
# LoadLibraryW takes any extension when given a full path.
set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_DIR}/mingw-w64-module-suffix.cmake)
