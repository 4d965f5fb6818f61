vpl_fuzz_add(skin_load WORK targets/skin_load.cpp LIBS vpl_skin)
