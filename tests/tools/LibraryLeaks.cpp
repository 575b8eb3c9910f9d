// Debian's libx265 3.5 keeps a parameter block of each encoder it opens after closing it; the leak
// checker is told to let that one library pass, so it still catches ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libx265.so\n";
}
