# qwfilter: search criteria and filter/sort expressions (pure, both trees).
add_library(qwfilter STATIC ${CMAKE_CURRENT_LIST_DIR}/filterexpr.cpp)
target_include_directories(qwfilter PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qwfilter PUBLIC qwexpr)

# qwjokedb: the program's joke database modules (state, working copy, type
# names, queries).  Windows tree only.
if(WIN32)
  add_library(qwjokedb STATIC
    ${CMAKE_CURRENT_LIST_DIR}/dbstate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/utils.cpp
    ${CMAKE_CURRENT_LIST_DIR}/savepair.cpp
    ${CMAKE_CURRENT_LIST_DIR}/typenames.cpp
    ${CMAKE_CURRENT_LIST_DIR}/jokequery.cpp
    ${CMAKE_CURRENT_LIST_DIR}/busy.cpp)
  target_include_directories(qwjokedb PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(qwjokedb PUBLIC qwengine qwfilter qwcommon)
endif()
