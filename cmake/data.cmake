# Builds <build>/data: screens copied from screens/, art rendered from SVG, sounds and music
# rendered from their recipes. Only what changed is made again.
#   assets/<dir>/<name>.svg        -> data/assets/<dir>/<name>.png   (rsvg-convert)
#                                     and <name>.half.png at half the size, which the
#                                     renderer decodes where the picture is drawn that small
#   assets/<dir>/<name>.<ext>.sh   -> data/assets/<dir>/<name>.<ext> (bash script OUTPUT)
#   assets/<dir>/<name>.png|ogg|wav|txt|json  copied as they are
#   screens/<name>.json            -> data/screens/<name>.json
set(AME_DATA_OUTPUTS)

file(GLOB_RECURSE _screens CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/screens/*.json)
foreach(src ${_screens})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/screens ${src})
  set(out ${AME_DATA_DIR}/screens/${rel})
  add_custom_command(OUTPUT ${out} COMMAND ${CMAKE_COMMAND} -E copy ${src} ${out} DEPENDS ${src} VERBATIM)
  list(APPEND AME_DATA_OUTPUTS ${out})
endforeach()

if(AME_BUILD_ASSETS)
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
  file(GLOB_RECURSE _svgs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*.svg)
  foreach(src ${_svgs})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/assets ${src})
    string(REGEX REPLACE "\\.svg$" ".png" rel ${rel})
    set(out ${AME_DATA_DIR}/assets/${rel})
    string(REGEX REPLACE "\\.png$" ".half.png" half ${out})
    get_filename_component(dir ${out} DIRECTORY)
    add_custom_command(OUTPUT ${out} ${half}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${RSVG_CONVERT} -o ${out} ${src}
      COMMAND ${RSVG_CONVERT} -z 0.5 -o ${half} ${src}
      DEPENDS ${src} VERBATIM)
    list(APPEND AME_DATA_OUTPUTS ${out} ${half})
  endforeach()

  file(GLOB_RECURSE _recipes CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*.sh)
  foreach(src ${_recipes})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/assets ${src})
    if(NOT rel MATCHES "\\.[a-z0-9]+\\.sh$")
      continue()  # helper scripts sourced by recipes
    endif()
    string(REGEX REPLACE "\\.sh$" "" rel ${rel})
    set(out ${AME_DATA_DIR}/assets/${rel})
    get_filename_component(dir ${out} DIRECTORY)
    get_filename_component(srcdir ${src} DIRECTORY)
    file(GLOB _shared CONFIGURE_DEPENDS ${srcdir}/*.inc ${srcdir}/*.py ${srcdir}/*.txt ${srcdir}/*.mid ${srcdir}/*.score)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND bash ${src} ${out}
      DEPENDS ${src} ${_shared} WORKING_DIRECTORY ${srcdir} VERBATIM)
    list(APPEND AME_DATA_OUTPUTS ${out})
  endforeach()
endif()

file(GLOB_RECURSE _plain CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/assets/*.png ${CMAKE_SOURCE_DIR}/assets/*.ogg ${CMAKE_SOURCE_DIR}/assets/*.wav
  ${CMAKE_SOURCE_DIR}/assets/*.json ${CMAKE_SOURCE_DIR}/assets/*.tsv)
foreach(src ${_plain})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/assets ${src})
  set(out ${AME_DATA_DIR}/assets/${rel})
  add_custom_command(OUTPUT ${out} COMMAND ${CMAKE_COMMAND} -E copy ${src} ${out} DEPENDS ${src} VERBATIM)
  list(APPEND AME_DATA_OUTPUTS ${out})
endforeach()

add_custom_target(ame_data ALL DEPENDS ${AME_DATA_OUTPUTS})
