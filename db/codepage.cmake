# The code pages of tables: their characters, letter cases and conversions
# (portable, both trees).
add_library(qwcodepage STATIC ${CMAKE_CURRENT_LIST_DIR}/codepage.cpp ${CMAKE_CURRENT_LIST_DIR}/codepage_tables.cpp)
target_include_directories(qwcodepage PUBLIC ${CMAKE_SOURCE_DIR})
if(NOT MSVC)
  target_compile_options(qwcodepage PRIVATE -Wall -Wextra)
endif()
