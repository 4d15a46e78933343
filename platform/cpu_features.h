// What the processor running the program supports, asked at run time.
#pragma once

namespace quadrix {

// True when the CPU has AVX-512 F, BW, VL, VBMI and VBMI2 and the operating
// system saves the opmask and ZMM registers (CPUID and XGETBV).
bool cpu_runs_avx512();

// True when the CPU and the operating system let the program use AVX2.
bool cpu_runs_avx2();

// True when the CPU has SSSE3 (byte shuffles among them).
bool cpu_runs_ssse3();

// True when the CPU counts the bits of a word in one instruction (POPCNT).
bool cpu_runs_popcnt();

}  // namespace quadrix
