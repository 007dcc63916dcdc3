# The Japanese phrase model for line breaking, compiled in from its data file (the desktop
# and the browser build alike). Sets AME_PHRASE_MODEL_SOURCE to the generated source.
set(AME_PHRASE_MODEL_JSON ${CMAKE_SOURCE_DIR}/assets/text/budoux_ja.json)
set(AME_PHRASE_MODEL_SOURCE ${CMAKE_BINARY_DIR}/generated/japanese_phrase_model.cpp)
add_custom_command(OUTPUT ${AME_PHRASE_MODEL_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DIN=${AME_PHRASE_MODEL_JSON} -DOUT=${AME_PHRASE_MODEL_SOURCE}
    -DNAME=kJapanesePhraseModelJson -DNAMESPACE=ame -P ${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake
  DEPENDS ${AME_PHRASE_MODEL_JSON} ${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake VERBATIM)
