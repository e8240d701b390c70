# The dialogs' checks natively; the search dialog, the option dialogs and the
# About box in-process under Wine; searching in the real program end to end.
if(NOT WIN32)
  qw_native_test(dialogs_logic_test ${CMAKE_CURRENT_LIST_DIR}/logic_test.cpp LIBS qwdialoglogic)
endif()
if(WIN32)
  qw_wine_test(dialogs_test
    ${CMAKE_CURRENT_LIST_DIR}/dialogs_test.cpp ${CMAKE_CURRENT_LIST_DIR}/dialogtest.cpp ${QWDESK_RC}
    LIBS qwdeskcore qwdialogs qwtest_support TIMEOUT 240)
  # The search tests make the main window, and with it a status bar; one of
  # them shows it on the display, where it could take the clicks of a test
  # that uses real input.
  set_tests_properties(dialogs_test PROPERTIES RESOURCE_LOCK "statusbar_atoms;wine_foreground")
  if(TARGET rollx)
    add_dependencies(dialogs_test rollx)
  endif()
endif()
if(WIN32)
  # Searching in the real program, and screenshots of the dialogs.
  find_program(XDOTOOL xdotool)
  if(XDOTOOL AND TARGET qwdesk)
    add_test(NAME dialogs_e2e
      COMMAND ${CMAKE_CURRENT_LIST_DIR}/dialogs_e2e.sh ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
    # Real keys go to whatever window has the focus: no other test may put
    # windows on the display meanwhile.
    set_tests_properties(dialogs_e2e PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED wine RUN_SERIAL TRUE)
  endif()
endif()
