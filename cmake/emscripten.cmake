# The WebAssembly build of the page, with Debian's emscripten: its own toolchain, what its
# JavaScript tools need to run offline, and zlib and libpng from .ci/cross-libpng web.
# (CMakeLists.txt runs that script when those libraries are missing, and stops with a message
# when emscripten is.)
find_program(BETABRIDGE_EMCC emcc)
if(BETABRIDGE_EMCC)
  execute_process(COMMAND em-config EMSCRIPTEN_ROOT OUTPUT_VARIABLE emscripten_root OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET)
  include(${emscripten_root}/cmake/Modules/Platform/Emscripten.cmake)
endif()
# emcc's JavaScript tools require acorn and terser, which Debian installs as node packages
# in a folder node does not search of itself: the folder is learnt from the package, and
# given to every compile and link.
execute_process(COMMAND dpkg -L node-acorn OUTPUT_VARIABLE acorn_files ERROR_QUIET)
string(REGEX MATCH "[^\n]*/acorn/package.json" acorn_package "${acorn_files}")
if(acorn_package)
  get_filename_component(node_modules "${acorn_package}" DIRECTORY)
  get_filename_component(node_modules "${node_modules}" DIRECTORY)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${node_modules})
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${node_modules})
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${node_modules})
endif()
# zlib and libpng as .ci/cross-libpng web builds them, beside the build.
set(BETABRIDGE_WEB_DEPS ${CMAKE_CURRENT_LIST_DIR}/../build/web-deps)
list(APPEND CMAKE_FIND_ROOT_PATH ${BETABRIDGE_WEB_DEPS})
set(ZLIB_ROOT ${BETABRIDGE_WEB_DEPS})
set(PNG_ROOT ${BETABRIDGE_WEB_DEPS})
