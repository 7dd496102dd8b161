# The browser build (emcmake): the same engine and game as WebAssembly, against the libraries tools/web/deps built
# from Debian's sources into build-web/deps/prefix. bin/web configures it; no tests or benchmarks here.
set(WEB_DEPS_PREFIX "${CMAKE_SOURCE_DIR}/build-web/deps/prefix" CACHE PATH "where tools/web/deps installed the libraries")
list(PREPEND CMAKE_PREFIX_PATH "${WEB_DEPS_PREFIX}")
list(PREPEND CMAKE_FIND_ROOT_PATH "${WEB_DEPS_PREFIX}")

find_package(SDL2 REQUIRED CONFIG)
# SDL2_image decodes PNG with its built-in stb_image, yet its package file still asks for libpng: nothing to find.
add_library(PNG::PNG INTERFACE IMPORTED)
find_package(SDL2_image REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)
find_package(box2d REQUIRED CONFIG)
find_package(freetype REQUIRED CONFIG)
find_library(WEB_SQLITE sqlite3 REQUIRED NO_DEFAULT_PATH PATHS "${WEB_DEPS_PREFIX}/lib")

# The engine catches exceptions (data errors, throwing listeners): emscripten ignores them unless asked. The
# forwarding <coroutine> below is meant: its deprecation note about std::experimental is silenced.
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

file(GLOB_RECURSE ENGINE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/*.cpp)
add_library(engine STATIC ${ENGINE_SOURCES})
target_include_directories(engine PUBLIC ${CMAKE_SOURCE_DIR} "${WEB_DEPS_PREFIX}/include")
# libc++ 13 has only <experimental/coroutine>: a forwarding <coroutine>, for this build only.
target_include_directories(engine SYSTEM PUBLIC ${CMAKE_SOURCE_DIR}/engine/web/compat)
target_compile_definitions(engine PUBLIC
  DECKGUARD_DATA_DIR="/data"
  DECKGUARD_VERSION="${PROJECT_VERSION}")
target_link_libraries(engine PRIVATE
  SDL2_image::SDL2_image-static SDL2_ttf::SDL2_ttf-static SDL2_mixer::SDL2_mixer-static SDL2::SDL2-static
  freetype box2d::box2d ${WEB_SQLITE})

file(GLOB GAME_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Scripts/*.cpp)
add_library(game STATIC ${GAME_SOURCES})
target_link_libraries(game PUBLIC engine)

# The page: deckguard.js (the loader), deckguard.wasm (the game) and deckguard.data (data/ and the font), beside
# index.html in site/ of the build folder (build-web/).
set(WEB_SITE_DIR "${CMAKE_BINARY_DIR}/site")  # bin/web serves it
set(WEB_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
add_executable(deckguard app/web/main.cpp)
target_link_libraries(deckguard PRIVATE game)
set_target_properties(deckguard PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${WEB_SITE_DIR}" SUFFIX ".js")
target_link_options(deckguard PRIVATE
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=64MB
  -sEXPORTED_RUNTIME_METHODS=ccall,FS  # FS: the page reaches the store (and will keep it across reloads)
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/engine/web/library.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data@/data"
  "SHELL:--preload-file ${WEB_FONT}@/fonts/DejaVuSans.ttf")
# The packed data follows data/: a changed file there links the page again.
file(GLOB_RECURSE WEB_DATA_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
set_property(TARGET deckguard APPEND PROPERTY LINK_DEPENDS ${WEB_DATA_FILES} ${CMAKE_SOURCE_DIR}/engine/web/library.js)
add_custom_command(OUTPUT ${WEB_SITE_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/app/web/index.html ${WEB_SITE_DIR}/index.html
  DEPENDS ${CMAKE_SOURCE_DIR}/app/web/index.html)
add_custom_target(web-page ALL DEPENDS ${WEB_SITE_DIR}/index.html)
