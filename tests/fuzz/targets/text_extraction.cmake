vpl_fuzz_add(text_extraction WORK targets/text_extraction.cpp LIBS vpl_api)
