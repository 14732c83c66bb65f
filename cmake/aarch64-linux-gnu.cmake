# Cross-compiling for arm64 Linux (Raspberry Pi OS 64-bit, Debian arm64) with Debian's
# g++-aarch64-linux-gnu. PK_ARM64_SYSROOT is the folder cmake/arm64.sh unpacked Debian's arm64
# packages of SDL2, libspng and the libraries under them into; the compiler's own C and C++
# libraries stay its own, and pkg-config and find_package look only in the sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PK_ARM64_SYSROOT)
if(NOT PK_ARM64_SYSROOT)
  message(FATAL_ERROR "PK_ARM64_SYSROOT must name the arm64 sysroot (cmake/arm64.sh makes it)")
endif()
set(PK_ARM64_LIB ${PK_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu)
# The libraries' headers after the compiler's own (-idirafter: the sysroot's C library headers
# never come before the compiler's), and their libraries, with the ones they need themselves
# (PulseAudio's, which SDL2 links, in a folder of their own).
set(CMAKE_C_FLAGS_INIT
    "-idirafter ${PK_ARM64_SYSROOT}/usr/include -idirafter ${PK_ARM64_SYSROOT}/usr/include/aarch64-linux-gnu")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT
      "-L${PK_ARM64_LIB} -Wl,-rpath-link,${PK_ARM64_LIB} -Wl,-rpath-link,${PK_ARM64_SYSROOT}/lib/aarch64-linux-gnu -Wl,-rpath-link,${PK_ARM64_LIB}/pulseaudio")
endforeach()

set(CMAKE_FIND_ROOT_PATH ${PK_ARM64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${PK_ARM64_LIB}/pkgconfig:${PK_ARM64_SYSROOT}/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${PK_ARM64_SYSROOT})
