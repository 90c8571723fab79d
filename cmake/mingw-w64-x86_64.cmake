# Cross build of the Windows programs with Debian's MinGW-w64, as static executables that need
# no runtime DLL beside them.
# (CMakeLists.txt says it once when the compiler is missing, before the toolchain is read.)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# zlib as its static archive: libz-mingw-w64-dev also has an import library, which would make
# the programs need zlib1.dll beside them. libpng comes from .ci/cross-libpng, static alone.
set(ZLIB_USE_STATIC_LIBS ON)
# Static, and stripped of the debug information the MinGW runtime libraries carry.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -s")
# GCC keeps the Windows stack aligned to 16 bytes only, yet may spill a 32- or 64-byte vector
# register to it with an aligned move; the assembler makes every such move an unaligned one,
# which costs nothing on an aligned address and cannot fault on another.
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
