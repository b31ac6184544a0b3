# cmake -DDATA=<data folder> -P pet_file_type_test.cmake
#
# Pet files open in Pellorin from the desktop: the menu entry validates and
# takes the file it is given, for the pet files' type; that type installs
# into a MIME database of its own, named "Petz pet file" with Pellorin's
# icon, and the desktop's own lookup (gio, where it is there) finds it by
# the name *.pet and, for a pet under another name, by the marker that
# starts its first section at offset 816.
if(NOT DEFINED DATA)
  message(FATAL_ERROR "pet_file_type_test: DATA is not set")
endif()

# A scratch folder of its own, as any user may make one, removed whatever
# the outcome.
set(tmp /tmp)
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(tmp "$ENV{TMPDIR}")
endif()
string(RANDOM LENGTH 12 tag)
set(WORK "${tmp}/pellorin-pet-file-type-${tag}")
function(fail text)
  file(REMOVE_RECURSE "${WORK}")
  message(FATAL_ERROR "${text}")
endfunction()

function(require_program variable name package)
  find_program(${variable} ${name})
  if(NOT ${variable})
    fail("pet_file_type_test: ${name} not found (Debian package ${package})")
  endif()
endfunction()
require_program(VALIDATE desktop-file-validate desktop-file-utils)
require_program(XMLLINT xmllint libxml2-utils)
require_program(UPDATE_MIME update-mime-database shared-mime-info)

# Runs a command that must succeed and say nothing on standard error; its
# standard output in the variable out.
function(run_quiet out)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output
    ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    fail("${ARGN}: status ${status}\n${output}${errors}")
  endif()
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

set(type "application/x-petz-pet")
set(entry ${DATA}/pellorin.desktop)
set(mime_xml ${DATA}/pellorin.mime.xml)

run_quiet(ignored ${VALIDATE} ${entry})
file(READ ${entry} entry_text)
foreach(line "Exec=pellorin %f" "MimeType=${type};")
  if(NOT entry_text MATCHES "\n${line}\n")
    fail("the menu entry has no line \"${line}\"")
  endif()
endforeach()

run_quiet(ignored ${XMLLINT} --noout ${mime_xml})

file(MAKE_DIRECTORY ${WORK}/mime/packages ${WORK}/files)
file(COPY ${mime_xml} DESTINATION ${WORK}/mime/packages)
run_quiet(ignored ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK} XDG_DATA_DIRS=${WORK}
  ${UPDATE_MIME} ${WORK}/mime)
file(READ ${WORK}/mime/globs2 globs)
if(NOT globs MATCHES "(^|\n)[0-9]+:${type}:\\*\\.pet\n")
  fail("no glob *.pet for ${type} in the database:\n${globs}")
endif()
file(READ ${WORK}/mime/icons icons)
if(NOT icons MATCHES "(^|\n)${type}:pellorin\n")
  fail("${type} does not have Pellorin's icon:\n${icons}")
endif()
file(READ ${WORK}/mime/${type}.xml described)
if(NOT described MATCHES "<comment>Petz pet file</comment>")
  fail("${type} is not named \"Petz pet file\":\n${described}")
endif()

find_program(GIO gio)
if(NOT GIO)
  message(STATUS "gio not found (Debian package libglib2.0-bin): the desktop's lookup is not tried")
  file(REMOVE_RECURSE "${WORK}")
  return()
endif()

# Files, each with the type the desktop must see in it.
string(REPEAT "x" 816 header)
file(WRITE ${WORK}/files/Rex.pet "any bytes at all")
file(WRITE ${WORK}/files/REX.PET "any bytes at all")
file(WRITE ${WORK}/files/Rex-backup "${header}p.f.magicpetzIII and the rest of the pet")
file(WRITE ${WORK}/files/Notes "${header}something else entirely at the marker's place")
set(cases Rex.pet ${type} REX.PET ${type} Rex-backup ${type} Notes "!${type}")
list(LENGTH cases length)
math(EXPR last "${length} - 1")
foreach(index RANGE 0 ${last} 2)
  list(GET cases ${index} name)
  math(EXPR index "${index} + 1")
  list(GET cases ${index} expected)
  run_quiet(info ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK} XDG_DATA_DIRS=${WORK}:/usr/share
    ${GIO} info --attributes=standard::content-type ${WORK}/files/${name})
  string(REGEX MATCH "standard::content-type: ([^\n]*)" ignored "${info}")
  set(found "${CMAKE_MATCH_1}")
  if(expected MATCHES "^!")
    string(SUBSTRING "${expected}" 1 -1 expected)
    if(found STREQUAL expected)
      fail("${name} is taken for a pet file")
    endif()
  elseif(NOT found STREQUAL expected)
    fail("${name} is of type \"${found}\", not ${expected}:\n${info}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
