vpl_fuzz_add(linearize WORK targets/linearize.cpp LIBS vpl_direct)
