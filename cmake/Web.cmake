# SPDX-License-Identifier: MIT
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

file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Scripts/*.cpp)
add_library(game STATIC ${GAME_SOURCES})
include(${CMAKE_SOURCE_DIR}/cmake/Attacks.cmake)
deckguard_attack_list(game)
target_link_libraries(game PUBLIC engine)

# The page: deckguard.js (the loader), deckguard.wasm (the game) and deckguard.data (data/ and the font), beside
# index.html in site/ of the build folder (build-web/). The page downloads the three itself (with progress) and
# hands them to the loader.
set(WEB_SITE_DIR "${CMAKE_BINARY_DIR}/site")  # bin/web serves it
set(WEB_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
# The desktop's frame loop, and the command line's run checks (recording, replaying, the state hash) that serve
# the page's recordings and replays.
add_executable(deckguard app/web/main.cpp app/FrameLoop.cpp app/FrameReport.cpp app/RunChecks.cpp)
target_link_libraries(deckguard PRIVATE game)
set_target_properties(deckguard PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${WEB_SITE_DIR}" SUFFIX ".js")
target_link_options(deckguard PRIVATE
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=64MB
  -sEXPORTED_RUNTIME_METHODS=ccall,FS  # FS: the page and its test reach the save folder
  -lidbfs.js  # the save folder lives in IndexedDB
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/engine/web/library.js"
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/engine/web/SyncBatcher.js"
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/engine/web/store.js"
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/engine/web/page.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data@/data"
  "SHELL:--preload-file ${WEB_FONT}@/fonts/DejaVuSans.ttf")
# The packed data follows data/: a changed file there links the page again.
file(GLOB_RECURSE WEB_DATA_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
set(WEB_PAGE_SCRIPTS library.js SyncBatcher.js store.js page.js)
list(TRANSFORM WEB_PAGE_SCRIPTS PREPEND "${CMAKE_SOURCE_DIR}/engine/web/")
set_property(TARGET deckguard APPEND PROPERTY LINK_DEPENDS ${WEB_DATA_FILES} ${WEB_PAGE_SCRIPTS})

# Around it, what makes the page a phone's game: the manifest and its icons (drawn from app/web/icon.svg), and the
# service worker that keeps the whole site for offline play, versioned by the hashes of what it keeps.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)  # bin/setup installs librsvg2-bin
set(WEB_PAGE_FILES "")
# The page carries the licence notices (LICENSE and THIRD-PARTY.md) for its About board: written first beside the
# site, then into the site with the sizes of what it downloads (below).
set(WEB_PAGE_WITH_NOTICES "${CMAKE_BINARY_DIR}/page/index.html")
add_custom_command(OUTPUT ${WEB_PAGE_WITH_NOTICES}
  COMMAND ${CMAKE_COMMAND} -DPAGE=${CMAKE_SOURCE_DIR}/app/web/index.html -DOUT=${WEB_PAGE_WITH_NOTICES}
          -DNOTICES=${CMAKE_SOURCE_DIR}/THIRD-PARTY.md -DLICENSE=${CMAKE_SOURCE_DIR}/LICENSE
          -P ${CMAKE_SOURCE_DIR}/cmake/WebNotices.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/app/web/index.html ${CMAKE_SOURCE_DIR}/THIRD-PARTY.md ${CMAKE_SOURCE_DIR}/LICENSE
          ${CMAKE_SOURCE_DIR}/cmake/WebNotices.cmake)
foreach(name manifest.webmanifest)
  add_custom_command(OUTPUT ${WEB_SITE_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/app/web/${name} ${WEB_SITE_DIR}/${name}
    DEPENDS ${CMAKE_SOURCE_DIR}/app/web/${name})
  list(APPEND WEB_PAGE_FILES ${WEB_SITE_DIR}/${name})
endforeach()
foreach(icon "icon-192.png;192" "icon-512.png;512" "apple-touch-icon.png;180")
  list(GET icon 0 name)
  list(GET icon 1 side)
  add_custom_command(OUTPUT ${WEB_SITE_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_SITE_DIR}
    COMMAND ${RSVG_CONVERT} -w ${side} -h ${side} -o ${WEB_SITE_DIR}/${name} ${CMAKE_SOURCE_DIR}/app/web/icon.svg
    DEPENDS ${CMAKE_SOURCE_DIR}/app/web/icon.svg)
  list(APPEND WEB_PAGE_FILES ${WEB_SITE_DIR}/${name})
endforeach()
# The page (with the sizes of what it downloads), the gzip twins of the big files, and the service worker last.
add_custom_command(OUTPUT ${WEB_SITE_DIR}/sw.js ${WEB_SITE_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -DPAGE=${WEB_PAGE_WITH_NOTICES} -DTEMPLATE=${CMAKE_SOURCE_DIR}/app/web/sw.js
          -DSITE=${WEB_SITE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/WebServiceWorker.cmake
  DEPENDS deckguard ${WEB_PAGE_FILES} ${WEB_PAGE_WITH_NOTICES} ${CMAKE_SOURCE_DIR}/app/web/sw.js
          ${CMAKE_SOURCE_DIR}/cmake/WebServiceWorker.cmake)
add_custom_target(web-page ALL DEPENDS ${WEB_PAGE_FILES} ${WEB_SITE_DIR}/sw.js)
