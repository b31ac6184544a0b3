# The zip for Windows players: Pellorin.exe, pellorin-cli.exe and a short
# read-me in Windows line endings, all at the top of the archive.
#   cmake --build build-win32 --target package   ->  build-win32/Pellorin-VERSION-win32.zip
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/PackagingContact.cmake)

# The read-me, given CRLF line endings whatever the checkout has.
file(READ "${PROJECT_SOURCE_DIR}/docs/windows/README.txt" readme)
string(REPLACE "\r\n" "\n" readme "${readme}")
string(REPLACE "\n" "\r\n" readme "${readme}")
file(WRITE "${PROJECT_BINARY_DIR}/package/README.txt" "${readme}")
install(FILES "${PROJECT_BINARY_DIR}/package/README.txt" DESTINATION .)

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
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
pellorin_refuse_placeholder_contact()
include(CPack)
