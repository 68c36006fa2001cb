# Cross-compiles for 64-bit Windows with Debian's mingw-w64 packages, e.g.
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DOSTREL_TESTS=OFF
# Tournaments only take Windows x64 console executables, so this is how the
# release binary is made from a Linux machine.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(OSTREL_MINGW_TRIPLE x86_64-w64-mingw32)

# Debian ships a win32-threads and a posix-threads flavour of the compiler.
# The engine starts no threads, but the posix flavour is the one whose
# libstdc++ has std::thread/std::mutex, so we pin it by name instead of
# depending on where update-alternatives happens to point. With -static the
# winpthread runtime it pulls in is linked into the exe, not shipped as a DLL.
find_program(OSTREL_MINGW_CXX NAMES ${OSTREL_MINGW_TRIPLE}-g++-posix ${OSTREL_MINGW_TRIPLE}-g++)
find_program(OSTREL_MINGW_CC NAMES ${OSTREL_MINGW_TRIPLE}-gcc-posix ${OSTREL_MINGW_TRIPLE}-gcc)
if(NOT OSTREL_MINGW_CXX)
  message(FATAL_ERROR "${OSTREL_MINGW_TRIPLE}-g++ not found; install g++-mingw-w64-x86-64-posix")
endif()
set(CMAKE_CXX_COMPILER ${OSTREL_MINGW_CXX})
if(OSTREL_MINGW_CC)
  set(CMAKE_C_COMPILER ${OSTREL_MINGW_CC})
endif()
set(CMAKE_RC_COMPILER ${OSTREL_MINGW_TRIPLE}-windres)

# Look for headers and libraries only in the target sysroot, but keep
# running build tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${OSTREL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
