# The browser build (emscripten): the game and its platform layer linked against the
# libraries tools/web.sh builds into AME_WEB_PREFIX; the data staged by it is packed beside
# the page. Web-only sources are the src/**/web_*.cpp files; the desktop's libcurl client,
# fontconfig lookup, ad thread and window loop stay out.
set(AME_WEB_PREFIX "" CACHE PATH "Libraries built for the browser (tools/web.sh libs)")
set(AME_WEB_STAGE "" CACHE PATH "The data packed into the site (staged by tools/web.sh)")
if(NOT AME_WEB_PREFIX OR NOT AME_WEB_STAGE)
  message(FATAL_ERROR "the browser build is made by tools/web.sh build")
endif()

add_compile_options(-Wall -Wextra -Wno-missing-field-initializers)

file(GLOB_RECURSE AME_PLATFORM_SOURCES CONFIGURE_DEPENDS src/platform/*.cpp)
list(FILTER AME_PLATFORM_SOURCES EXCLUDE REGEX
  ".*/src/platform/(backend/http_record_service|text/font_finder|ads/ad_worker)\\.cpp$")
file(GLOB_RECURSE AME_GAME_SOURCES CONFIGURE_DEPENDS
  src/core/*.cpp src/stage1/*.cpp src/stage2/*.cpp src/upgrades/*.cpp src/story/*.cpp
  src/audio/*.cpp src/ads/*.cpp src/ranking/*.cpp src/app/*.cpp)
list(FILTER AME_GAME_SOURCES EXCLUDE REGEX ".*/src/app/(main|window_loop|window)\\.cpp$")

set(AME_WEB_LIBS SDL2_mixer SDL2_ttf SDL2_image SDL2 vorbisfile vorbis ogg harfbuzz freetype png16 z
  icui18n icuuc icudata sqlite3 sodium)
set(AME_WEB_LIB_FILES)
foreach(lib ${AME_WEB_LIBS})
  find_library(AME_WEB_LIB_${lib} NAMES ${lib} lib${lib}.a PATHS ${AME_WEB_PREFIX}/lib NO_DEFAULT_PATH
    NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  list(APPEND AME_WEB_LIB_FILES ${AME_WEB_LIB_${lib}})
endforeach()

include(cmake/phrase_model.cmake)

add_executable(ame ${AME_PLATFORM_SOURCES} ${AME_GAME_SOURCES} ${AME_PHRASE_MODEL_SOURCE})
set_target_properties(ame PROPERTIES OUTPUT_NAME ame SUFFIX ".js")
target_include_directories(ame PRIVATE src)
target_include_directories(ame SYSTEM PRIVATE ${AME_WEB_PREFIX}/include ${AME_WEB_PREFIX}/include/SDL2
  ${AME_WEB_PREFIX}/include/freetype2 ${AME_WEB_PREFIX}/include/harfbuzz)
target_compile_definitions(ame PRIVATE SQLITE_OMIT_LOAD_EXTENSION)
# The screen and story loaders catch the JSON parser's exceptions.
target_compile_options(ame PRIVATE -fexceptions "SHELL:-include ${CMAKE_SOURCE_DIR}/src/platform/web_compat.h")
target_link_libraries(ame PRIVATE ${AME_WEB_LIB_FILES})
target_link_options(ame PRIVATE
  -O2 -fexceptions -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sFETCH=1 -lidbfs.js
  -sEXPORTED_FUNCTIONS=_main,_ame_web_start,_ame_web_screen,_ame_web_box,_ame_web_frames,_ame_web_frame_ms_total,_ame_web_endpoint_allowed,_free -sEXPORTED_RUNTIME_METHODS=FS,IDBFS,ccall,UTF8ToString
  -sENVIRONMENT=web -sUSE_SDL=0 -sFORCE_FILESYSTEM=1
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/pre.js"
  "SHELL:--preload-file ${AME_WEB_STAGE}@/data" ${AME_WEB_LINK_EXTRA})
set(AME_WEB_LINK_EXTRA "" CACHE STRING "More link options (-sASSERTIONS=1 to find a fault)")
set_property(TARGET ame APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/pre.js)
