# The zip for Windows players: Pellorin.exe, pellorin-cli.exe, a short
# read-me and the licence, the texts in Windows line endings, all in one
# folder named as the zip (Pellorin-VERSION-win32), so that "Extract here"
# makes a folder of its own and scatters nothing.
#   cpack --preset win32   ->  build-win32/Pellorin-VERSION-win32.zip
include(${CMAKE_CURRENT_LIST_DIR}/PackagingContact.cmake)

# pellorin_windows_text(SOURCE NAME): puts the text file SOURCE in the zip as
# NAME, given CRLF line endings whatever the checkout has, so that Notepad
# on every Windows shows its lines.
function(pellorin_windows_text source name)
  file(READ "${source}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${PROJECT_BINARY_DIR}/package/${name}" "${text}")
  install(FILES "${PROJECT_BINARY_DIR}/package/${name}" DESTINATION .)
endfunction()
pellorin_windows_text("${PROJECT_SOURCE_DIR}/docs/windows/README.txt" README.txt)
pellorin_windows_text("${PROJECT_SOURCE_DIR}/LICENSE" LICENSE.txt)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(pellorin_windows_flavour win64)
else()
  set(pellorin_windows_flavour win32)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Pellorin)
set(CPACK_PACKAGE_VENDOR "Brelwick's")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME "Pellorin-${PROJECT_VERSION}-${pellorin_windows_flavour}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
pellorin_refuse_placeholder_contact()
include(CPack)
