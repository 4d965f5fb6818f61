vpl_fuzz_add(merge_copy WORK targets/merge_copy.cpp LIBS vpl_api)
