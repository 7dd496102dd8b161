# Writes the site's service worker (cmake -P): app/web/sw.js with its version set from the hashes of the files it
# caches, so every build that changes one of them is a new version for the browsers that have the game.
#   cmake -DTEMPLATE=app/web/sw.js -DSITE=build-web/site -P cmake/WebServiceWorker.cmake
set(hashes "")
foreach(name index.html deckguard.js deckguard.wasm deckguard.data manifest.webmanifest icon-192.png icon-512.png
        apple-touch-icon.png)
  if(NOT EXISTS "${SITE}/${name}")
    message(FATAL_ERROR "the service worker caches ${name}, which is not in ${SITE}")
  endif()
  file(SHA256 "${SITE}/${name}" hash)
  string(APPEND hashes "${name} ${hash}\n")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING "${version}" 0 16 version)
file(READ "${TEMPLATE}" text)
string(REPLACE "@DECKGUARD_VERSION@" "${version}" text "${text}")
file(WRITE "${SITE}/sw.js.tmp" "${text}")
file(RENAME "${SITE}/sw.js.tmp" "${SITE}/sw.js")
