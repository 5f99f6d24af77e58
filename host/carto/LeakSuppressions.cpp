// Fontconfig keeps its configuration and font caches for the life of the process and frees
// them only in FcFini, which nobody may call while Pango's font map lives; leak checking
// would report those caches on every run that measured a text.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
