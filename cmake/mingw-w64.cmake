# Cross-compiling for 64-bit Windows with Debian's MinGW-w64, the compilers with POSIX threads
# (std::mutex and std::thread need them). PK_WINDOWS_PREFIX, when set, is where the Windows
# builds of SDL2, libspng and zlib are installed; pkg-config and find_package look only there.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PK_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PK_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PK_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${PK_MINGW}-windres)

# The compiler's own run-time (libgcc, libstdc++ and the POSIX threads under it) goes into each
# program and DLL, so that none of the compiler's DLLs has to travel with them. For a program,
# -static makes the compiler's own -lpthread the static library, from which only the objects
# used are taken: the library's version resource stays out, and the program's own is its only
# one. (SDL2 and libspng are still linked as DLLs: CMake names their import libraries in full.)
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_FIND_ROOT_PATH /usr/${PK_MINGW})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PK_WINDOWS_PREFIX)
if(PK_WINDOWS_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${PK_WINDOWS_PREFIX})
  set(ENV{PKG_CONFIG_LIBDIR} ${PK_WINDOWS_PREFIX}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
