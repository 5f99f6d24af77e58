// What the leak checker is not to report, in every test program and in the programs the tests
// run under it. Fontconfig keeps its configuration and font caches for the life of the
// process and frees them only in FcFini, which nobody may call while Pango's font map lives:
// caches, not leaks, seen on every run that measured or drew a text. libcups keeps its
// per-thread destinations, server and language data the same way.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libcups.so\n";
}
