# Tests of the joke editor and the joke display: the pure pieces and the
# writes to the table natively, the dialog procedures in-process under Wine.
if(NOT WIN32)
  qw_native_test(newedit_logic_test jokedraw_test.cpp jokestore_test.cpp LIBS qwneweditlogic)
endif()
if(WIN32)
  qw_wine_test(newedit_dialogs_test newedit_test.cpp ${QWDESK_RC}
    LIBS qwnewedit TIMEOUT 240)
  target_include_directories(newedit_dialogs_test PRIVATE ${CMAKE_SOURCE_DIR}/resources)
  # One test copies to the clipboard and reads it back.
  set_tests_properties(newedit_dialogs_test PROPERTIES RESOURCE_LOCK wine_clipboard)
endif()
