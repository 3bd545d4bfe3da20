// Marks a function to be compiled twice: for processors with AVX2, where
// GCC's and Clang's vector extension then works on 32 bytes at once, and
// for any x86-64; the loader picks one when the program starts. Without
// fused multiply-add: the same arithmetic, rounded the same, either way.
#ifndef ZEFO_MANAGER_ALSO_FOR_AVX2_H
#define ZEFO_MANAGER_ALSO_FOR_AVX2_H

// The loader's choice needs ELF's indirect functions: Linux only.
#if defined(__x86_64__) && defined(__linux__)
#define ZEFO_ALSO_FOR_AVX2 __attribute__((target_clones("avx2", "default")))
#else
#define ZEFO_ALSO_FOR_AVX2
#endif

#endif
