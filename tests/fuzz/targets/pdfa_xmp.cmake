vpl_fuzz_add(pdfa_xmp WORK targets/pdfa_xmp.cpp LIBS vpl_direct)
