vpl_fuzz_add(content_balancer WORK targets/content_balancer.cpp LIBS vpl_api)
