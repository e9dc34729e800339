# lumo_mingw_runtime_dlls(<var> <dll>...): the MinGW runtime DLLs (libstdc++, libgcc_s,
# libwinpthread, ...) that the given Windows DLLs import, directly or through each other,
# as full paths in the cross compiler's own folders. System DLLs and DLLs found nowhere
# there (Qt's own, Windows') are left out.
function(lumo_mingw_runtime_dlls var)
  if(NOT CMAKE_OBJDUMP)
    message(FATAL_ERROR "lumo_mingw_runtime_dlls needs the cross objdump (CMAKE_OBJDUMP)")
  endif()
  set(found)
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending file)
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${file} OUTPUT_VARIABLE dump
                    RESULT_VARIABLE rc ERROR_QUIET)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${CMAKE_OBJDUMP} could not read ${file}")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
    foreach(line IN LISTS imports)
      string(REGEX REPLACE "^DLL Name: " "" name "${line}")
      string(STRIP "${name}" name)
      # The compiler prints the bare name back when it does not have the file.
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
                      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(IS_ABSOLUTE "${path}" AND EXISTS "${path}")
        get_filename_component(path "${path}" REALPATH)
        if(NOT path IN_LIST found)
          list(APPEND found ${path})
          list(APPEND pending ${path})
        endif()
      endif()
    endforeach()
  endwhile()
  set(${var} ${found} PARENT_SCOPE)
endfunction()
