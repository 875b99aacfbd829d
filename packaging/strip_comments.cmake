# Run by CPack on the staged files just before it packs them: removes the
# compilers' .comment section from the programs, as Debian's own strip step
# does (CPACK_STRIP_FILES strips symbols only). Every ELF file in the
# program folder is a program.
file(GLOB_RECURSE sz_staged LIST_DIRECTORIES false
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/lib/skinwright-zorb/*")
foreach(file ${sz_staged})
  file(READ ${file} magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND ${CPACK_SZ_STRIP} --remove-section=.comment ${file}
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "Couldn't strip '${file}': ${CPACK_SZ_STRIP} exited with ${result}")
    endif()
  endif()
endforeach()
