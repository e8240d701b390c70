# The dialogs' checks natively; the search dialog, the option dialogs and the
# About box in-process under Wine; searching in the real program end to end.
if(NOT WIN32)
  qw_native_test(dialogs_logic_test ${CMAKE_CURRENT_LIST_DIR}/logic_test.cpp LIBS qwdialoglogic)
endif()
if(WIN32)
  qw_wine_test(dialogs_test
    ${CMAKE_CURRENT_LIST_DIR}/dialogs_test.cpp ${CMAKE_CURRENT_LIST_DIR}/dialogtest.cpp ${QWDESK_RC}
    LIBS qwdeskcore qwdialogs TIMEOUT 240)
  # The search tests make the main window, and with it a status bar.
  set_tests_properties(dialogs_test PROPERTIES RESOURCE_LOCK statusbar_atoms)
  if(TARGET rollx)
    add_dependencies(dialogs_test rollx)
  endif()
endif()
