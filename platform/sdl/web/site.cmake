# The program for the browser: paint-kettle.js and paint-kettle.wasm, a module the page starts
# with PaintKettle({canvas: ...}) and can start again after it ended.
target_sources(pk_sdl PRIVATE ${CMAKE_SOURCE_DIR}/platform/sdl/web.cpp
  ${CMAKE_SOURCE_DIR}/platform/sdl/web_presenter.cpp
  ${CMAKE_SOURCE_DIR}/platform/sdl/web_keep.cpp)
target_link_options(paint-kettle PRIVATE
  -sMODULARIZE=1
  -sEXPORT_NAME=PaintKettle
  -sENVIRONMENT=web
  -sFILESYSTEM=0
  -sINITIAL_MEMORY=33554432
  -sALLOW_MEMORY_GROWTH=1
  -sEXPORTED_FUNCTIONS=_main,_pk_web_pointer,_pk_web_touch,_pk_web_undo,_pk_web_undo_buttons,_pk_web_wake
  -sEXPORTED_RUNTIME_METHODS=addRunDependency,removeRunDependency
  -sMINIFY_HTML=0
  --js-library ${CMAKE_SOURCE_DIR}/platform/sdl/web/library.js)
set_property(TARGET paint-kettle APPEND PROPERTY LINK_DEPENDS
  ${CMAKE_SOURCE_DIR}/platform/sdl/web/library.js)
