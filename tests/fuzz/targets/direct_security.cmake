vpl_fuzz_add(direct_security WORK targets/direct_security.cpp LIBS vpl_direct)
