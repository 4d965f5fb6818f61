// The precompiled headers every test executable reuses are built with this
// file. It is a program of its own so that the headers are compiled with
// the executables' code model.
int main() { return 0; }
