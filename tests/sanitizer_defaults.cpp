// Built into every test program of the sanitizer configuration: leaks that
// system libraries keep until the process ends are not ours to report.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libQt6\nleak:libdbus\nleak:libglib\nleak:libX11\nleak:libxcb\nleak:libEGL\nleak:libGLX\nleak:libgobject\n";
}
