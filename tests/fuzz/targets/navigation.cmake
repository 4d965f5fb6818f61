vpl_fuzz_add(navigation WORK FuzzNavigation.cpp LIBS vpl_api)
