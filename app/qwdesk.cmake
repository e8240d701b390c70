# qwdesk.exe, the program.  Its pure pieces (layout arithmetic, row text,
# small rules) build in both trees so they are tested
# natively; the windows, the row source and the commands are Windows only.
add_library(qwdesklogic STATIC
  ${CMAKE_CURRENT_LIST_DIR}/layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rowtext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shellrules.cpp)
target_include_directories(qwdesklogic PUBLIC ${CMAKE_SOURCE_DIR})

if(WIN32)
  enable_language(RC)

  # Everything of the main window except the program entry and the entries
  # of the dialogs that come with their own modules, so tests link the
  # window with their own recording dialog entries.
  add_library(qwdeskcore STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ctl3d.cpp
    ${CMAKE_CURRENT_LIST_DIR}/firstrun.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mainwnd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mainstate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/commands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/helpindex.cpp)
  target_include_directories(qwdeskcore PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/resources)
  target_link_libraries(qwdeskcore PUBLIC
    qwdesklogic qwneweditlogic qwoutput qwjokedb qwcommon qwcontrols qwengine comctl32 comdlg32 shell32 gdi32 user32 kernel32)

  # The resources: menu, accelerators, icon, manifest and string tables.
  set(QWDESK_RC ${CMAKE_SOURCE_DIR}/resources/qwdesk.rc PARENT_SCOPE)
  set(QWDESK_RC ${CMAKE_SOURCE_DIR}/resources/qwdesk.rc)
  qw_resource_depends(${QWDESK_RC})

  add_executable(qwdesk WIN32
    ${CMAKE_CURRENT_LIST_DIR}/main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialog_entries.cpp
    ${QWDESK_RC})
  target_link_libraries(qwdesk PRIVATE qwdeskcore qwdialogs qwnewedit)
  # A 32-bit program gets the upper half of a 4 GB address space as well
  # (64-bit Windows, Wine): room for the views of a large table pair beside
  # the heap.
  target_link_options(qwdesk PRIVATE -Wl,--large-address-aware)
  # The program loads the list library from its own folder.
  if(TARGET rollx)
    add_dependencies(qwdesk rollx)
  endif()
endif()

# The sample database: resources/sample/jokes.jsonl turned into jokes.dbf and
# jokes.dbt by the native qwdbf tool, written beside qwdesk.exe (folder
# "sample" of the Windows tree's bin) when the native tree knows the Windows
# tree, else into this tree.
if(NOT WIN32)
  if(QW_WIN_BUILD_DIR)
    set(QW_SAMPLE_DIR ${QW_WIN_BUILD_DIR}/bin/sample)
  else()
    set(QW_SAMPLE_DIR ${CMAKE_BINARY_DIR}/sample)
  endif()
  set(sample_in ${CMAKE_SOURCE_DIR}/resources/sample/jokes.jsonl)
  add_custom_command(
    OUTPUT ${QW_SAMPLE_DIR}/jokes.dbf ${QW_SAMPLE_DIR}/jokes.dbt
    COMMAND ${CMAKE_COMMAND} -DQWDBF=$<TARGET_FILE:qwdbf> -DINPUT=${sample_in}
            -DOUTPUT=${QW_SAMPLE_DIR}/jokes.dbf -P ${CMAKE_SOURCE_DIR}/resources/sample/make_sample.cmake
    DEPENDS ${sample_in} ${CMAKE_SOURCE_DIR}/resources/sample/make_sample.cmake qwdbf
    COMMENT "Building the sample joke database"
    VERBATIM)
  add_custom_target(qwdesk_sample ALL DEPENDS ${QW_SAMPLE_DIR}/jokes.dbf)
endif()
