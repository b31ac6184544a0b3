# Packages carry the contact address the build was given: in the window's
# welcome text, the Debian package's Maintainer and its copyright file. The
# default one is a placeholder for developers' own builds, so cpack refuses
# to package it; the check runs when cpack starts, so that building and
# testing still work without an address.
include_guard(GLOBAL)

set(PELLORIN_PLACEHOLDER_CONTACT "your.name@example.org")

# pellorin_refuse_placeholder_contact(): to be called before include(CPack).
function(pellorin_refuse_placeholder_contact)
  set(check "${PROJECT_BINARY_DIR}/PellorinPackageCheck.cmake")
  file(WRITE "${check}" "# Written by cmake/PackagingContact.cmake: run by cpack before it packages.\n")
  foreach(setting PELLORIN_CONTACT PELLORIN_MAINTAINER)
    string(FIND "${${setting}}" "${PELLORIN_PLACEHOLDER_CONTACT}" at)
    if(at GREATER -1)
      file(APPEND "${check}"
        "message(FATAL_ERROR \"Pellorin: the build's contact address is the placeholder "
        "${PELLORIN_PLACEHOLDER_CONTACT} (${setting}), which a package must not carry. "
        "Configure the build with your address and build it again: "
        "cmake -S ${PROJECT_SOURCE_DIR} -B ${PROJECT_BINARY_DIR} -DPELLORIN_CONTACT=you@example.org\")\n")
      break()
    endif()
  endforeach()
  set(CPACK_PROJECT_CONFIG_FILE "${check}" PARENT_SCOPE)
endfunction()
