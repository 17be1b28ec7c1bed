// Linked into every program of the ThreadSanitizer build, never into another: the options it runs
// with unless TSAN_OPTIONS says otherwise, so that a test run by hand reports as scripts/test does.
//
// Qt is not instrumented. What ThreadSanitizer sees of it are the C library calls it makes (malloc,
// memcpy, free), between threads of its own (the image conversion pool, the X event reader) whose
// order it keeps with futexes that ThreadSanitizer cannot see: every test would fail on Qt's own
// work. ignore_noninstrumented_modules drops the memory accesses of such calls but keeps their
// synchronisation (a QThread started and waited for stays ordered); the viewer's and libjpeg's own
// accesses are instrumented and checked in full.
//
// The first report ends the program with exit code 66, so that its test fails.

// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the runtime looks for
extern "C" const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1 halt_on_error=1 exitcode=66 second_deadlock_stack=1";
}
