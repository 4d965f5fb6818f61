// The leak checker's suppression file, compiled in: the test environment's
// variables beyond the first do not reach every test (see VPL_TEST_ENV).
// LSAN_OPTIONS set by hand still wins, since it is read after this.
extern "C" const char* __lsan_default_options() {
    return "suppressions=" VPL_LSAN_SUPPRESSIONS;
}

#ifdef VPL_TSAN_SUPPRESSIONS
// In the thread-checking build: the first race ends the test program, with
// both stacks of a lock-order inversion, and the system libraries' own
// benign races are suppressed. TSAN_OPTIONS set by hand is read after this.
extern "C" const char* __tsan_default_options() {
    return "halt_on_error=1 second_deadlock_stack=1 suppressions=" VPL_TSAN_SUPPRESSIONS;
}
#endif
