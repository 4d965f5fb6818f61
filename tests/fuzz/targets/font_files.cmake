vpl_fuzz_add(font_files WORK FuzzFontFiles.cpp LIBS vpl_fonts)
