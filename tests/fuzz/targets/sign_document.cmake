vpl_fuzz_add(sign_document WORK targets/sign_document.cpp LIBS vpl_direct)
