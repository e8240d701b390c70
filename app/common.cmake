# qwcommon: the program's shared helpers (texts, boxes, fatal check, trace),
# the modal prompts and the settings file.  Windows tree only.
if(WIN32)
  add_library(qwcommon STATIC
    ${CMAKE_CURRENT_LIST_DIR}/common.cpp
    ${CMAKE_CURRENT_LIST_DIR}/prompts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings.cpp)
  target_include_directories(qwcommon PUBLIC
    ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/../resources)
  target_link_libraries(qwcommon PUBLIC comdlg32 shell32 user32 kernel32)
endif()
