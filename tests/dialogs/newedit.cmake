# Tests of the joke editor and the joke display: the pure pieces natively,
# the dialog procedures in-process under Wine.
if(NOT WIN32)
  qw_native_test(jokedraw_test jokedraw_test.cpp LIBS qwneweditlogic)
endif()
if(WIN32)
  qw_wine_test(newedit_test newedit_test.cpp ${QWDESK_RC}
    LIBS qwnewedit qwtest_support TIMEOUT 240)
  target_include_directories(newedit_test PRIVATE ${CMAKE_SOURCE_DIR}/resources)
  # Joke tables in code pages 437, 850 and 1251, written by python3-dbf.
  set(codepage_dir ${CMAKE_CURRENT_BINARY_DIR}/codepage_tables)
  add_custom_command(
    OUTPUT ${codepage_dir}/cp437.dbf ${codepage_dir}/cp850.dbf ${codepage_dir}/cp1251.dbf
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/codepage_tables.py ${codepage_dir}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/codepage_tables.py
    COMMENT "Writing joke tables in other code pages with python3-dbf"
    VERBATIM)
  add_custom_target(newedit_codepage_tables DEPENDS ${codepage_dir}/cp850.dbf)
  add_dependencies(newedit_test newedit_codepage_tables)
  target_compile_definitions(newedit_test PRIVATE CODEPAGE_TABLES="Z:${codepage_dir}")
  # One test copies to the clipboard and reads it back.
  # It also shows the dialogs, which take the foreground from tests that use
  # real mouse input.
  set_tests_properties(newedit_test PROPERTIES RESOURCE_LOCK "wine_clipboard;wine_foreground")

  # With the real main window and the program's other dialog entries.
  qw_wine_test(newedit_mainwnd_test newedit_mainwnd_test.cpp ${CMAKE_SOURCE_DIR}/app/dialog_entries.cpp
    ${QWDESK_RC} LIBS qwdeskcore qwnewedit qwdialogs qwtest_support TIMEOUT 240)
  target_include_directories(newedit_mainwnd_test PRIVATE ${CMAKE_SOURCE_DIR}/resources)
  # The main window makes a status bar (see tests/controls).
  set_tests_properties(newedit_mainwnd_test PROPERTIES RESOURCE_LOCK "statusbar_atoms;wine_foreground")
  if(TARGET rollx)
    add_dependencies(newedit_mainwnd_test rollx)
  endif()
endif()
if(NOT WIN32 AND QW_WIN_BUILD_DIR AND TARGET qwdbf)
  # The real program of the Windows tree driven through the X server, the
  # database files checked with this tree's qwdbf: the native tree, which
  # knows both trees, runs it among the Windows tree's tests.
  find_program(XDOTOOL xdotool)
  if(XDOTOOL)
    add_test(NAME newedit_e2e
      COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/newedit_e2e.sh ${QW_WIN_BUILD_DIR} $<TARGET_FILE:qwdbf>
              ${QW_WIN_BUILD_DIR}/tests/dialogs/e2e)
    # Real keys go to whatever window has the focus: nothing else may run.
    set_tests_properties(newedit_e2e PROPERTIES TIMEOUT 400 FIXTURES_REQUIRED wine RUN_SERIAL TRUE)
  endif()
endif()
if(WIN32)
  # Benchmark of saving, deleting and stepping with a large database in the
  # real main window (run by hand, see the file).
  add_executable(newedit_bench bench_newedit.cpp ${CMAKE_SOURCE_DIR}/app/dialog_entries.cpp ${QWDESK_RC})
  qw_resource_depends(${QWDESK_RC})
  target_include_directories(newedit_bench PRIVATE ${CMAKE_SOURCE_DIR}/resources)
  target_link_libraries(newedit_bench PRIVATE qwdeskcore qwnewedit qwdialogs qwtest_support)
  if(TARGET rollx)
    add_dependencies(newedit_bench rollx)
  endif()
endif()
