vpl_fuzz_add(xfa WORK targets/xfa.cpp LIBS vpl_api)
