# cmake -DPELLORIN=... -DVERSION=... -P prints_and_exits_test.cmake
#
# `pellorin --version` and `pellorin --help` print and end with status 0, as
# desktop programs do: no window opens. The display is taken away and Qt is
# told to use X, so a window would fail to open and the run with it.
foreach(variable PELLORIN VERSION)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "prints_and_exits_test: ${variable} is not set")
  endif()
endforeach()

# Each case: the argument, then a regular expression the whole output matches.
set(cases
  "--version" "^pellorin ${VERSION}\n$"
  "--help" "^Usage: pellorin \\[--help \\| --version\\]\n.*pellorin-cli --help\\.\n$")
list(LENGTH cases length)
math(EXPR last "${length} - 1")
foreach(index RANGE 0 ${last} 2)
  math(EXPR next "${index} + 1")
  list(GET cases ${index} argument)
  list(GET cases ${next} expected)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb
      ${PELLORIN} ${argument}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 20)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "" OR NOT output MATCHES "${expected}")
    message(FATAL_ERROR "pellorin ${argument}: status ${status}\n"
      "standard output:\n${output}\nstandard error:\n${errors}")
  endif()
endforeach()
