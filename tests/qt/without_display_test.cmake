# cmake -DPELLORIN=... -DVERSION=... -P without_display_test.cmake
#
# pellorin without a display: `--version` and `--help` print and end with
# status 0, as desktop programs do, and open no window; an unknown option
# is a usage error, status 2; a plain start says in one line that no
# display was found and how to run it, and ends with status 1 instead of
# Qt's abort; it sends the player to the desktop, not
# to a hidden display where the window could not be seen. Qt is left to
# choose its platform, and finds no X display: none is named, or one that
# is not there.
foreach(variable PELLORIN VERSION)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "without_display_test: ${variable} is not set")
  endif()
endforeach()

# A display number that no X server here answers.
set(missing 4000)
while(EXISTS /tmp/.X11-unix/X${missing} OR EXISTS /tmp/.X${missing}-lock)
  math(EXPR missing "${missing} + 1")
endwhile()

set(usage "Usage: pellorin \\[--help \\| --version\\] \\[--\\] \\[PET_FILE\\]\n")
# (A semicolon would split the list below: any character stands for it.)
set(advice ". start Pellorin from the desktop \\(its menu entry, or a terminal in the desktop session\\), or rescue pets with pellorin-cli\n$")
# Each case: a name, the display (- for none), the argument (- for none),
# the status, and regular expressions that standard output and standard
# error match whole.
set(cases
  "version" "-" "--version" 0 "^pellorin ${VERSION}\n$" "^$"
  "help" "-" "--help"
    0 "^${usage}Opens the window .*\n  --help     prints this help and exits\n  --version  prints the version and exits\n.*pellorin-cli --help\\.\n$" "^$"
  "unknown option" "-" "--fullscreen" 2 "^$"
    "^pellorin: unknown option '--fullscreen'\n${usage}Try 'pellorin --help' for more information\\.\n$"
  "unknown short option" "-" "-x" 2 "^$"
    "^pellorin: unknown option '-x'\n${usage}Try 'pellorin --help' for more information\\.\n$"
  "no display set" "-" "-" 1 "^$" "^pellorin: no display found \\(DISPLAY is not set\\)${advice}"
  "display not there" ":${missing}" "-"
    1 "^$" "^pellorin: no display found \\(cannot connect to the display :${missing}\\)${advice}")
list(LENGTH cases length)
math(EXPR last "${length} - 1")
foreach(index RANGE 0 ${last} 6)
  set(fields name display argument expected_status expected_out expected_err)
  foreach(field IN LISTS fields)
    list(GET cases ${index} ${field})
    math(EXPR index "${index} + 1")
  endforeach()
  set(environment --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
    --unset=XDG_SESSION_TYPE)
  if(NOT display STREQUAL "-")
    list(APPEND environment DISPLAY=${display})
  endif()
  set(arguments "")
  if(NOT argument STREQUAL "-")
    set(arguments ${argument})
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${environment} ${PELLORIN} ${arguments}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 20)
  if(NOT status STREQUAL expected_status OR NOT output MATCHES "${expected_out}"
     OR NOT errors MATCHES "${expected_err}")
    message(FATAL_ERROR "pellorin, ${name}: status ${status}\n"
      "standard output:\n${output}\nstandard error:\n${errors}")
  endif()
endforeach()
