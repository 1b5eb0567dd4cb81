# Linux programs cross-built with Debian's g++ for another target, as the
# presets ask: BITMAP_TOOLS_TARGET names the target's triple
# (s390x-linux-gnu, whose compiler is s390x-linux-gnu-g++), and
# BITMAP_TOOLS_EMULATOR the qemu-user program that runs the tests, if this
# machine cannot run them itself.
set(CMAKE_SYSTEM_NAME Linux)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${BITMAP_TOOLS_TARGET}")
set(CMAKE_C_COMPILER ${BITMAP_TOOLS_TARGET}-gcc)
set(CMAKE_CXX_COMPILER ${BITMAP_TOOLS_TARGET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${BITMAP_TOOLS_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
if(BITMAP_TOOLS_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BITMAP_TOOLS_EMULATOR} -L /usr/${BITMAP_TOOLS_TARGET})
endif()
# The compiler checks read this file again, in projects of their own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BITMAP_TOOLS_TARGET BITMAP_TOOLS_EMULATOR)
