# SPDX-License-Identifier: MIT
# Installing. `cmake --install build --prefix P` lays out:
#   P/bin/deckguard                                     the program (CMAKE_INSTALL_BINDIR)
#   P/share/deckguard/data/                             its data, found from the program's own folder
#                                                       (DECKGUARD_INSTALL_DATADIR)
#   P/share/man/man6/deckguard.6                        the manual page
#   P/share/applications/deckguard.desktop              the desktop menu entry
#   P/share/metainfo/org.example.deckguard.metainfo.xml the AppStream metadata
#   P/share/icons/hicolor/{scalable,NxN}/apps/deckguard.{svg,png}
# Debian's package (debian/, built by bin/package) installs the same with the program in /usr/games and the data
# in /usr/share/games/deckguard.
if(EMSCRIPTEN)
  return()
endif()

install(TARGETS deckguard RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${DECKGUARD_INSTALL_DATADIR}
        PATTERN README.md EXCLUDE)
install(FILES ${CMAKE_BINARY_DIR}/deckguard.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/dist/linux/deckguard.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/dist/linux/org.example.deckguard.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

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

# The install test: a throwaway prefix, the installed program played headless from another folder.
add_test(NAME Install.PlaysFromItsPrefixWithAValidDesktopEntry
         COMMAND ${CMAKE_SOURCE_DIR}/tests/scripts/install-check ${CMAKE_BINARY_DIR})
# What a distribution checks: the menu entry, the AppStream metadata, and a manual page that lists the options
# --help lists (both are written from app/Manual.cpp; an option parsed in app/ must be among them).
# bin/setup installs both validators (desktop-file-utils, appstream); a package build without them skips the two.
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
find_program(APPSTREAMCLI appstreamcli)
if(DESKTOP_FILE_VALIDATE)
  add_test(NAME Packaging.TheDesktopEntryIsValid
           COMMAND ${DESKTOP_FILE_VALIDATE} ${CMAKE_SOURCE_DIR}/dist/linux/deckguard.desktop)
endif()
if(APPSTREAMCLI)
  add_test(NAME Packaging.TheAppStreamMetadataIsValid
           COMMAND ${APPSTREAMCLI} validate --no-net ${CMAKE_SOURCE_DIR}/dist/linux/org.example.deckguard.metainfo.xml)
endif()
add_test(NAME Packaging.EveryPlaceNamesTheSameVersion
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/scripts/version-check ${CMAKE_SOURCE_DIR})
add_test(NAME Packaging.HelpAndTheManualPageListTheSameOptions
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/scripts/manual-check ${CMAKE_BINARY_DIR}/deckguard
                 ${CMAKE_BINARY_DIR}/deckguard.6 ${CMAKE_SOURCE_DIR})
