# The Debian package of the installed programs: `cpack` in the build folder
# (or `cpack --preset package`) makes pellorin_VERSION-RELEASE_ARCH.deb.
# Windows builds have theirs in PackagingWindows.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/PackagingContact.cmake)

# Empty, the maintainer follows the contact address, also when the build is
# configured again with another one.
set(PELLORIN_MAINTAINER "" CACHE STRING
  "Maintainer of the Debian package, as \"Name <address>\" (empty: built from PELLORIN_CONTACT)")
if(NOT PELLORIN_MAINTAINER)
  if(PELLORIN_CONTACT)
    set(PELLORIN_MAINTAINER "The Pellorin developers <${PELLORIN_CONTACT}>")
  else()
    set(PELLORIN_MAINTAINER "The Pellorin developers")
  endif()
endif()
set(PELLORIN_FONT_PACKAGE "fonts-liberation" CACHE STRING
  "Debian package of the font the window is drawn in")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellorin)
set(CPACK_PACKAGE_VENDOR "The Pellorin developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bring back a pet that ran away in Petz 5")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PELLORIN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from the programs themselves (dpkg-shlibdeps); the font
# and Qt's translations (so that the file dialog speaks the player's
# language throughout) are only looked up by the window, so they are added
# by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${PELLORIN_FONT_PACKAGE}, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[
Pellorin brings back a pet that ran away in the game Petz 5, once its file
is back in the game's Adopted Petz folder. It opens the pet's file, shows
nine of its stats, moves the pet's neglect into energy, fullness, fatness,
catnipped and horniness, each up to a fixed cap, shows the stats again and
writes the file back safely.
.
The package holds the window, pellorin, found in the desktop's menu among
the games, and the same rescue on the command line, pellorin-cli.]])

# Debian wants the package's copyright and changelog in its doc folder.
set(debian_doc ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
# The copyright file is machine-readable (DEP-5): the MIT licence's text in
# it is LICENSE's, after its title and copyright line, each line indented
# by a space and each blank line a " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX REPLACE "^[^\n]*\n\nCopyright [^\n]*\n\n" "" license "${license}")
string(REGEX REPLACE "\n+$" "" license "${license}")
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " PELLORIN_LICENSE_TEXT " ${license}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
configure_file(${PROJECT_SOURCE_DIR}/data/debian/copyright.in copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/data/debian/changelog.in changelog.Debian @ONLY)
add_custom_command(OUTPUT changelog.Debian.gz
  COMMAND gzip -9nkf changelog.Debian
  DEPENDS ${PROJECT_BINARY_DIR}/changelog.Debian
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS changelog.Debian.gz)
install(FILES ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog.Debian.gz
  DESTINATION ${debian_doc})

pellorin_refuse_placeholder_contact()
include(CPack)
