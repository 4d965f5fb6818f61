vpl_fuzz_add(text_layout WORK FuzzTextLayout.cpp LIBS vpl_content)
