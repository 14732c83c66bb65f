# The Windows program: the GUI subsystem (no console window opens), and a resource with the
# ladybird icon, the version information and the manifest (DPI behaviour, supported systems).
set(PK_RC_DIR ${CMAKE_CURRENT_LIST_DIR})
configure_file(${PK_RC_DIR}/win32.rc.in ${CMAKE_BINARY_DIR}/generated/paint-kettle.rc @ONLY)
configure_file(${PK_RC_DIR}/win32.manifest.in ${CMAKE_BINARY_DIR}/generated/paint-kettle.manifest
               @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/generated/paint-kettle.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/assets/paint-kettle.ico;${CMAKE_BINARY_DIR}/generated/paint-kettle.manifest")
target_sources(paint-kettle PRIVATE ${CMAKE_BINARY_DIR}/generated/paint-kettle.rc)
set_target_properties(paint-kettle PROPERTIES WIN32_EXECUTABLE TRUE)
target_sources(pk_sdl PRIVATE ${PK_RC_DIR}/win32.cpp)
