# Makes the manual page of lanscout-cli from the program's own help: help2man turns "--help" into
# the page, and the help of each command listed there becomes a section of its own.
# cmake -DCLI=<program> -DHELP2MAN=<help2man> -DVERSION=<x.y.z> -DEXTRA=<static sections>
#       -DWORK=<dir> -DOUT=<page> -P ManPage.cmake
execute_process(COMMAND ${CLI} --help OUTPUT_VARIABLE overview RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${CLI} --help failed (${rc})")
endif()

# The commands: the indented names in the paragraph that starts with "Commands:".
string(REGEX MATCH "\nCommands:\n[^\n]+(\n  [^\n]+)*" block "${overview}")
string(REGEX MATCHALL "\n  [a-z][-a-z0-9]*" names "${block}")
if(NOT names)
  message(FATAL_ERROR "no commands found in the help of ${CLI}")
endif()

file(READ ${EXTRA} include)
string(APPEND include "\n[COMMANDS IN DETAIL]\n")
foreach(name IN LISTS names)
  string(STRIP "${name}" name)
  execute_process(COMMAND ${CLI} ${name} --help OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${CLI} ${name} --help failed (${rc})")
  endif()
  # Shown as it stands (no filling); backslashes, minus signs and leading dots made literal.
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(REPLACE "-" "\\-" title "${name}")
  string(APPEND include ".SS ${title}\n.nf\n${text}.fi\n")
endforeach()
file(WRITE ${WORK}/lanscout-cli.h2m "${include}")

execute_process(
  COMMAND ${HELP2MAN} --no-info --no-discard-stderr --version-string=${VERSION}
          "--name=find networked audio devices and maintain them from the command line"
          --section=1 --include=${WORK}/lanscout-cli.h2m --output=${OUT} ${CLI}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "help2man failed (${rc})")
endif()
