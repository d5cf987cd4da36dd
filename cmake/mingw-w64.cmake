# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (the POSIX-thread variant, which
# std::thread needs). scripts/build-windows.sh passes QVX_WINDOWS_PREFIX, where the dependencies
# were built.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(qvx_target x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${qvx_target}-gcc-posix)
set(CMAKE_CXX_COMPILER ${qvx_target}-g++-posix)
set(CMAKE_RC_COMPILER ${qvx_target}-windres)
set(CMAKE_AR ${qvx_target}-ar)
set(CMAKE_RANLIB ${qvx_target}-ranlib)

set(CMAKE_FIND_ROOT_PATH /usr/${qvx_target} ${QVX_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The stack of Windows threads is only 16-byte aligned, and GCC does not realign it for AVX:
# spilled vectors must be moved with unaligned instructions.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
# The C++ and thread run-times are linked in, so that the DLL needs only the system's own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Test programs built here run under Wine.
find_program(QVX_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(QVX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QVX_WINE})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QVX_WINDOWS_PREFIX)
