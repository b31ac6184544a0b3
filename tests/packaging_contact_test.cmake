# cmake -DSOURCE=... -P packaging_contact_test.cmake
#
# A package never carries the placeholder contact address: cpack refuses a
# build configured with it, for the Debian package and the players' zip, and
# names the setting to give, whether the address came as the contact or
# inside the maintainer; a real address passes the check. The packaging code is configured alone, in a project with no
# programs, so that each case takes a moment.
if(NOT DEFINED SOURCE)
  message(FATAL_ERROR "packaging_contact_test: SOURCE is not set")
endif()
# A scratch folder of its own, which any user running the suite may write.
set(temporary "$ENV{TMPDIR}")
if(NOT temporary)
  set(temporary /tmp)
endif()
string(RANDOM LENGTH 12 suffix)
set(WORK "${temporary}/pellorin-packaging-${suffix}")

# fail(TEXT...): removes the scratch folder and stops with TEXT.
function(fail)
  file(REMOVE_RECURSE "${WORK}")
  string(CONCAT text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

# package(NAME KIND SETTINGS...): configures a build folder WORK/NAME of a
# project that has nothing but the packaging code of KIND (Packaging: the
# Debian package, PackagingWindows: the players' zip), with the settings, and
# runs cpack in it; its status and output in <NAME>_status and <NAME>_output.
function(package name kind)
  set(project "${WORK}/${name}-project")
  set(build "${WORK}/${name}")
  file(REMOVE_RECURSE "${project}" "${build}")
  file(WRITE "${project}/CMakeLists.txt"
    "cmake_minimum_required(VERSION 3.25)\n"
    "project(Pellorin VERSION 1.0.0 LANGUAGES NONE)\n"
    "include(GNUInstallDirs)\n"
    "set(PROJECT_SOURCE_DIR \"${SOURCE}\")\n"
    "include(\"${SOURCE}/cmake/${kind}.cmake\")\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${project}" -B "${build}" ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    fail("configuring ${name} failed:\n${output}")
  endif()
  execute_process(COMMAND cpack WORKING_DIRECTORY "${build}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${name}_status "${status}" PARENT_SCOPE)
  set(${name}_output "${output}" PARENT_SCOPE)
endfunction()

set(refusal "the build's contact address is the placeholder")
set(advice "-DPELLORIN_CONTACT=")

foreach(case contact maintainer zip)
  if(case STREQUAL contact)
    package(${case} Packaging -DPELLORIN_CONTACT=your.name@example.org)
    set(setting PELLORIN_CONTACT)
  elseif(case STREQUAL maintainer)
    package(${case} Packaging -DPELLORIN_CONTACT=player.help@pellorin.test
      "-DPELLORIN_MAINTAINER=Someone <your.name@example.org>")
    set(setting PELLORIN_MAINTAINER)
  else()
    package(${case} PackagingWindows -DPELLORIN_CONTACT=your.name@example.org)
    set(setting PELLORIN_CONTACT)
  endif()
  string(REGEX REPLACE "[ \n]+" " " said "${${case}_output}")
  if(${case}_status EQUAL 0)
    fail("cpack packaged the placeholder (${case}):\n${said}")
  endif()
  foreach(expected "${refusal}" "(${setting})" "${advice}")
    string(FIND "${said}" "${expected}" at)
    if(at EQUAL -1)
      fail("cpack's refusal (${case}) does not say \"${expected}\":\n${said}")
    endif()
  endforeach()
  string(FIND "${said}" "Install projects" at)
  if(NOT at EQUAL -1)
    fail("cpack began installing before refusing (${case}):\n${said}")
  endif()
endforeach()

# A real address passes the check, and the package names it.
package(real Packaging -DPELLORIN_CONTACT=player.help@pellorin.test)
if(NOT real_status EQUAL 0)
  fail("cpack refused a real contact address:\n${real_output}")
endif()
file(GLOB debs "${WORK}/real/pellorin_*.deb")
execute_process(COMMAND dpkg-deb -f ${debs} Maintainer OUTPUT_VARIABLE maintainer
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT maintainer STREQUAL "The Pellorin developers <player.help@pellorin.test>")
  fail("the package's maintainer is \"${maintainer}\"")
endif()
package(realzip PackagingWindows -DPELLORIN_CONTACT=player.help@pellorin.test)
file(GLOB zips "${WORK}/realzip/Pellorin-*.zip")
if(NOT realzip_status EQUAL 0 OR NOT zips)
  fail("cpack refused a real contact address for the zip:\n${realzip_output}")
endif()
file(REMOVE_RECURSE "${WORK}")
