# The dBASE expression language: compiled filters and sort keys (portable,
# both trees).
add_library(qwexpr STATIC ${CMAKE_CURRENT_SOURCE_DIR}/expr.cpp)
target_include_directories(qwexpr PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(qwexpr PUBLIC qwcodepage)
if(NOT MSVC)
  target_compile_options(qwexpr PRIVATE -Wall -Wextra)
endif()
