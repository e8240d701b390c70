# The table engine (portable, both trees): tables, memos, queries, raw files,
# crash-safe replacement of a table pair, and the joke layout.
set(qw_engine_sources
  ${CMAKE_CURRENT_LIST_DIR}/dbf_io.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dbf_header.cpp
  ${CMAKE_CURRENT_LIST_DIR}/memo_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pair_replace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/query.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sort_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/joke_layout.cpp)
add_library(qwengine STATIC ${qw_engine_sources})
target_include_directories(qwengine PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qwengine PUBLIC qwexpr)
if(NOT MSVC)
  target_compile_options(qwengine PRIVATE -Wall -Wextra)
endif()

# The same engine with the file layer's probe (QW_IO_PROBE) built in, for the
# native tests that count writes and end a process at a chosen step.  Nothing
# that ships links it.
if(NOT WIN32)
  add_library(qwengine_probe STATIC ${qw_engine_sources})
  target_include_directories(qwengine_probe PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_compile_definitions(qwengine_probe PUBLIC QW_IO_PROBE)
  target_link_libraries(qwengine_probe PUBLIC qwexpr)
  target_compile_options(qwengine_probe PRIVATE -Wall -Wextra)
endif()
