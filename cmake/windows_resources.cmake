# The Windows programs' resources: one icon (ICON 1, drawn at build time by
# packaging/make_icons.py from the same shapes as the Linux menu icons) and a
# version resource, both compiled by windres through CMake's RC language.
#
# sz_windows_resources(TARGET DESCRIPTION) gives TARGET its resource file,
# configured from cmake/program.rc.in: FileVersion and ProductVersion are the
# project's version as major.minor.patch.0 (the visual-styles manifest,
# os/manifest_win.cpp, reads its version back from here), CompanyName the
# makers' name of export/settings.h, LegalCopyright the holder and year of
# packaging/copyright. Nothing happens on other platforms.
# tests/win_resources checks the built programs.

if(WIN32)
  enable_language(RC)
  find_package(Python3 COMPONENTS Interpreter REQUIRED)

  set(sz_ico ${CMAKE_BINARY_DIR}/icons/skinwright-zorb.ico)
  add_custom_command(OUTPUT ${sz_ico}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/packaging/make_icons.py --ico ${sz_ico}
            16 24 32 48 256
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/make_icons.py
    COMMENT "Drawing the programs' icon")
  add_custom_target(sz_windows_icon DEPENDS ${sz_ico})

  # The one truth of each value, read where it is kept.
  file(STRINGS ${PROJECT_SOURCE_DIR}/export/settings.h sz_makers_line
       REGEX "kMakersName = \"[^\"]+\"")
  string(REGEX REPLACE ".*kMakersName = \"([^\"]+)\".*" "\\1" SZ_RC_COMPANY "${sz_makers_line}")
  file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/copyright sz_copyright_line
       REGEX "^Copyright: " LIMIT_COUNT 1)
  string(REGEX REPLACE "^Copyright: " "Copyright " SZ_RC_COPYRIGHT "${sz_copyright_line}")
  if(NOT SZ_RC_COMPANY OR NOT SZ_RC_COPYRIGHT MATCHES "^Copyright [0-9]+ ")
    message(FATAL_ERROR "No makers' name in export/settings.h or no holder in packaging/copyright")
  endif()
  # major.minor.patch.0: the project names no patch yet, so it is 0.
  set(sz_patch 0)
  if(NOT "${CMAKE_PROJECT_VERSION_PATCH}" STREQUAL "")
    set(sz_patch ${CMAKE_PROJECT_VERSION_PATCH})
  endif()
  set(sz_rc_numbers ${CMAKE_PROJECT_VERSION_MAJOR} ${CMAKE_PROJECT_VERSION_MINOR} ${sz_patch} 0)
  list(JOIN sz_rc_numbers "," SZ_RC_VERSION_COMMAS)
  list(JOIN sz_rc_numbers "." SZ_RC_VERSION)
  set(SZ_RC_ICON ${sz_ico})
endif()

function(sz_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  set(SZ_RC_DESCRIPTION "${description}")
  set(SZ_RC_INTERNAL_NAME ${target})
  set(SZ_RC_FILE_NAME ${target}${CMAKE_EXECUTABLE_SUFFIX})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/program.rc.in ${rc} @ONLY)
  # windres reads the icon file, which CMake's scan does not see.
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${SZ_RC_ICON})
  target_sources(${target} PRIVATE ${rc})
  add_dependencies(${target} sz_windows_icon)
endfunction()
