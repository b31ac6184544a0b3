# 32-bit Windows, the build players get:
#   cmake --preset win32 (in build-win32)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(PELLORIN_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
# Tests run under Wine's 32-bit loader (Debian keeps it in /usr/lib/wine).
find_program(PELLORIN_WINE32 NAMES wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(PELLORIN_WINE32 NAMES wine)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PELLORIN_WINE32})
