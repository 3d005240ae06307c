// The sanitizers' settings for the test programs of a sanitizer build, built
// into them so that a test started by hand (ctest in build-asan or
// build-tsan) runs as under scripts/test. Settings in the environment
// (ASAN_OPTIONS and the like) are read after these and win.

#ifndef QUORVEL_SANITIZER_FOLDER
#error "QUORVEL_SANITIZER_FOLDER names the folder of the suppression files"
#endif

extern "C" {

const char* __asan_default_options()
{
    return "detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1";
}

// The toolkit and the libraries below it keep caches for the life of the
// process; only those are suppressed, never a leak of Quorvel's own.
const char* __lsan_default_options()
{
    return "suppressions=" QUORVEL_SANITIZER_FOLDER "/lsan.supp:print_suppressions=0";
}

const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

const char* __tsan_default_options()
{
    return "halt_on_error=1:second_deadlock_stack=1:suppressions=" QUORVEL_SANITIZER_FOLDER "/tsan.supp";
}

}  // extern "C"
