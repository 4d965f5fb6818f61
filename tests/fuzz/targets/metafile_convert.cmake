vpl_fuzz_add(metafile_convert WORK FuzzMetafileConvert.cpp
             LIBS vpl_content vpl_render vpl_fonts vpl_codecs vpl_platform_metafile)
