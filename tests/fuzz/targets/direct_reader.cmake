vpl_fuzz_add(direct_reader WORK targets/direct_reader.cpp LIBS vpl_direct)
