# The engine as one library, `velmopdf`: every engine folder (all but the
# conversion tool and its skinning layer) in one static archive and one
# shared object, installed with the public headers, a pkg-config file and a
# CMake package.
#
# Inside the tree, `velmopdf` is the target programs and tests link: it
# carries the engine's folders as their own archives, so a test that also
# links a folder's internals never sees two copies of it.

set(VPL_VERSION 11.14.1)
set(VPL_SOVERSION 11)

set(VPL_ENGINE_TARGETS
    vpl_platform_files vpl_platform_text vpl_platform_com vpl_platform_modules vpl_platform_gdi
    vpl_platform_gdiplus vpl_platform_metafile vpl_platform_fonts vpl_platform_crypto
    vpl_platform_xml vpl_platform_print vpl_platform_jpeg
    vpl_resources vpl_core vpl_document vpl_content vpl_fonts vpl_codecs vpl_render vpl_direct
    vpl_forms vpl_api)

# The libraries the engine links, by their pkg-config names. A program that
# links the static archive links these.
# cairo, pixman, fontconfig, FreeType, lcms2, OpenJPEG and libcrypto are not
# among them: the engine opens each when it first needs it.
set(VPL_ENGINE_PKG_REQUIRES zlib libjpeg)
set(VPL_ENGINE_LIBS_PRIVATE "-lstdc++ -lm -ldl -lpthread")

add_library(velmopdf INTERFACE)
target_link_libraries(velmopdf INTERFACE vpl_api)

set(_objects)
foreach(_t IN LISTS VPL_ENGINE_TARGETS)
    list(APPEND _objects $<TARGET_OBJECTS:${_t}>)
endforeach()

add_library(velmopdf_static STATIC ${_objects})
set_target_properties(velmopdf_static PROPERTIES OUTPUT_NAME velmopdf)

# The shared object exports the public classes only: everything else is
# bound inside it, which keeps its dynamic symbol table (and the loader's
# work at start-up) small.
add_library(velmopdf_shared SHARED ${_objects})
set_target_properties(velmopdf_shared PROPERTIES
    OUTPUT_NAME velmopdf VERSION ${VPL_VERSION} SOVERSION ${VPL_SOVERSION}
    LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/velmopdf.map)
target_link_options(velmopdf_shared PRIVATE
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/velmopdf.map -Wl,--no-undefined
    ${VPL_SANITIZER_LINK_OPTIONS})
# The objects are already all there; the folders' archives bring the
# libraries they link and nothing of their own.
target_link_libraries(velmopdf_shared PRIVATE vpl_api)

# Flags of the build that a program linking the library needs as well: a
# library built with the sanitizers needs their run-time libraries, the
# shared one where the build links that (clang).
set(_user_link_flags "")
if(VPL_SANITIZE)
    set(_user_link_flags -fsanitize=address,undefined,float-cast-overflow
                         ${VPL_SANITIZER_LINK_OPTIONS})
elseif(VPL_TSAN)
    set(_user_link_flags -fsanitize=thread ${VPL_SANITIZER_LINK_OPTIONS})
endif()

include(GNUInstallDirs)
find_package(PkgConfig REQUIRED)
execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --libs ${VPL_ENGINE_PKG_REQUIRES}
                OUTPUT_VARIABLE _dep_libs OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(_dep_libs UNIX_COMMAND "${_dep_libs} ${VPL_ENGINE_LIBS_PRIVATE}")
# A program linking the shared object needs nothing but it, so the
# libraries below are no requirement of the pkg-config file (a requirement,
# even a private one, must be installed with its -dev package for any
# query, and adds its include folders to --cflags): a static link reads them
# from Libs.private (--static), as they were found here.
set(VPL_PC_LIBS_PRIVATE "${_dep_libs}")
list(JOIN VPL_PC_LIBS_PRIVATE " " VPL_PC_LIBS_PRIVATE)
list(JOIN _user_link_flags " " VPL_PC_USER_LINK_FLAGS)
set(VPL_CMAKE_STATIC_DEPS "${_dep_libs}")
set(VPL_CMAKE_LINK_OPTIONS "${_user_link_flags}")

configure_file(${PROJECT_SOURCE_DIR}/cmake/velmopdf.pc.in ${CMAKE_CURRENT_BINARY_DIR}/velmopdf.pc
               @ONLY)
include(CMakePackageConfigHelpers)
configure_file(${PROJECT_SOURCE_DIR}/cmake/VelmoPDFConfig.cmake.in
               ${CMAKE_CURRENT_BINARY_DIR}/VelmoPDFConfig.cmake @ONLY)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/VelmoPDFConfigVersion.cmake
                                 VERSION ${VPL_VERSION} COMPATIBILITY SameMajorVersion)

# Components: "shared" (the shared object), "static" (the archive) and
# "development" (headers, pkg-config file, CMake package); a plain install
# puts all three (the conversion tool is a component of its own, "tool",
# which a plain install leaves out).
install(TARGETS velmopdf_shared
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT shared
                NAMELINK_COMPONENT development)
install(TARGETS velmopdf_static ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT static)
install(FILES ${PROJECT_SOURCE_DIR}/include/velmopdf/VelmoPDF.h
              ${PROJECT_SOURCE_DIR}/include/velmopdf/Stream.h
              ${PROJECT_SOURCE_DIR}/include/velmopdf/Errors.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/velmopdf COMPONENT development)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/velmopdf.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/VelmoPDFConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/VelmoPDFConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/VelmoPDF COMPONENT development)
