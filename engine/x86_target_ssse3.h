// Opens the region of a kernel's file that is compiled for SSSE3;
// engine/x86_target_end.h closes it. Everything else of the program, the
// kernel's runs_here included, runs on any x86 CPU. Include the region's
// headers before opening it: a standard header inside would be compiled
// for SSSE3 too. Not guarded, as each kernel's file opens its region once.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("ssse3"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("ssse3")
#endif
