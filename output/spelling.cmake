# The spell-checker interface of the joke editor (Windows tree).
if(WIN32)
  add_library(qwspelling STATIC ${CMAKE_CURRENT_LIST_DIR}/spelling.cpp)
  target_link_libraries(qwspelling PUBLIC qwcommon)
endif()
