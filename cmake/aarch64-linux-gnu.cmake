# Cross build for 64-bit ARM Linux with Debian's cross compiler; the tests run under qemu-user,
# which finds the ARM C library under the cross root.
# (CMakeLists.txt says it once when the compiler is missing, before the toolchain is read.)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The cross root's libraries come first: the loader's cache also lists the arm64 packages of a
# multiarch install (below), of another build of the C library, which the cross root's loader
# must not mix with its own.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib)
# libpng and zlib of Debian's arm64 packages (.ci/cross-libpng arm64: the multiarch libpng-dev
# and zlib1g-dev), whose headers are the same for every processor and whose libraries lie
# outside the cross root; linked statically, so that qemu-user needs none of them at run time.
set(BETABRIDGE_ARM64_LIBRARIES /usr/lib/aarch64-linux-gnu)
if(EXISTS ${BETABRIDGE_ARM64_LIBRARIES}/libpng16.a AND EXISTS ${BETABRIDGE_ARM64_LIBRARIES}/libz.a)
  set(PNG_LIBRARY ${BETABRIDGE_ARM64_LIBRARIES}/libpng16.a CACHE FILEPATH "libpng for arm64")
  set(PNG_PNG_INCLUDE_DIR /usr/include CACHE PATH "libpng's headers")
  set(ZLIB_LIBRARY ${BETABRIDGE_ARM64_LIBRARIES}/libz.a CACHE FILEPATH "zlib for arm64")
  set(ZLIB_INCLUDE_DIR /usr/include CACHE PATH "zlib's headers")
endif()
