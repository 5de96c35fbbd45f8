# The WebAssembly build (under emcmake): the libraries come from tools/web-deps.sh, which builds
# Bullet and SQLite from Debian's source packages into TENHEAP_WEB_DEPS and links the header-only
# glm, nlohmann-json and stb there; GoogleTest is compiled here from Debian's source copy. The
# targets below carry the names find_package gives on the native build.
set(TENHEAP_WEB_DEPS "${CMAKE_BINARY_DIR}/deps/prefix" CACHE PATH
  "Libraries of the web build, from tools/web-deps.sh")
if(NOT EXISTS "${TENHEAP_WEB_DEPS}/lib/libBulletDynamics.a" OR NOT EXISTS "${TENHEAP_WEB_DEPS}/lib/libsqlite3.a")
  message(FATAL_ERROR "TENHEAP_WEB_DEPS (${TENHEAP_WEB_DEPS}) holds no web libraries: run tools/web-deps.sh first")
endif()

# Exceptions as wasm exceptions, in every object and at the link; one thread; a heap that grows.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions -sALLOW_MEMORY_GROWTH=1)
# This toolchain's libc++ has only <experimental/coroutine> (platform/core/coroutine.h), which
# its compiler calls deprecated.
add_compile_options(-Wno-deprecated-experimental-coroutine)

# emcc keeps the cache it was configured with (EM_CACHE: the system's is root's only), and its
# JS optimizer finds Debian's acorn, which a node from elsewhere does not look for.
set(web_env NODE_PATH=/usr/share/nodejs)
if(DEFINED ENV{EM_CACHE})
  list(APPEND web_env "EM_CACHE=$ENV{EM_CACHE}")
endif()
foreach(lang C CXX)
  set(CMAKE_${lang}_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${web_env})
  set(CMAKE_${lang}_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env ${web_env})
endforeach()

set(web_include "${TENHEAP_WEB_DEPS}/include")
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm INTERFACE "${web_include}")
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${web_include}")
add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_LOCATION "${TENHEAP_WEB_DEPS}/lib/libsqlite3.a"
  INTERFACE_INCLUDE_DIRECTORIES "${web_include}")
# Nothing of the web build starts a thread.
add_library(Threads::Threads INTERFACE IMPORTED)

set(BULLET_INCLUDE_DIRS "${web_include}/bullet")
set(BULLET_LIBRARIES "")
foreach(lib BulletDynamics BulletCollision LinearMath)
  add_library(Bullet::${lib} STATIC IMPORTED)
  set_target_properties(Bullet::${lib} PROPERTIES IMPORTED_LOCATION "${TENHEAP_WEB_DEPS}/lib/lib${lib}.a")
  list(APPEND BULLET_LIBRARIES Bullet::${lib})
endforeach()
set(TENHEAP_STB_INCLUDE_DIR "${web_include}/stb")

set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)

# The test binaries run under node and read assets/ from the real file system. Without
# --no-experimental-fetch this emscripten's loader fetch()es the .wasm by its file path and fails.
find_program(TENHEAP_NODE node REQUIRED)
set(TENHEAP_NODE_EMULATOR ${TENHEAP_NODE} --no-experimental-fetch)
# Their link stops at -O1: binaryen's -O2 and up cost some 40 CPU-seconds per test binary and
# save little of the few seconds the tests take.
set(TENHEAP_NODE_TEST_LINK_OPTIONS -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -O1)
