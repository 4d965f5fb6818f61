# The file names of the libraries the engine opens the first time it needs
# them (platform/modules/LibraryTable.h). Only their headers are used when
# building; each is opened at run time by the name written here, read from
# the library file CMake found (its SONAME, as the linker would have
# recorded it), so that the library opened is the one whose headers the
# engine is compiled against.
#
#   vpl_library_file_name(<Id> <Files> <Link name> <Fallback>)
#
# Id names the constant k<Id>Library of the generated header; Files is the
# library found (a path, or a list of paths such as pkg-config's
# <PREFIX>_LINK_LIBRARIES, of which lib<Link name>.so is taken); Fallback is
# the name used when the SONAME cannot be read (no objdump, no library, a
# linker script), the one the library has on Debian 12.
#
# vpl_write_library_names(<File>) then writes the header of every name given.

set_property(GLOBAL PROPERTY VPL_LIBRARY_FILE_NAMES "")

function(vpl_library_file_name id files link_name fallback)
    set(_file "")
    foreach(_candidate IN LISTS files)
        get_filename_component(_base "${_candidate}" NAME)
        if(_base MATCHES "^lib${link_name}\\.so")
            set(_file "${_candidate}")
            break()
        endif()
    endforeach()
    set(_name "")
    if(_file AND EXISTS "${_file}" AND CMAKE_OBJDUMP)
        execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${_file}"
                        OUTPUT_VARIABLE _headers ERROR_QUIET RESULT_VARIABLE _failed)
        if(NOT _failed AND _headers MATCHES "\n[ \t]*SONAME[ \t]+([^ \t\r\n]+)")
            set(_name "${CMAKE_MATCH_1}")
        endif()
        # A new library (a system update) configures the build again.
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_file}")
    endif()
    if(NOT _name)
        message(STATUS "Library ${link_name}: no SONAME read (${_file}); opened as ${fallback}")
        set(_name "${fallback}")
    endif()
    set_property(GLOBAL APPEND PROPERTY VPL_LIBRARY_FILE_NAMES "${id}=${_name}")
endfunction()

function(vpl_write_library_names out)
    get_property(_entries GLOBAL PROPERTY VPL_LIBRARY_FILE_NAMES)
    set(VPL_LIBRARY_LIST "")
    set(VPL_LIBRARY_CONSTANTS "")
    foreach(_entry IN LISTS _entries)
        string(REGEX MATCH "^([^=]+)=(.*)$" _ "${_entry}")
        string(APPEND VPL_LIBRARY_LIST "    X(${CMAKE_MATCH_1}, \"${CMAKE_MATCH_2}\") \\\n")
        string(APPEND VPL_LIBRARY_CONSTANTS
               "inline constexpr char16_t k${CMAKE_MATCH_1}Library[] = u\"${CMAKE_MATCH_2}\";\n")
    endforeach()
    configure_file(${PROJECT_SOURCE_DIR}/cmake/LibraryNames.h.in ${out} @ONLY)
endfunction()
