# The imaging code and the helpers it calls are compiled in by themselves:
# linking the whole program library would build the window toolkit into
# the fuzz tree for nothing. The imaging code reads PNG files through libpng.
pkg_check_modules(VPL_FUZZ_PNG REQUIRED IMPORTED_TARGET libpng)
vpl_fuzz_add(app_imaging
    WORK FuzzAppImaging.cpp ${PROJECT_SOURCE_DIR}/app/imaging/Imaging.cpp
         ${PROJECT_SOURCE_DIR}/app/Utilities.cpp
    LIBS vpl_codecs vpl_core vpl_platform_gdi vpl_platform_files PkgConfig::VPL_FUZZ_PNG)
