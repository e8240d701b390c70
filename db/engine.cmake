# The table engine (portable, both trees): tables, memos, queries, raw files,
# and the joke layout.
add_library(qwengine STATIC
  ${CMAKE_CURRENT_LIST_DIR}/dbf_io.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dbf_header.cpp
  ${CMAKE_CURRENT_LIST_DIR}/memo_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/query.cpp
  ${CMAKE_CURRENT_LIST_DIR}/joke_layout.cpp)
target_include_directories(qwengine PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qwengine PUBLIC qwexpr)
if(NOT MSVC)
  target_compile_options(qwengine PRIVATE -Wall -Wextra)
endif()
