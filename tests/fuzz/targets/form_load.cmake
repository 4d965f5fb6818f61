vpl_fuzz_add(form_load WORK targets/form_load.cpp LIBS vpl_api)
