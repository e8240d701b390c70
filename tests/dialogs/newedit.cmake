# Tests of the joke editor and the joke display: the pure pieces and the
# writes to the table natively, the dialog procedures in-process under Wine.
if(NOT WIN32)
  qw_native_test(newedit_logic_test jokedraw_test.cpp jokestore_test.cpp LIBS qwneweditlogic)
endif()
