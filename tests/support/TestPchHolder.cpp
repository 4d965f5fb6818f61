// The program that makes the test programs' shared precompiled header
// (tests/CMakeLists.txt, vpl_test_pch). It is compiled with the flags of
// the test programs' own code and does nothing when run.
int main() { return 0; }
