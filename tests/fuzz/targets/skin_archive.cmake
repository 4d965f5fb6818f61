vpl_fuzz_add(skin_archive WORK targets/skin_archive.cpp LIBS vpl_skin)
