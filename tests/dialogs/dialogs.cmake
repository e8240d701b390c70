# The dialogs' checks natively; the search dialog, the option dialogs and the
# About box in-process under Wine; searching in the real program end to end.
if(NOT WIN32)
  qw_native_test(dialogs_logic_test ${CMAKE_CURRENT_LIST_DIR}/logic_test.cpp LIBS qwdialoglogic)
endif()
