# cmake -DPAGES="page.1;..." -P manual_pages_test.cmake
#
# Each manual page describes --help and --version among its options, as an
# entry of its own (a bold option at the start of a line).
if(NOT DEFINED PAGES)
  message(FATAL_ERROR "manual_pages_test: PAGES is not set")
endif()
foreach(page IN LISTS PAGES)
  file(READ ${page} text)
  foreach(option help version)
    if(NOT text MATCHES "\n(\\.B |\\\\fB)\\\\-\\\\-${option}(\\\\fR)?\n")
      message(FATAL_ERROR "${page} describes no --${option}")
    endif()
  endforeach()
endforeach()
