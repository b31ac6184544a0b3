# Shared by the two MinGW-w64 toolchain files, which set PELLORIN_MINGW_TRIPLE
# first. Debian ships each compiler in two thread variants; the posix one,
# whose standard library has std::mutex and std::thread (GoogleTest needs
# them), with its threading library linked in statically like the rest.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 6.1)  # Windows 7 and later

set(CMAKE_C_COMPILER ${PELLORIN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PELLORIN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PELLORIN_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PELLORIN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Each program runs on its own, needing only the system's DLLs. Its header
# names Windows 7 as the oldest system, which the imported functions (some of
# Vista's, none newer) allow: older Windows refuses it as not a valid program
# instead of failing on a missing entry point.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ \
-Wl,--major-subsystem-version,6,--minor-subsystem-version,1 \
-Wl,--major-os-version,6,--minor-os-version,1")
