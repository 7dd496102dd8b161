# SPDX-License-Identifier: MIT
# Finishes the site after the game is linked (cmake -P): the page, written from app/web/index.html with the sizes of
# the files it downloads; gzip twins of the big files (deckguard.wasm.gz and the like, which tools/web/serve.py and
# any static server set up as README says send to a browser that takes gzip); and the service worker, written from
# app/web/sw.js with each file's SHA-256 and a version made of them, so every build that changes one of them is a
# new version for the browsers that have the game.
#   cmake -DPAGE=app/web/index.html -DTEMPLATE=app/web/sw.js -DSITE=build-web/site -P cmake/WebServiceWorker.cmake
# Without PAGE, the site's index.html is kept as it is (a test makes a second build from a first that way).
if(DEFINED PAGE)
  file(READ "${PAGE}" page)
  foreach(pair "JS;deckguard.js" "WASM;deckguard.wasm" "DATA;deckguard.data")
    list(GET pair 0 key)
    list(GET pair 1 name)
    file(SIZE "${SITE}/${name}" bytes)
    string(REPLACE "@DECKGUARD_${key}_BYTES@" "${bytes}" page "${page}")
  endforeach()
  file(WRITE "${SITE}/index.html.tmp" "${page}")
  file(RENAME "${SITE}/index.html.tmp" "${SITE}/index.html")
endif()

foreach(name index.html deckguard.js deckguard.wasm deckguard.data)
  execute_process(COMMAND gzip -9 -n -c "${SITE}/${name}" OUTPUT_FILE "${SITE}/${name}.gz" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${SITE}/${name} failed")
  endif()
endforeach()

set(hashes "")
set(listed "")
foreach(name index.html deckguard.js deckguard.wasm deckguard.data manifest.webmanifest icon-192.png icon-512.png
        apple-touch-icon.png)
  if(NOT EXISTS "${SITE}/${name}")
    message(FATAL_ERROR "the service worker caches ${name}, which is not in ${SITE}")
  endif()
  file(SHA256 "${SITE}/${name}" hash)
  string(APPEND hashes "${name} ${hash}\n")
  if(listed)
    string(APPEND listed ",\n")
  endif()
  string(APPEND listed "  \"${name}\": \"${hash}\"")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING "${version}" 0 16 version)
file(READ "${TEMPLATE}" text)
string(REPLACE "@DECKGUARD_VERSION@" "${version}" text "${text}")
string(REPLACE "@DECKGUARD_HASHES@" "{\n${listed},\n}" text "${text}")
file(WRITE "${SITE}/sw.js.tmp" "${text}")
file(RENAME "${SITE}/sw.js.tmp" "${SITE}/sw.js")
