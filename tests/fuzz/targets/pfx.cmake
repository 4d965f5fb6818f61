vpl_fuzz_add(pfx WORK targets/pfx.cpp LIBS vpl_platform_crypto OpenSSL::Crypto)
