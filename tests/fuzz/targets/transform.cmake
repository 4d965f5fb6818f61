vpl_fuzz_add(transform WORK targets/transform.cpp LIBS vpl_direct)
