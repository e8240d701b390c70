# The search dialog, the option dialogs and the About box.  Their checks
# (search rows, numbers, start-up choices, type names) build in both trees so
# they are tested natively; the dialog procedures only in the Windows tree.
add_library(qwdialoglogic STATIC
  ${CMAKE_CURRENT_LIST_DIR}/searchlogic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/optionlogic.cpp)
target_include_directories(qwdialoglogic PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qwdialoglogic PUBLIC qwfilter)

if(WIN32)
  add_library(qwdialogs STATIC
    ${CMAKE_CURRENT_LIST_DIR}/search.cpp
    ${CMAKE_CURRENT_LIST_DIR}/options.cpp
    ${CMAKE_CURRENT_LIST_DIR}/about.cpp)
  target_include_directories(qwdialogs PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/resources)
  target_link_libraries(qwdialogs PUBLIC
    qwdialoglogic qwjokedb qwcommon qwcontrols comdlg32 shell32 user32 kernel32)
endif()
