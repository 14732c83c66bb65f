# The libraries of the browser build, as the targets the desktop build finds on the system:
# SDL2::SDL2 and PkgConfig::SPNG from the prefix that platform/sdl/web/build.sh fills
# (PK_WEB_PREFIX).
if(NOT PK_WEB_PREFIX)
  message(FATAL_ERROR "PK_WEB_PREFIX must name the prefix of the browser libraries")
endif()
foreach(lib SDL2 spng z)
  if(NOT EXISTS ${PK_WEB_PREFIX}/lib/lib${lib}.a)
    message(FATAL_ERROR "${PK_WEB_PREFIX}/lib/lib${lib}.a is missing: run ./setup.sh web")
  endif()
endforeach()
add_library(SDL2::SDL2 STATIC IMPORTED)
set_target_properties(SDL2::SDL2 PROPERTIES
  IMPORTED_LOCATION ${PK_WEB_PREFIX}/lib/libSDL2.a
  INTERFACE_INCLUDE_DIRECTORIES ${PK_WEB_PREFIX}/include/SDL2)
add_library(pk_web_z STATIC IMPORTED)
set_target_properties(pk_web_z PROPERTIES IMPORTED_LOCATION ${PK_WEB_PREFIX}/lib/libz.a)
add_library(PkgConfig::SPNG STATIC IMPORTED)
set_target_properties(PkgConfig::SPNG PROPERTIES
  IMPORTED_LOCATION ${PK_WEB_PREFIX}/lib/libspng.a
  INTERFACE_INCLUDE_DIRECTORIES ${PK_WEB_PREFIX}/include
  INTERFACE_COMPILE_DEFINITIONS SPNG_STATIC
  INTERFACE_LINK_LIBRARIES pk_web_z)
