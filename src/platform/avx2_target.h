// The AVX2 kernels' files are built for every x86-64 processor with the compilers' target
// attributes, not with -mavx2, so that the rest of the program runs on any x86-64 processor; they
// run only where the machine's vector units say so (machine.h).
#ifndef LOOPMIX_PLATFORM_AVX2_TARGET_H_
#define LOOPMIX_PLATFORM_AVX2_TARGET_H_

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define LOOPMIX_AVX2_BUILT 1
// A function of AVX2 code, and one inlined into such functions.
#define LOOPMIX_AVX2 __attribute__((target("avx2")))
#define LOOPMIX_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline
#else
#define LOOPMIX_AVX2_BUILT 0
#endif

#endif  // LOOPMIX_PLATFORM_AVX2_TARGET_H_
