vpl_fuzz_add(annotations WORK FuzzAnnotations.cpp LIBS vpl_api)
