// Fontconfig keeps its configuration and font patterns for the life of the process (Pango's
// font map holds them), and libcups its per-thread destinations, server and language data;
// they are caches, not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libcups.so\n";
}
