vpl_fuzz_add(image_import WORK FuzzImageImport.cpp LIBS vpl_content vpl_codecs vpl_render)
