/* Linked into every program of the sanitizer tree. Libraries allocate blocks in their load-time
 * constructors and keep them for the life of the process, some of them without a pointer the
 * leak sanitizer can see (GLib's first quark table, dropped once the table grows). Those blocks
 * are not the program's leaks: leak checking is held from before the first library constructor
 * runs (the program's .preinit_array) until the program's own first constructor, so they are never
 * reported while every block the program's own code loses still is, with the sanitizer's cheap
 * frame-pointer stacks. */
#include <sanitizer/lsan_interface.h>

static void oz_hold_leak_checks(void) { __lsan_disable(); }

__attribute__((used,
               section(".preinit_array"))) static void (*const oz_hold_leak_checks_entry)(void) = oz_hold_leak_checks;

__attribute__((constructor(101))) static void oz_resume_leak_checks(void) { __lsan_enable(); }
