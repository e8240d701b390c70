# Module newedit: the joke editor and the joke display.  The pure pieces
# (the random generator, numbering and stepping)
# build in both trees so they are tested natively; the dialogs are Windows
# only.
add_library(qwneweditlogic STATIC
  ${CMAKE_CURRENT_LIST_DIR}/random.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jokedraw.cpp)
target_include_directories(qwneweditlogic PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qwneweditlogic PUBLIC qwengine qwfilter qwjokestore)

if(WIN32)
  add_library(qwnewedit STATIC ${CMAKE_CURRENT_LIST_DIR}/newedit.cpp)
  target_include_directories(qwnewedit PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(qwnewedit PUBLIC qwneweditlogic qwoutput qwspelling qwjokedb qwcommon user32 kernel32)
endif()
