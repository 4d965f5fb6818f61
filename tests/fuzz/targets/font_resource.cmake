vpl_fuzz_add(font_resource WORK FuzzFontResource.cpp LIBS vpl_fonts)
