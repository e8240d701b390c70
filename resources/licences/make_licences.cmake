# Writes the licence texts the package ships into OUT, each with CR LF line
# ends.  Run by the build with cmake -P:
#   cmake -DOUT=<dir> -DQUIPWORKS=<file> -DHUNSPELL=<fetched Hunspell folder>
#         -DDICTIONARY=<Debian's copyright file of hunspell-en-us>
#         -DMINGW=<the mingw-w64 runtime's copyright file> -P make_licences.cmake
foreach(v OUT QUIPWORKS HUNSPELL DICTIONARY MINGW)
  if(NOT ${v})
    message(FATAL_ERROR "${v} not set")
  endif()
endforeach()
foreach(f ${QUIPWORKS} ${HUNSPELL}/COPYING ${HUNSPELL}/license.hunspell ${HUNSPELL}/license.myspell
          ${HUNSPELL}/COPYING.MPL ${HUNSPELL}/COPYING.LGPL ${DICTIONARY} ${MINGW})
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "${f} is missing")
  endif()
endforeach()

# write_licence(NAME HEADING FILE...): the files one after another, the
# heading first, a blank line between them.
function(write_licence name heading)
  set(text "")
  if(heading)
    set(text "${heading}\n\n")
  endif()
  foreach(f ${ARGN})
    file(READ ${f} part)
    string(REPLACE "\r\n" "\n" part "${part}")
    string(APPEND text "${part}\n")
  endforeach()
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${OUT}/${name}.new "${text}")
  file(RENAME ${OUT}/${name}.new ${OUT}/${name})
endfunction()

file(MAKE_DIRECTORY ${OUT})
write_licence(Quipworks.txt "" ${QUIPWORKS})
write_licence(Hunspell.txt
  "Hunspell, the spelling engine inside spelledt.dll, is used under the Mozilla Public License 1.1 (Hunspell-MPL-1.1.txt), one of the three licences it is offered under (also LGPL 2.1, Hunspell-LGPL-2.1.txt, and GPL 2.0). Its notices follow."
  ${HUNSPELL}/COPYING ${HUNSPELL}/license.hunspell ${HUNSPELL}/license.myspell)
write_licence(Hunspell-MPL-1.1.txt "Hunspell: the Mozilla Public License Version 1.1" ${HUNSPELL}/COPYING.MPL)
write_licence(Hunspell-LGPL-2.1.txt "Hunspell: the GNU Lesser General Public License Version 2.1" ${HUNSPELL}/COPYING.LGPL)
write_licence(en_US-dictionary.txt
  "The en_US dictionary (dict\\en_US.aff, dict\\en_US.dic), as the Debian package hunspell-en-us states its copyright and licences:"
  ${DICTIONARY})
write_licence(mingw-w64-runtime.txt
  "qwdesk.exe, rollx.dll and spelledt.dll include parts of the mingw-w64 runtime (its start-up code and winpthreads), whose copyright and licences, as the Debian package mingw-w64-i686-dev states them, follow:"
  ${MINGW})
