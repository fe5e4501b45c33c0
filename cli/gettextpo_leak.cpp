// LeakSanitizer's hook for suppressions built into a program, for the sanitized builds alone:
// libgettextpo 0.21 does not free all it allocates for a catalogue it reads or writes, and that
// leak is its own, not the tool's. The library is linked from its static archive, so the
// suppression names its allocators (libgettextpo_xmalloc and the like), not a shared object.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the sanitizer's name
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libgettextpo_\n";
}
