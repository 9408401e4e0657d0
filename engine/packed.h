#pragma once
// Loops over arrays four doubles at a time, in the compiler's vector types: one body made
// twice, for AVX (one instruction for the four) where the processor has it and for the base
// instruction set (two SSE2 instructions) elsewhere, chosen when the program starts. The
// same operations in the same order either way, so the values are the same to the bit.
//
// The helpers take vectors by reference and are always inlined: a vector of 32 bytes passed
// by value would have one calling convention with AVX and another without.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qorsim::packed {

using D4 = double __attribute__((vector_size(32)));
using M4 = int64_t __attribute__((vector_size(32)));  // lanes of all ones where a test holds
using F4 = float __attribute__((vector_size(16)));
using I4 = int32_t __attribute__((vector_size(16)));

#define QORSIM_PACKED_INLINE [[gnu::always_inline]] inline

QORSIM_PACKED_INLINE void Get(D4& x, const double* p) {
    std::memcpy(&x, p, sizeof x);
}
QORSIM_PACKED_INLINE void Get(F4& x, const float* p) {
    std::memcpy(&x, p, sizeof x);
}
// The four floats at p, widened to doubles (exactly).
QORSIM_PACKED_INLINE void Get(D4& x, const float* p) {
    F4 f;
    std::memcpy(&f, p, sizeof f);
    x = __builtin_convertvector(f, D4);
}
QORSIM_PACKED_INLINE void Put(float* p, const F4& x) {
    std::memcpy(p, &x, sizeof x);
}
// The four values narrowed to floats at p.
QORSIM_PACKED_INLINE void Put(float* p, const D4& x) {
    const F4 f = __builtin_convertvector(x, F4);
    std::memcpy(p, &f, sizeof f);
}
// x where the test holds, else y (bit by bit: -0 and NaN stay what they are).
QORSIM_PACKED_INLINE void Pick(D4& out, const M4& test, const D4& x, const D4& y) {
    out = (D4)((test & (M4)x) | (~test & (M4)y));
}
// |x| (the sign bit cleared, as std::fabs).
QORSIM_PACKED_INLINE void Magnitude(D4& out, const D4& x) {
    out = (D4)((M4)x & (M4{} + INT64_MAX));
}

// out[i] = 0, for QORSIM_PACKED (packed stores: a loop, not a call to memset).
QORSIM_PACKED_INLINE void ZeroDoublesBody(double* out, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = 0.0;
}

// Whether the loops take their AVX form: where the processor runs AVX. A test may turn it
// off, to see the base form give the same values.
#if defined(__x86_64__) && defined(__GNUC__)
inline bool avx = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}();
// Whether the loops that gather values by index take AVX2's gathers (the sparse factor's
// permuted copies): where the processor runs AVX2.
inline bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
// Defines `void name params` that runs `body args` (a function inlined always) as made for
// AVX or for the base set.
#define QORSIM_PACKED(name, body, params, args)            \
    __attribute__((target("avx"))) void name##Avx params { \
        body args;                                         \
    }                                                      \
    void name##Base params {                               \
        body args;                                         \
    }                                                      \
    void name params {                                     \
        if (::qorsim::packed::avx)                         \
            name##Avx args;                                \
        else                                               \
            name##Base args;                               \
    }
#else
inline bool avx = false;
inline bool avx2 = false;
#define QORSIM_PACKED(name, body, params, args) \
    void name params {                          \
        body args;                              \
    }
#endif

}  // namespace qorsim::packed
