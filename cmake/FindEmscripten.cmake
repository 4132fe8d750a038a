# The WebAssembly toolchain the browser's game is built with: emcmake and
# em++, node to run what they build, and the folder of node modules that
# holds acorn, which em++'s optimiser loads (a node that is not the
# system's own finds it only with NODE_PATH naming that folder). Found as a
# package, so that CMAKE_DISABLE_FIND_PACKAGE_Emscripten hides it. Sets
# Emscripten_FOUND, EMSCRIPTEN_EMCMAKE, EMSCRIPTEN_EMXX, EMSCRIPTEN_NODE
# and EMSCRIPTEN_NODE_PATH.
find_program(EMSCRIPTEN_EMCMAKE emcmake)
find_program(EMSCRIPTEN_EMXX em++)
find_program(EMSCRIPTEN_NODE NAMES node nodejs)
find_path(EMSCRIPTEN_NODE_PATH acorn PATHS /usr/share/nodejs /usr/lib/nodejs
  /usr/local/lib/node_modules NO_DEFAULT_PATH)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Emscripten
  REQUIRED_VARS EMSCRIPTEN_EMCMAKE EMSCRIPTEN_EMXX EMSCRIPTEN_NODE EMSCRIPTEN_NODE_PATH)
