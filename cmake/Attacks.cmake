# SPDX-License-Identifier: MIT
# The game's attack types: every Scripts/attacks/<Name>Attack.cpp defines RegisterNameAttack, and the build writes
# the one list that calls them all (a static library would drop an attack file that nothing refers to; this list
# refers to each). A new attack file is picked up at the next build.
function(deckguard_attack_list target)
  file(GLOB attack_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Scripts/attacks/*Attack.cpp)
  list(SORT attack_files)
  set(declarations "")
  set(calls "")
  foreach(file ${attack_files})
    get_filename_component(stem ${file} NAME_WE)
    string(APPEND declarations "void Register${stem}(AttackKinds& attacks);\n")
    string(APPEND calls "    Register${stem}(attacks);\n")
  endforeach()
  set(out ${CMAKE_BINARY_DIR}/generated/AttackList.cpp)
  set(text "// Written by the build (cmake/Attacks.cmake) from Scripts/attacks/*Attack.cpp: do not edit.\n")
  string(APPEND text "#include \"Scripts/attacks/AttackKinds.h\"\n\nnamespace game {\n\n${declarations}\n")
  string(APPEND text "void RegisterEveryAttack(AttackKinds& attacks) {\n${calls}}\n\n}  // namespace game\n")
  # Written only when it changes, so a build with no new attack compiles nothing again.
  file(CONFIGURE OUTPUT ${out} CONTENT "${text}" @ONLY)
  target_sources(${target} PRIVATE ${out})
endfunction()
