vpl_fuzz_add(html_markup WORK FuzzHTMLMarkup.cpp LIBS vpl_content)
