# Installing and packaging. `cmake --install build --prefix P` lays out:
#   P/bin/deckguard                                     the program
#   P/share/deckguard/data/                             its data, found from the program's own folder
#   P/share/applications/deckguard.desktop              the desktop menu entry
#   P/share/icons/hicolor/{scalable,NxN}/apps/deckguard.{svg,png}
# bin/package turns the same layout (prefix /usr) into a .deb with CPack.
if(EMSCRIPTEN)
  return()
endif()

install(TARGETS deckguard RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/deckguard/data
        PATTERN README.md EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/dist/linux/deckguard.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The icon: the SVG itself, and PNGs at the sizes desktops look for, rasterized from it by the game's own SVG
# renderer (tools/svgpreview.cpp) so every size is the same drawing.
set(DECKGUARD_ICON ${CMAKE_SOURCE_DIR}/dist/linux/deckguard.svg)
install(FILES ${DECKGUARD_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
add_executable(svgpreview tools/svgpreview.cpp)
target_link_libraries(svgpreview PRIVATE PkgConfig::SDL2)
set(icon_pngs)
foreach(size 16 22 24 32 48 64 128 256 512)
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/deckguard.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND svgpreview ${DECKGUARD_ICON} ${png} ${size}
    DEPENDS svgpreview ${DECKGUARD_ICON}
    VERBATIM)
  list(APPEND icon_pngs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(icons ALL DEPENDS ${icon_pngs})

# The .deb: the libraries the program links are found by dpkg-shlibdeps; the default font it opens by name is not.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME deckguard)
set(CPACK_PACKAGE_VENDOR "Deckguard")
set(CPACK_PACKAGE_CONTACT "Deckguard developers <deckguard@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "card battle game for a phone held upright")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A fortress stands at the bottom of the field and waves of enemies walk down
toward it. Three heroes, the Inventor, the Wizard and the Samurai, bring card
decks that shuffle and fire twelve attacks; roguelike offers between waves,
a lobby with gold, card upgrades, arenas, a cups leaderboard and a tutorial.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# Packing installs only what bin/package built (the program and its icons), not the tests and benchmarks.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)

# The install test: a throwaway prefix, the installed program played headless from another folder.
add_test(NAME Install.PlaysFromItsPrefixWithAValidDesktopEntry
         COMMAND ${CMAKE_SOURCE_DIR}/tests/scripts/install-check ${CMAKE_BINARY_DIR})
