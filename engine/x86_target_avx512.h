// Opens the region of a kernel's file that is compiled for AVX-512 F, BW,
// VL, VBMI and VBMI2 (with POPCNT, which every such processor has);
// engine/x86_target_end.h closes it. Everything else of the program, the
// kernel's runs_here included, runs on any x86 CPU. Include the region's
// headers before opening it: a standard header inside would be compiled
// for AVX-512 too. Not guarded, as each kernel's file opens its region once.
#if defined(__clang__)
#pragma clang attribute push(                                                           \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,popcnt"))), \
    apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,popcnt")
#endif
