vpl_fuzz_add(skin_ini WORK targets/skin_ini.cpp LIBS vpl_skin)
