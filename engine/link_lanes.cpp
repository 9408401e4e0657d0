// The solver's passes over the links in the processor's lanes: the short-way links' laws a
// run of one form at a time, the flows four links a step, each junction's sums four junctions
// a step.
#include "engine/link_lanes.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/hydraulics.h"
#include "engine/link_laws.h"
#include "engine/packed.h"

namespace qorsim::lanes {

namespace {

using link_laws::kDarcyPipe;
using link_laws::kPipe;
using link_laws::kPlainPipe;
using link_laws::kThrottle;
using packed::D4;

// A link's record in doubles, the unit of the gathers' indexes.
constexpr int kStride = int(sizeof(LinkRt) / sizeof(double));
static_assert(sizeof(LinkRt) % sizeof(double) == 0);

// TakeFlows' counts in two lanes (LinkFlows).
struct FlowCounts {
    __m128d sign, rel, dq, sum_dq, sum_q, excess;
    explicit FlowCounts(double r)
        : sign(_mm_set1_pd(-0.0)),
          rel(_mm_set1_pd(r)),
          dq(_mm_setzero_pd()),
          sum_dq(dq),
          sum_q(dq),
          excess(dq) {}
    // A change d of a flow qn: the maxima as std::max(so far, d) takes them.
    [[gnu::always_inline]] void Count(__m128d qn, __m128d qo) {
        const __m128d d = _mm_andnot_pd(sign, _mm_sub_pd(qn, qo)), a = _mm_andnot_pd(sign, qn);
        dq = _mm_max_pd(d, dq);
        sum_dq = _mm_add_pd(sum_dq, d);
        sum_q = _mm_add_pd(sum_q, a);
        excess = _mm_max_pd(_mm_sub_pd(d, _mm_mul_pd(rel, a)), excess);
    }
    FlowChanges Result() const {
        double d[2], sd[2], sq[2], e[2];
        _mm_storeu_pd(d, dq), _mm_storeu_pd(sd, sum_dq), _mm_storeu_pd(sq, sum_q), _mm_storeu_pd(e, excess);
        return {std::max(d[0], d[1]), sd[0] + sd[1], sq[0] + sq[1], std::max(e[0], e[1])};
    }
};

// What LinkFlows takes for each link.
struct FlowPass {
    LinkRt* links;
    size_t nl;
    const double* head;
    double* before;
    const double* forced_q;
};

// Any link, with its flow before and after in *qo and *qn where its change counts, 0 for both
// where it does not (a shut link, or one whose flow a pressure valve holds).
[[gnu::always_inline]] inline void OtherFlow(const FlowPass& f, size_t k, double* qn, double* qo) {
    LinkRt& l = f.links[k];
    f.before[k] = l.q;
    *qn = *qo = 0;
    if (l.special == 1 || l.special == 2) return;
    const double q =
        l.special == 3 ? (l.forced ? f.forced_q[k] : l.setting) : l.c + l.p * (f.head[l.from] - f.head[l.to]);
    if (!l.shut) *qn = q, *qo = l.q;
    l.q = q;
}

// Links k and k + 1: a pair of open links with laws of their own in one pass of the same
// steps (nearly every pair), others one by one.
[[gnu::always_inline]] inline void PairFlows(const FlowPass& f, size_t k, FlowCounts& counts) {
    LinkRt& a = f.links[k];
    LinkRt& b = f.links[k + 1];
    if ((a.special | uint8_t(a.shut) | b.special | uint8_t(b.shut)) == 0) {
        const double* head = f.head;
        const __m128d qo = _mm_set_pd(b.q, a.q);
        _mm_storeu_pd(f.before + k, qo);
        const __m128d dh =
            _mm_sub_pd(_mm_set_pd(head[b.from], head[a.from]), _mm_set_pd(head[b.to], head[a.to]));
        const __m128d qn = _mm_add_pd(_mm_set_pd(b.c, a.c), _mm_mul_pd(_mm_set_pd(b.p, a.p), dh));
        _mm_storel_pd(&a.q, qn);
        _mm_storeh_pd(&b.q, qn);
        counts.Count(qn, qo);
    } else {
        double na, oa, nb, ob;
        OtherFlow(f, k, &na, &oa);
        OtherFlow(f, k + 1, &nb, &ob);
        counts.Count(_mm_set_pd(nb, na), _mm_set_pd(ob, oa));
    }
}

// From link k on, pair by pair.
FlowChanges PairsFrom(const FlowPass& f, size_t k, FlowCounts& counts) {
    for (; k + 1 < f.nl; k += 2) PairFlows(f, k, counts);
    if (k < f.nl) {
        double n0, o0;
        OtherFlow(f, k, &n0, &o0);
        counts.Count(_mm_set_pd(0, n0), _mm_set_pd(0, o0));
    }
    return counts.Result();
}

// One junction's sums, its links one by one (a junction four at a time cannot take).
void SumOne(const HydraulicModel& m, int n, bool matrix, double* diag, double* rhs) {
    const LinkRt* links = m.links.data();
    const double* head = m.head.data();
    const int nj = m.nj;
    double d = diag[n], r = rhs[n];
    int before = -1;
    for (int at = m.inc_start[size_t(n)]; at < m.inc_start[size_t(n) + 1]; ++at) {
        const int k = m.inc_link[size_t(at)];
        const LinkRt& l = links[k];
        // A link from the junction to itself stands twice, leaving first.
        const bool leaves = l.from == n && (l.to != n || k != before);
        before = k;
        d += l.p;
        if (leaves) {
            r -= l.c;
            if (l.to >= nj) r += l.p * head[l.to];
        } else {
            r += l.c;
            if (l.from >= nj) r += l.p * head[l.from];
        }
    }
    if (matrix) diag[n] = d;
    rhs[n] = r;
}
// The end of the run of links of form `form` from k on (the first link of another, or nl):
// sixteen forms a step, the loops over the run then test only their count.
inline size_t RunEnd(const char* forms, size_t k, size_t nl, char form) {
#if defined(__SSE2__)
    const __m128i same = _mm_set1_epi8(form);
    for (; k + 16 <= nl; k += 16) {
        const unsigned other = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(forms + k)), same))) ^
                               0xffffu;
        if (other) return k + size_t(std::countr_zero(other));
    }
#endif
    while (k < nl && forms[k] == form) ++k;
    return k;
}
// The runs of short-way links from k on, each of one form (`run` with the form as a type and
// the run's first link, returning the first link after it), until a link without a short way,
// the end, or *stop.
template <class Run>
size_t ByForm(const char* forms, size_t nl, size_t k, const bool* stop, Run run) {
    while (k < nl && !*stop) {
        switch (forms[k]) {
            case kPlainPipe:
                k = run(std::integral_constant<char, kPlainPipe>(), k);
                break;
            case kDarcyPipe:
                k = run(std::integral_constant<char, kDarcyPipe>(), k);
                break;
            case kPipe:
                k = run(std::integral_constant<char, kPipe>(), k);
                break;
            case kThrottle:
                k = run(std::integral_constant<char, kThrottle>(), k);
                break;
            default:
                return k;
        }
    }
    return k;
}
}  // namespace

// The lanes' code is built for AVX2 alone (no FMA: the sums must round as the plain loops do);
// the caller checks the processor first.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace {

// Four links side by side, k to k + 3: their fields gathered into lanes.
struct Four {
    const char* base;
    __m128i at;  // each link's place, in doubles from the first link
    Four(const LinkRt* links, size_t k)
        : base(reinterpret_cast<const char*>(links)),
          at(_mm_add_epi32(_mm_set1_epi32(int(k) * kStride),
                           _mm_setr_epi32(0, kStride, 2 * kStride, 3 * kStride))) {}
    // The double at `offset` in each record.
    D4 Get(size_t offset) const {
        // The masked form, every lane taken: the plain one starts from an undefined register.
        const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
        return (D4)_mm256_mask_i32gather_pd(_mm256_setzero_pd(),
                                            reinterpret_cast<const double*>(base + offset), at, all, 8);
    }
    // The head at each record's start node less that at its end node.
    [[gnu::always_inline]] __m256d HeadDrop(const double* head) const {
        const int* ints = reinterpret_cast<const int*>(base);
        const __m128i in_ints = _mm_slli_epi32(at, 1), all = _mm_set1_epi32(-1);
        constexpr size_t kFrom = offsetof(LinkRt, from) / sizeof(int),
                         kTo = offsetof(LinkRt, to) / sizeof(int);
        const __m128i from = _mm_mask_i32gather_epi32(_mm_setzero_si128(), ints + kFrom, in_ints, all, 4);
        const __m128i to = _mm_mask_i32gather_epi32(_mm_setzero_si128(), ints + kTo, in_ints, all, 4);
        const __m256d every = _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), none = _mm256_setzero_pd();
        return _mm256_sub_pd(_mm256_mask_i32gather_pd(none, head, from, every, 8),
                             _mm256_mask_i32gather_pd(none, head, to, every, 8));
    }
};

// The lanes' arithmetic, each operation as the scalar law takes it.
[[gnu::always_inline]] inline __m256d Set(double x) {
    return _mm256_set1_pd(x);
}
[[gnu::always_inline]] inline __m256d Mul(__m256d a, __m256d b) {
    return _mm256_mul_pd(a, b);
}
[[gnu::always_inline]] inline __m256d Plus(__m256d a, __m256d b) {
    return _mm256_add_pd(a, b);
}
[[gnu::always_inline]] inline __m256d Minus(__m256d a, __m256d b) {
    return _mm256_sub_pd(a, b);
}
// NaturalLog (elements.h) of x within the normal numbers, lane by lane.
[[gnu::always_inline]] inline __m256d NaturalLogFour(__m256d x) {
    constexpr double kLg1 = 6.666666666666735130e-01, kLg2 = 3.999999999940941908e-01,
                     kLg3 = 2.857142874366239149e-01, kLg4 = 2.222219843214978396e-01,
                     kLg5 = 1.818357216161805012e-01, kLg6 = 1.531383769920937332e-01,
                     kLg7 = 1.479819860511658591e-01;
    constexpr double kLn2Hi = 6.93147180369123816490e-01, kLn2Lo = 1.90821492927058770002e-10;
    constexpr int64_t kRootHalf = 0x3fe6a09e667f3bcdLL;
    const __m256i bits = _mm256_castpd_si256(x);
    // (bits - kRootHalf) >> 52 with its sign: the top twelve bits, sign-extended.
    const __m256i top = _mm256_srli_epi64(_mm256_sub_epi64(bits, _mm256_set1_epi64x(kRootHalf)), 52),
                  sign = _mm256_set1_epi64x(1 << 11);
    const __m256i k = _mm256_sub_epi64(_mm256_xor_si256(top, sign), sign);
    const __m256d m = _mm256_castsi256_pd(_mm256_sub_epi64(bits, _mm256_slli_epi64(k, 52)));
    // k in doubles, from the low halves of its lanes (it is small).
    const __m256i lows = _mm256_permutevar8x32_epi32(k, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
    const __m256d dk = _mm256_cvtepi32_pd(_mm256_castsi256_si128(lows));
    const __m256d f = Minus(m, Set(1.0)), s = _mm256_div_pd(f, Plus(Set(2.0), f)), z = Mul(s, s),
                  w = Mul(z, z);
    const __m256d t1 = Mul(w, Plus(Set(kLg2), Mul(w, Plus(Set(kLg4), Mul(w, Set(kLg6))))));
    const __m256d t2 =
        Mul(z, Plus(Set(kLg1), Mul(w, Plus(Set(kLg3), Mul(w, Plus(Set(kLg5), Mul(w, Set(kLg7))))))));
    const __m256d hfsq = Mul(Mul(Set(0.5), f), f);
    return Minus(Mul(dk, Set(kLn2Hi)),
                 Minus(Minus(hfsq, Plus(Mul(s, Plus(Plus(hfsq, t1), t2)), Mul(dk, Set(kLn2Lo)))), f));
}
// BinomialSeries (elements.h) lane by lane.
[[gnu::always_inline]] inline __m256d BinomialSeriesFour(const std::array<double, 10>& c, __m256d e) {
    const __m256d e2 = Mul(e, e), e4 = Mul(e2, e2), e8 = Mul(e4, e4);
    const __m256d a0 = Plus(Set(c[0]), Mul(Set(c[1]), e)), a1 = Plus(Set(c[2]), Mul(Set(c[3]), e)),
                  a2 = Plus(Set(c[4]), Mul(Set(c[5]), e)), a3 = Plus(Set(c[6]), Mul(Set(c[7]), e)),
                  a4 = Plus(Set(c[8]), Mul(Set(c[9]), e));
    return Plus(Plus(Plus(a0, Mul(a1, e2)), Mul(Plus(a2, Mul(a3, e2)), e4)), Mul(a4, e8));
}
// Four Darcy-Weisbach pipes by Swamee-Jain within a few times their remembered flows (the
// links whose records start `at`, in doubles from the first): their laws as
// PipeFriction::EvalNearDarcy makes them (elements.h), those beyond 5 % of the remembered flow
// by the wide power and remembered anew, and their coefficients as
// link_laws::PipeCoefficients makes them, each in its lane. A lane whose logarithm would take
// the library's is made one by one (its law remembered as that makes it).
void SwameeJainFour(LinkRt* links, const int* at) {
    Four four(links, 0);
    four.at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    constexpr size_t kF = offsetof(LinkRt, friction);
    const __m256d q = (__m256d)four.Get(offsetof(LinkRt, q)), aq = _mm256_andnot_pd(Set(-0.0), q);
    const __m256d e = Minus(Mul(aq, (__m256d)four.Get(offsetof(LinkRt, law_inv_aq))), Set(1.0));
    // WidePower's five roots, where the flow moved by more than 5 %.
    const __m256d wide = _mm256_cmp_pd(_mm256_andnot_pd(Set(-0.0), e), Set(0.05), _CMP_GT_OQ);
    const int wide_lanes = _mm256_movemask_pd(wide);
    __m256d series;
    if (wide_lanes == 0) {
        series = BinomialSeriesFour(kSj, e);
    } else {
        __m256d r = _mm256_add_pd(e, Set(1.0));
        for (int i = 0; i < 5; ++i) r = _mm256_sqrt_pd(r);
        __m256d power = BinomialSeriesFour(kSj, _mm256_blendv_pd(e, Minus(r, Set(1.0)), wide));
        series = power;
        for (int i = 0; i < 5; ++i) power = Mul(power, power);
        series = _mm256_blendv_pd(series, power, wide);
    }
    const __m256d b = Mul((__m256d)four.Get(offsetof(LinkRt, law_t)), series);
    // darcy::SwameeJainOf
    const __m256d s = Plus((__m256d)four.Get(kF + offsetof(PipeFriction, rough37)), b);
    const int normal =
        _mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(s, Set(0x1p-1022), _CMP_GE_OQ),
                                         _mm256_cmp_pd(s, Set(0x1.fffffffffffffp1023), _CMP_LE_OQ)));
    const __m256d iz = _mm256_div_pd(Set(1.0), NaturalLogFour(s));
    const __m256d f = Mul(Mul(Set(darcy::kSwamee), iz), iz);
    const __m256d ref = _mm256_div_pd(Mul(Mul(Mul(Set(1.8), f), iz), b), s);
    // darcy::Loss
    const __m256d t = Mul((__m256d)four.Get(kF + offsetof(PipeFriction, hw_r)), aq), tf = Mul(t, f);
    const __m256d h = Mul(tf, q);
    __m256d g = Mul(t, Plus(Mul(Set(2.0), f), ref));
    g = _mm256_blendv_pd(g, tf, _mm256_cmp_pd(g, _mm256_setzero_pd(), _CMP_LE_OQ));
    // The coefficients: g > min_slope ? g : min_slope, as the instruction takes its operands.
    g = _mm256_max_pd(g, (__m256d)four.Get(offsetof(LinkRt, min_slope)));
    const __m256d p = _mm256_div_pd(Set(1.0), g), c = Minus(q, Mul(p, h));
    // Each link's p and c side by side, as its record holds them.
    static_assert(offsetof(LinkRt, c) == offsetof(LinkRt, p) + sizeof(double));
    const __m256d low = _mm256_unpacklo_pd(p, c), high = _mm256_unpackhi_pd(p, c);
    const __m128d pc[4] = {_mm256_castpd256_pd128(low), _mm256_castpd256_pd128(high),
                           _mm256_extractf128_pd(low, 1), _mm256_extractf128_pd(high, 1)};
    // The wide lanes' remembered 1/|Q| and value, side by side as the record holds them.
    static_assert(offsetof(LinkRt, law_t) == offsetof(LinkRt, law_inv_aq) + sizeof(double));
    __m128d kept[4];
    if (wide_lanes) {
        const __m256d inv = _mm256_div_pd(Set(1.0), aq);
        const __m256d kept_low = _mm256_unpacklo_pd(inv, b), kept_high = _mm256_unpackhi_pd(inv, b);
        kept[0] = _mm256_castpd256_pd128(kept_low), kept[1] = _mm256_castpd256_pd128(kept_high);
        kept[2] = _mm256_extractf128_pd(kept_low, 1), kept[3] = _mm256_extractf128_pd(kept_high, 1);
    }
    LinkRt* four_links[4];
    for (int i = 0; i < 4; ++i)
        four_links[i] = reinterpret_cast<LinkRt*>(reinterpret_cast<double*>(links) + at[i]);
    if (normal == 0xf) {
        for (int i = 0; i < 4; ++i) _mm_storeu_pd(&four_links[i]->p, pc[i]);
        for (int wide = wide_lanes; wide != 0; wide &= wide - 1) {
            const int i = std::countr_zero(unsigned(wide));
            _mm_storeu_pd(&four_links[i]->law_inv_aq, kept[i]);
        }
        return;
    }
    for (int i = 0; i < 4; ++i) {
        LinkRt& l = *four_links[i];
        if (normal >> i & 1) {
            _mm_storeu_pd(&l.p, pc[i]);
            if (wide_lanes >> i & 1) _mm_storeu_pd(&l.law_inv_aq, kept[i]);
        } else {
            link_laws::PipeCoefficients<kDarcyPipe>(l);
        }
    }
}

// Four consecutive links' laws side by side (the links k to k + 3, all of form kForm): head
// loss h and slope g at their flows q, each lane to the bit as the scalar law makes it: a
// Hazen-Williams pipe's as PipeFriction::EvalNearHazenWilliams within 10 % of the remembered
// flow, a throttle valve's as link_laws::ThrottleLaw once its coefficient is made. `near` has a
// bit for each lane so made; the others are the scalar law's (which remembers anew), taken by
// the caller in the links' order.
struct NearLaws {
    __m256d q, aq, h, g;
    int near = 0;
};
template <char kForm>
[[gnu::always_inline]] inline NearLaws NearLawFour(const LinkRt* links, size_t k) {
    const Four four(links, k);
    NearLaws r;
    const __m256d sign = Set(-0.0), zero = _mm256_setzero_pd();
    r.q = (__m256d)four.Get(offsetof(LinkRt, q));
    r.aq = _mm256_andnot_pd(sign, r.q);
    r.h = r.g = zero;
    const __m256d inv = (__m256d)four.Get(offsetof(LinkRt, law_inv_aq));
    if constexpr (kForm == kThrottle) {
        r.near = _mm256_movemask_pd(_mm256_cmp_pd(inv, inv, _CMP_ORD_Q));
        if (r.near == 0) return r;
        const __m256d m = (__m256d)four.Get(offsetof(LinkRt, law_t)), small = Set(link_laws::kSmallR);
        r.h = Plus(Mul(Mul(m, r.q), r.aq), Mul(small, r.q));
        r.g = Plus(Mul(Mul(Set(2.0), m), r.aq), small);
        return r;
    }
    const __m256d e = Minus(Mul(r.aq, inv), Set(1.0));
    const __m256d near = _mm256_and_pd(_mm256_cmp_pd(inv, zero, _CMP_GT_OQ),
                                       _mm256_cmp_pd(_mm256_andnot_pd(sign, e), Set(0.1), _CMP_LE_OQ));
    r.near = _mm256_movemask_pd(near);
    if (r.near == 0) return r;
    const __m256d t = Mul((__m256d)four.Get(offsetof(LinkRt, law_t)), BinomialSeriesFour(kHw, e));
    r.h = Mul(_mm256_or_pd(_mm256_andnot_pd(sign, t), _mm256_and_pd(sign, r.q)), r.aq);
    r.g = Mul(Set(1.852), t);
    return r;
}
// The scalar coefficients of a link of such a form.
template <char kForm>
[[gnu::always_inline]] inline void ScalarCoefficients(LinkRt& l) {
    if constexpr (kForm == kThrottle)
        link_laws::ThrottleCoefficients(l);
    else
        link_laws::PipeCoefficients<kForm>(l);
}

// FormRun's Hazen-Williams pipes or throttle valves with the matrix made anew, four a step
// where their laws lie near (NearLawFour): each one's coefficients as the scalar law makes them,
// and its conductance into its slot, in the links' order. Returns the first link left.
template <char kForm>
size_t NearCoefficientRun(const LinkPass& a, size_t k) {
    LinkRt* links = a.links;
    double* off = a.off;
    const size_t end = RunEnd(a.forms, k, a.nl, kForm);
    for (; k + 4 <= end; k += 4) {
        const NearLaws laws = NearLawFour<kForm>(links, k);
        alignas(32) double ps[4], cs[4];
        if (laws.near != 0) {
            const Four four(links, k);
            const __m256d g = _mm256_max_pd(laws.g, (__m256d)four.Get(offsetof(LinkRt, min_slope)));
            const __m256d p = _mm256_div_pd(Set(1.0), g);
            _mm256_store_pd(ps, p);
            _mm256_store_pd(cs, Minus(laws.q, Mul(p, laws.h)));
        }
        for (size_t i = 0; i < 4; ++i) {
            LinkRt& l = links[k + i];
            if (laws.near >> i & 1)
                l.p = ps[i], l.c = cs[i];
            else
                ScalarCoefficients<kForm>(l);
            if (l.slot >= 0) off[l.slot] -= l.p;
        }
    }
    for (; k < end; ++k) {
        LinkRt& l = links[k];
        ScalarCoefficients<kForm>(l);
        if (l.slot >= 0) off[l.slot] -= l.p;
    }
    return k;
}

// FormRun's Darcy-Weisbach pipes with the matrix made anew, from link k on: each one's
// coefficients from its law, those within a few times their remembered Swamee-Jain flows four
// at a time in the lanes (their laws change nothing of the links but their own coefficients and
// remembered values, so that the order they are made in does not matter), the others one by one; and each
// one's conductance into its slot, as it is made, or in the links' order after the run where the order tells
// (LinkPass::ordered_slots). Returns the first link left.
template <bool kOrdered>
size_t DarcyCoefficientRun(const LinkPass& a, size_t k) {
    LinkRt* links = a.links;
    const char* forms = a.forms;
    double* off = a.off;
    const size_t first = k, end = RunEnd(forms, k, a.nl, kDarcyPipe);
    alignas(16) int near[4];
    int waiting = 0;
    auto into_slot = [&](const LinkRt& l) {
        if (!kOrdered && l.slot >= 0) off[l.slot] -= l.p;
    };
    for (; k < end; ++k) {
        LinkRt& l = links[k];
        const PipeFriction& fr = l.friction;
        const double q = l.q, aq = std::fabs(q), re = fr.re_per_q * aq;
        if (re < 2000.0) {
            // Laminar, most pipes of a large network at most times: the law of
            // PipeFriction::EvalNearDarcy and the coefficients of link_laws::PipeCoefficients.
            const double h = fr.laminar_slope * q,
                         g = fr.laminar_slope > l.min_slope ? fr.laminar_slope : l.min_slope;
            l.p = 1.0 / g;
            l.c = q - l.p * h;
            into_slot(l);
            continue;
        }
        const double e = aq * l.law_inv_aq - 1.0;
        if (re > 4000.0 && fr.formula == Formula::kSwameeJain && e >= 1 / kWidePowerRange - 1 &&
            e <= kWidePowerRange - 1) {
            near[waiting++] = int(k) * kStride;
            if (waiting == 4) {
                SwameeJainFour(links, near);
                for (const int at : near) into_slot(links[unsigned(at) / unsigned(kStride)]);
                waiting = 0;
            }
            continue;
        }
        link_laws::PipeCoefficients<kDarcyPipe>(l);
        into_slot(l);
    }
    for (int i = 0; i < waiting; ++i) {
        LinkRt& l = links[unsigned(near[i]) / unsigned(kStride)];
        link_laws::PipeCoefficients<kDarcyPipe>(l);
        into_slot(l);
    }
    if (kOrdered)
        for (size_t j = first; j < k; ++j)
            if (links[j].slot >= 0) off[links[j].slot] -= links[j].p;
    return k;
}

// LinkRun's links of one form, each law in line. (Scalar code, but in the AVX encoding its
// operations take a third register: fewer copies.)
template <bool kMatrix, char kForm>
size_t FormRun(const LinkPass& a, size_t k, bool* off_slope) {
    LinkRt* links = a.links;
    const char* forms = a.forms;
    double* off = a.off;
    if constexpr (kMatrix && kForm == kDarcyPipe)
        return a.ordered_slots ? DarcyCoefficientRun<true>(a, k) : DarcyCoefficientRun<false>(a, k);
    if constexpr (kMatrix && (kForm == kPlainPipe || kForm == kThrottle))
        return NearCoefficientRun<kForm>(a, k);
    for (const size_t end = RunEnd(forms, k, a.nl, kForm); k < end; ++k) {
        LinkRt& l = links[k];
        if (kMatrix) {
            if constexpr (kForm == kThrottle)
                link_laws::ThrottleCoefficients(l);
            else
                link_laws::PipeCoefficients<kForm>(l);
            if (l.slot >= 0) off[l.slot] -= l.p;
        } else {
            const double apart = kForm == kThrottle ? link_laws::ThrottleLawKeepingSlope(l, a.settled)
                                                    : link_laws::PipeLawKeepingSlope<kForm>(l, a.settled);
            if (apart > link_laws::kKeepMismatch) {
                *off_slope = true;
                return k;
            }
        }
    }
    return k;
}
template <bool kMatrix>
size_t RunOf(const LinkPass& a, size_t k, bool* off_slope) {
    return ByForm(a.forms, a.nl, k, off_slope, [&](auto form, size_t at) {
        return FormRun<kMatrix, decltype(form)::value>(a, at, off_slope);
    });
}

// LinkFlows four links a step where none of them is shut or held at a flow of its own. The
// maxima are taken four lanes wide, the same as two: no NaN ever enters them (std::max passes
// it over) and every value is at least +0.
FlowChanges FourFlows(const FlowPass& f, FlowCounts& counts) {
    LinkRt* links = f.links;
    // Held in locals, the sums too: the stores into the links could alias the pass's fields.
    const double* head = f.head;
    double* before = f.before;
    const size_t nl = f.nl;
    __m128d sum_dq = counts.sum_dq, sum_q = counts.sum_q;
    const __m256d sign = _mm256_set1_pd(-0.0), rel = _mm256_broadcastsd_pd(counts.rel);
    __m256d dq = _mm256_setzero_pd(), excess = dq;
    const __m128i all = _mm_set1_epi32(-1), own = _mm_set1_epi32(0xffff);
    const int* ints = reinterpret_cast<const int*>(links);
    static_assert(offsetof(LinkRt, special) == offsetof(LinkRt, shut) + 1 && offsetof(LinkRt, shut) % 4 == 0);
    constexpr int kFlags = int(offsetof(LinkRt, shut) / sizeof(int));
    // The four records' places, a step further each time.
    Four four(links, 0);
    const __m128i next = _mm_set1_epi32(4 * kStride);
    size_t k = 0;
    for (; k + 4 <= nl; k += 4, four.at = _mm_add_epi32(four.at, next)) {
        const __m128i in_ints = _mm_slli_epi32(four.at, 1);
        // shut and special, the two bytes of the word they begin.
        const __m128i flags = _mm_mask_i32gather_epi32(_mm_setzero_si128(), ints + kFlags, in_ints, all, 4);
        if (!_mm_testz_si128(flags, own)) {
            counts.sum_dq = sum_dq, counts.sum_q = sum_q;
            PairFlows(f, k, counts);
            PairFlows(f, k + 2, counts);
            sum_dq = counts.sum_dq, sum_q = counts.sum_q;
            continue;
        }
        const __m256d dh = four.HeadDrop(head);
        const __m256d qo = (__m256d)four.Get(offsetof(LinkRt, q));
        const __m256d qn = _mm256_add_pd((__m256d)four.Get(offsetof(LinkRt, c)),
                                         _mm256_mul_pd((__m256d)four.Get(offsetof(LinkRt, p)), dh));
        _mm256_storeu_pd(before + k, qo);
        const __m128d low = _mm256_castpd256_pd128(qn), high = _mm256_extractf128_pd(qn, 1);
        _mm_storel_pd(&links[k].q, low);
        _mm_storeh_pd(&links[k + 1].q, low);
        _mm_storel_pd(&links[k + 2].q, high);
        _mm_storeh_pd(&links[k + 3].q, high);
        const __m256d d = _mm256_andnot_pd(sign, _mm256_sub_pd(qn, qo)), a = _mm256_andnot_pd(sign, qn);
        dq = _mm256_max_pd(d, dq);
        excess = _mm256_max_pd(_mm256_sub_pd(d, _mm256_mul_pd(rel, a)), excess);
        sum_dq = _mm_add_pd(_mm_add_pd(sum_dq, _mm256_castpd256_pd128(d)), _mm256_extractf128_pd(d, 1));
        sum_q = _mm_add_pd(_mm_add_pd(sum_q, _mm256_castpd256_pd128(a)), _mm256_extractf128_pd(a, 1));
    }
    counts.sum_dq = sum_dq, counts.sum_q = sum_q;
    counts.dq = _mm_max_pd(_mm_max_pd(_mm256_castpd256_pd128(dq), _mm256_extractf128_pd(dq, 1)), counts.dq);
    counts.excess = _mm_max_pd(_mm_max_pd(_mm256_castpd256_pd128(excess), _mm256_extractf128_pd(excess, 1)),
                               counts.excess);
    return PairsFrom(f, k, counts);
}

// LawRun's work on one link, by the scalar law; false where its law does not hold.
template <char kForm>
[[gnu::always_inline]] inline bool LawOne(const LawPass& a, size_t k) {
    LinkRt& l = a.links[k];
    a.net[l.from] -= l.q, a.net[l.to] += l.q;
    double h, g;
    if (link_laws::KeepingSlope<kForm>(l, a.settled, &h, &g) > link_laws::kKeepMismatch)
        a.off_slope->push_back(int(k));
    return std::fabs(h - (a.head[l.from] - a.head[l.to])) <= a.hacc + std::fabs(g) * a.qacc;
}

// The lanes' part of LawRun for links k to k + 3 whose laws lie near (NearLawFour): each one's
// c for the kept factor, whether its slope is off the kept one, whether its law holds.
struct NearChecks {
    alignas(32) double c[4];
    int off = 0, holds = 0;
};
[[gnu::always_inline]] inline void CheckFour(const LawPass& a, size_t k, const NearLaws& laws,
                                             NearChecks* out) {
    const Four four(a.links, k);
    const __m256d sign = Set(-0.0);
    const __m256d p = (__m256d)four.Get(offsetof(LinkRt, p));
    _mm256_store_pd(out->c, Minus(laws.q, Mul(p, laws.h)));
    const __m256d floored = _mm256_max_pd(laws.g, (__m256d)four.Get(offsetof(LinkRt, min_slope)));
    const __m256d apart = _mm256_andnot_pd(sign, Minus(Mul(floored, p), Set(1.0)));
    out->off =
        _mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(laws.aq, Set(a.settled), _CMP_GT_OQ),
                                         _mm256_cmp_pd(apart, Set(link_laws::kKeepMismatch), _CMP_GT_OQ)));
    const __m256d dh = four.HeadDrop(a.head);
    const __m256d lhs = _mm256_andnot_pd(sign, Minus(laws.h, dh));
    const __m256d rhs = Plus(Set(a.hacc), Mul(_mm256_andnot_pd(sign, laws.g), Set(a.qacc)));
    out->holds = _mm256_movemask_pd(_mm256_cmp_pd(lhs, rhs, _CMP_LE_OQ));
}

// LawRun's links of one form: Hazen-Williams pipes and throttle valves four a step in the lanes
// where their laws lie near, each link's sums, c, slope and check then taken in the links' order.
template <char kForm>
size_t LawFormRun(const LawPass& a, size_t k, bool* failed) {
    LinkRt* links = a.links;
    double* net = a.net;
    const size_t end = RunEnd(a.forms, k, a.nl, kForm);
    // (Darcy-Weisbach pipes one by one: few lie where a batch of four would take them all.)
    if constexpr (kForm == kPlainPipe || kForm == kThrottle) {
        for (; k + 4 <= end; k += 4) {
            const NearLaws laws = NearLawFour<kForm>(links, k);
            NearChecks checks;
            if (laws.near != 0) CheckFour(a, k, laws, &checks);
            for (size_t i = 0; i < 4; ++i) {
                if (!(laws.near >> i & 1)) {
                    if (LawOne<kForm>(a, k + i)) continue;
                    *failed = true;
                    return k + i;
                }
                LinkRt& l = links[k + i];
                net[l.from] -= l.q, net[l.to] += l.q;
                l.c = checks.c[i];
                if (checks.off >> i & 1) a.off_slope->push_back(int(k + i));
                if (!(checks.holds >> i & 1)) {
                    *failed = true;
                    return k + i;
                }
            }
        }
    }
    // Held in locals: the stores into the sums and the links could alias them all.
    const double* head = a.head;
    const double settled = a.settled, hacc = a.hacc, qacc = a.qacc;
    for (; k < end; ++k) {
        LinkRt& l = links[k];
        const int from = l.from, to = l.to;
        const double q = l.q;
        double h, g;
        const double apart = link_laws::KeepingSlope<kForm>(l, settled, &h, &g);
        net[from] -= q, net[to] += q;
        if (apart > link_laws::kKeepMismatch) a.off_slope->push_back(int(k));
        if (!(std::fabs(h - (head[from] - head[to])) <= hacc + std::fabs(g) * qacc)) {
            *failed = true;
            return k;
        }
    }
    return k;
}

// Four junctions' sums, n to n + 3, from their entries at `e`, `steps` of them.
template <bool kMatrix, int kSteps = 0>
[[gnu::always_inline]] inline void SumFour(const double* ps, const double* cs, __m256d none, const int* e,
                                           int steps, double* diag, double* rhs) {
    if (kSteps > 0) steps = kSteps;
    // No entries leave the sums as they are; the links may then be none at all.
    if (steps == 0) return;
    __m256d d = _mm256_setzero_pd(), r = _mm256_loadu_pd(rhs);
    if (kMatrix) d = _mm256_loadu_pd(diag);
    for (int j = 0; j < steps; ++j, e += 4) {
        const __m128i entry = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e));
        const __m128i at = _mm_srai_epi32(entry, 1);
        const __m256i wide = _mm256_cvtepi32_epi64(entry);
        // A lane with an entry gathers (its mask's sign set); one past its links keeps -0.
        const __m256d valid = _mm256_castsi256_pd(_mm256_xor_si256(wide, _mm256_set1_epi64x(-1)));
        // The c of a link that leaves the junction with its sign turned.
        const __m256d leaves = _mm256_castsi256_pd(_mm256_slli_epi64(wide, 63));
        if (kMatrix) d = _mm256_add_pd(d, _mm256_mask_i32gather_pd(none, ps, at, valid, 8));
        r = _mm256_add_pd(r, _mm256_xor_pd(_mm256_mask_i32gather_pd(none, cs, at, valid, 8), leaves));
    }
    if (kMatrix) _mm256_storeu_pd(diag, d);
    _mm256_storeu_pd(rhs, r);
}

// Every junction's sums, four at a time where they can be.
template <bool kMatrix>
void SumGroups(const HydraulicModel& m, const uint8_t* steps, size_t groups, const int* e, double* diag,
               double* rhs) {
    // A network without links gathers nothing, but the fields' addresses are still taken.
    static const LinkRt kNoLink{};
    const LinkRt* links = m.links.empty() ? &kNoLink : m.links.data();
    const double* ps = &links->p;
    const double* cs = &links->c;
    const __m256d none = _mm256_set1_pd(-0.0);  // what adds nothing, whatever the sum's sign
    double* dg = diag;
    double* rh = rhs;
    for (size_t g = 0; g < groups; ++g, dg += 4, rh += 4) {
        // The usual counts of entries with their loops laid out.
        switch (const int s = steps[g]) {
            case 1:
                SumFour<kMatrix, 1>(ps, cs, none, e, 1, dg, rh);
                e += 4;
                break;
            case 2:
                SumFour<kMatrix, 2>(ps, cs, none, e, 2, dg, rh);
                e += 8;
                break;
            case 3:
                SumFour<kMatrix, 3>(ps, cs, none, e, 3, dg, rh);
                e += 12;
                break;
            case 4:
                SumFour<kMatrix, 4>(ps, cs, none, e, 4, dg, rh);
                e += 16;
                break;
            case Rows::kOneByOne:
                for (int i = int(4 * g); i < int(4 * g) + 4; ++i) SumOne(m, i, kMatrix, diag, rhs);
                break;
            default:
                SumFour<kMatrix>(ps, cs, none, e, s, dg, rh);
                e += 4 * s;
        }
    }
    for (int n = int(4 * groups); n < m.nj; ++n) SumOne(m, n, kMatrix, diag, rhs);
}

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

bool Usable(size_t nl) {
    return packed::avx2 && nl <= size_t(INT32_MAX / kStride / 2);
}

size_t ShortWayEnd(const char* forms, size_t k, size_t nl) {
#if defined(__SSE2__)
    const __m128i none = _mm_setzero_si128();
    for (; k + 16 <= nl; k += 16) {
        const unsigned zero = unsigned(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(forms + k)), none)));
        if (zero) return k + size_t(std::countr_zero(zero));
    }
#endif
    while (k < nl && forms[k]) ++k;
    return k;
}

size_t LinkRun(const LinkPass& pass, size_t k, bool* off_slope) {
    *off_slope = false;
    return pass.matrix ? RunOf<true>(pass, k, off_slope) : RunOf<false>(pass, k, off_slope);
}

size_t LawRun(const LawPass& pass, size_t k, bool* failed) {
    *failed = false;
    return ByForm(pass.forms, pass.nl, k, failed,
                  [&](auto form, size_t at) { return LawFormRun<decltype(form)::value>(pass, at, failed); });
}

FlowChanges LinkFlows(LinkRt* links, size_t nl, const double* head, double rel, double* before,
                      const double* forced_q, bool in_lanes) {
    const FlowPass f{links, nl, head, before, forced_q};
    FlowCounts counts(rel);
    return in_lanes ? FourFlows(f, counts) : PairsFrom(f, 0, counts);
}

void Rows::Build(const HydraulicModel& m) {
    const int nj = m.nj, groups = nj / 4;
    steps_.assign(size_t(groups), 0);
    entries_.clear();
    for (int g = 0; g < groups; ++g) {
        int steps = 0;
        bool one_by_one = false;
        for (int n = 4 * g; n < 4 * g + 4; ++n) {
            steps = std::max(steps, m.inc_start[size_t(n) + 1] - m.inc_start[size_t(n)]);
            for (int at = m.inc_start[size_t(n)]; at < m.inc_start[size_t(n) + 1]; ++at) {
                const LinkRt& l = m.links[size_t(m.inc_link[size_t(at)])];
                one_by_one = one_by_one || l.from == l.to || l.from >= nj || l.to >= nj;
            }
        }
        if (one_by_one || steps >= kOneByOne) {
            steps_[size_t(g)] = kOneByOne;
            continue;
        }
        steps_[size_t(g)] = uint8_t(steps);
        const size_t first = entries_.size();
        entries_.resize(first + 4 * size_t(steps), -2);
        for (int i = 0; i < 4; ++i) {
            const int n = 4 * g + i;
            for (int at = m.inc_start[size_t(n)], j = 0; at < m.inc_start[size_t(n) + 1]; ++at, ++j) {
                const int k = m.inc_link[size_t(at)];
                entries_[first + 4 * size_t(j) + size_t(i)] =
                    2 * kStride * k + (m.links[size_t(k)].from == n);
            }
        }
    }
    entries_.shrink_to_fit();
}

void Rows::Sum(const HydraulicModel& m, bool matrix, double* diag, double* rhs) const {
    if (matrix)
        SumGroups<true>(m, steps_.data(), steps_.size(), entries_.data(), diag, rhs);
    else
        SumGroups<false>(m, steps_.data(), steps_.size(), entries_.data(), diag, rhs);
}

}  // namespace qorsim::lanes
