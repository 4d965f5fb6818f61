vpl_fuzz_add(tiff_join WORK FuzzTIFFJoin.cpp LIBS vpl_codecs)
