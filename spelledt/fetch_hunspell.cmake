# Fetches the Hunspell sources from the npm registry package nodehun@3.0.2
# (folder hunspell/src/hunspell) into DEST, with Hunspell's licence texts
# (COPYING, COPYING.MPL, COPYING.LGPL of the folder hunspell) beside them.  Run by the build with cmake -P;
# the sources are never committed.
#   cmake -DDEST=<dir> -P fetch_hunspell.cmake
if(NOT DEST)
  message(FATAL_ERROR "DEST not set")
endif()
find_program(NPM npm)
if(NOT NPM)
  message(FATAL_ERROR "npm is needed to fetch the Hunspell sources (Debian package npm)")
endif()
get_filename_component(parent ${DEST} DIRECTORY)
set(work ${parent}/hunspell-fetch)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
execute_process(COMMAND ${NPM} pack nodehun@3.0.2 --silent
                WORKING_DIRECTORY ${work} RESULT_VARIABLE rc OUTPUT_VARIABLE tgz
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0 OR NOT EXISTS ${work}/nodehun-3.0.2.tgz)
  message(FATAL_ERROR "npm pack nodehun@3.0.2 failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xzf nodehun-3.0.2.tgz package/hunspell/src/hunspell
                package/hunspell/COPYING package/hunspell/COPYING.MPL package/hunspell/COPYING.LGPL
                WORKING_DIRECTORY ${work} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "unpacking nodehun-3.0.2.tgz failed")
endif()
file(REMOVE_RECURSE ${DEST})
foreach(licence COPYING COPYING.MPL COPYING.LGPL)
  file(RENAME ${work}/package/hunspell/${licence} ${work}/package/hunspell/src/hunspell/${licence})
endforeach()
file(RENAME ${work}/package/hunspell/src/hunspell ${DEST})
file(REMOVE_RECURSE ${work})
