// Linked into every program of the sanitizer build, so that the tests, the soak and anyone who
// starts a sanitizer-built program by hand run it under the same settings, with no environment
// to remember. Variables set in the environment still take precedence.
extern "C" {

// A report must end the program with a status no test mistakes for a clean exit, and must not
// be lost to a core dump.
const char* __asan_default_options() { return "detect_leaks=1:abort_on_error=0:exitcode=86"; }

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

const char* __lsan_default_options() {
    return "suppressions=" CORVANE_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

// The GL driver is unloaded while the process exits, before the leak check runs, and its
// allocations would then be reported from an unknown module that no suppression can name.
// Keeping every module loaded keeps their names in the reports.
int dlclose(void*) { return 0; }

}  // extern "C"
