# Test helpers shared by every folder.
#
#   qw_native_test(NAME src... [LIBS lib...])   a GoogleTest program run natively
#   qw_wine_test(NAME src... [LIBS lib...] [TIMEOUT s] [ARGS a...])
#                                                a GoogleTest program for Windows,
#                                                run under Wine by cmake/wine-run
#   qw_wine_command(NAME target-or-file [TIMEOUT s] [ARGS a...])
#                                                any Windows program run under Wine
#   qw_native_twice_test(NAME)                  NAME_twice: the native test NAME run
#                                                twice at once with one temporary
#                                                folder, as two trees would
#
# Windows tests share one Wine prefix and one Xvfb display, set up and torn
# down around them by the ctest fixture "wine".

set(QW_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/wine-run)
set(QW_WINE_ENV ${CMAKE_CURRENT_LIST_DIR}/wine-env)
set(QW_CUPS_ENV ${CMAKE_CURRENT_LIST_DIR}/cups-env)

# A resource script may include any script or header of resources/ and the
# version header of common/, and names the bitmaps, icon and manifest there:
# all of them are its dependencies.  A source property holds only in the
# folder that sets it, so every folder that compiles a script calls
# qw_resource_depends(src...) for the scripts among its sources.
file(GLOB QW_RESOURCE_INPUTS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/resources/*.rc ${CMAKE_SOURCE_DIR}/resources/*.h ${CMAKE_SOURCE_DIR}/resources/*.bmp
  ${CMAKE_SOURCE_DIR}/resources/*.ico ${CMAKE_SOURCE_DIR}/resources/*.manifest)
list(APPEND QW_RESOURCE_INPUTS ${CMAKE_SOURCE_DIR}/common/version.h)

function(qw_resource_depends)
  foreach(src ${ARGN})
    if(src MATCHES "\\.rc$")
      set_property(SOURCE ${src} APPEND PROPERTY OBJECT_DEPENDS ${QW_RESOURCE_INPUTS})
    endif()
  endforeach()
endfunction()

function(qw_native_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "LIBS;ARGS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name} ${T_ARGS})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()

function(qw_native_twice_test name)
  add_test(NAME ${name}_twice
    COMMAND ${CMAKE_SOURCE_DIR}/tests/support/twice_at_once.sh ${CMAKE_CURRENT_BINARY_DIR}/${name}_twice
      $<TARGET_FILE:${name}>)
  set_tests_properties(${name}_twice PROPERTIES TIMEOUT 300)
endfunction()

function(qw_wine_command name exe)
  cmake_parse_arguments(T "" "TIMEOUT" "ARGS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(TARGET ${exe})
    set(exe $<TARGET_FILE:${exe}>)
  endif()
  add_test(NAME ${name} COMMAND ${QW_WINE_RUN} ${CMAKE_BINARY_DIR} ${T_TIMEOUT} ${exe} ${T_ARGS})
  # ctest's own limit is a little longer than the launcher's, so the
  # launcher reports the time-out and kills the Wine process tree itself.
  math(EXPR ctest_limit "${T_TIMEOUT} + 30")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ctest_limit} FIXTURES_REQUIRED "wine;cups")
endfunction()

function(qw_wine_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "LIBS;ARGS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  qw_resource_depends(${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  set(extra)
  if(T_TIMEOUT)
    set(extra TIMEOUT ${T_TIMEOUT})
  endif()
  qw_wine_command(${name} ${name} ${extra} ARGS ${T_ARGS})
endfunction()

if(WIN32 AND NOT QW_WINE_FIXTURE_DEFINED)
  set(QW_WINE_FIXTURE_DEFINED ON)
  add_test(NAME wine_setup COMMAND ${QW_WINE_ENV} start ${CMAKE_BINARY_DIR})
  add_test(NAME wine_cleanup COMMAND ${QW_WINE_ENV} stop ${CMAKE_BINARY_DIR})
  set_tests_properties(wine_setup PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
  set_tests_properties(wine_cleanup PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)
  # A private CUPS server with a PDF printer, started before the prefix and
  # seen by every Windows program (wine-run points CUPS_SERVER at it): Wine
  # drops the CUPS printers a process cannot see from the shared prefix, so
  # all of them must see the same server.
  add_test(NAME cups_setup COMMAND ${QW_CUPS_ENV} start ${CMAKE_BINARY_DIR}/cups)
  add_test(NAME cups_cleanup COMMAND ${QW_CUPS_ENV} stop ${CMAKE_BINARY_DIR}/cups)
  set_tests_properties(cups_setup PROPERTIES FIXTURES_SETUP cups TIMEOUT 60)
  set_tests_properties(cups_cleanup PROPERTIES FIXTURES_CLEANUP cups TIMEOUT 30)
  set_tests_properties(wine_setup PROPERTIES FIXTURES_REQUIRED cups)
  # The launcher refuses, saying why, in a tree whose display is not set up.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/no-display-tree)
  add_test(NAME wine_run_needs_display
    COMMAND bash -c [=[out=$("$@" 2>&1); rc=$?; echo "$out"; [ $rc -ne 0 ] && [[ $out == *"wine-run: no display"* ]]]=]
      wine-run ${QW_WINE_RUN} ${CMAKE_BINARY_DIR}/no-display-tree 20 cmd /c exit 0)
  set_tests_properties(wine_run_needs_display PROPERTIES TIMEOUT 60)
endif()
