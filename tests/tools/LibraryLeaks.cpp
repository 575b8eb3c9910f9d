// Libraries that keep memory for the life of the process: Debian's libx265 3.5 keeps a parameter
// block of each encoder it opens after closing it, and the chart's PNG driver keeps its font
// lookup's caches. The leak checker lets those libraries pass, so it still catches ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libx265.so\nleak:libfontconfig.so\nleak:libltdl.so\n";
}
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
