# The spell-checker interface, under Wine, with a stand-in library.
if(WIN32)
  add_library(fakespell SHARED fakespell.cpp fakespell.def)
  target_link_libraries(fakespell PRIVATE user32)
  target_link_options(fakespell PRIVATE -Wl,--kill-at)
  set_target_properties(fakespell PROPERTIES PREFIX "")
  qw_wine_test(output_spelling_test spelling_test.cpp ${CMAKE_SOURCE_DIR}/resources/strings_spell.rc
    LIBS qwspelling qwtest_prompts TIMEOUT 120)
  add_dependencies(output_spelling_test fakespell)
  if(TARGET rollx)
    add_dependencies(output_spelling_test rollx)
  endif()
endif()
