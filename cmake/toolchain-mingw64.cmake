# 64-bit Windows, for the tests under 64-bit Wine:
#   cmake --preset win64 (in build-win64)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(PELLORIN_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
# Tests run under Wine's 64-bit loader (Debian keeps it in /usr/lib/wine).
find_program(PELLORIN_WINE64 NAMES wine64 PATHS /usr/lib/wine)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PELLORIN_WINE64})
