// The solver's passes over the links in the processor's lanes: the short-way links' laws a
// run of one form at a time, the flows four links a step, each junction's sums four junctions
// a step.
#include "engine/link_lanes.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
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
};

// LinkRun's links of one form, each law in line. (Scalar code, but in the AVX encoding its
// operations take a third register: fewer copies.)
template <bool kMatrix, char kForm>
size_t FormRun(const LinkPass& a, size_t k, bool* off_slope) {
    LinkRt* links = a.links;
    const char* forms = a.forms;
    double* off = a.off;
    const size_t nl = a.nl;
    for (; k < nl && forms[k] == kForm; ++k) {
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
    return ByForm(a.forms, a.nl, k, off_slope,
                  [&](auto form, size_t at) { return FormRun<kMatrix, decltype(form)::value>(a, at, off_slope); });
}

// LinkFlows four links a step where none of them is shut or held at a flow of its own. The
// maxima are taken four lanes wide, the same as two: no NaN ever enters them (std::max passes
// it over) and every value is at least +0.
FlowChanges FourFlows(const FlowPass& f, FlowCounts& counts) {
    LinkRt* links = f.links;
    const __m256d sign = _mm256_set1_pd(-0.0), rel = _mm256_broadcastsd_pd(counts.rel);
    __m256d dq = _mm256_setzero_pd(), excess = dq;
    const __m128i all = _mm_set1_epi32(-1), own = _mm_set1_epi32(0xffff);
    const int* ints = reinterpret_cast<const int*>(links);
    constexpr int kFrom = int(offsetof(LinkRt, from) / sizeof(int)),
                  kTo = int(offsetof(LinkRt, to) / sizeof(int));
    static_assert(offsetof(LinkRt, special) == offsetof(LinkRt, shut) + 1 && offsetof(LinkRt, shut) % 4 == 0);
    constexpr int kFlags = int(offsetof(LinkRt, shut) / sizeof(int));
    size_t k = 0;
    for (; k + 4 <= f.nl; k += 4) {
        const Four four(links, k);
        const __m128i in_ints = _mm_slli_epi32(four.at, 1);
        // shut and special, the two bytes of the word they begin.
        const __m128i flags = _mm_mask_i32gather_epi32(_mm_setzero_si128(), ints + kFlags, in_ints, all, 4);
        if (!_mm_testz_si128(flags, own)) {
            PairFlows(f, k, counts);
            PairFlows(f, k + 2, counts);
            continue;
        }
        const __m128i from = _mm_mask_i32gather_epi32(_mm_setzero_si128(), ints + kFrom, in_ints, all, 4);
        const __m128i to = _mm_mask_i32gather_epi32(_mm_setzero_si128(), ints + kTo, in_ints, all, 4);
        const __m256d every = _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), none = _mm256_setzero_pd();
        const __m256d dh = _mm256_sub_pd(_mm256_mask_i32gather_pd(none, f.head, from, every, 8),
                                         _mm256_mask_i32gather_pd(none, f.head, to, every, 8));
        const __m256d qo = (__m256d)four.Get(offsetof(LinkRt, q));
        const __m256d qn = _mm256_add_pd((__m256d)four.Get(offsetof(LinkRt, c)),
                                         _mm256_mul_pd((__m256d)four.Get(offsetof(LinkRt, p)), dh));
        _mm256_storeu_pd(f.before + k, qo);
        const __m128d low = _mm256_castpd256_pd128(qn), high = _mm256_extractf128_pd(qn, 1);
        _mm_storel_pd(&links[k].q, low);
        _mm_storeh_pd(&links[k + 1].q, low);
        _mm_storel_pd(&links[k + 2].q, high);
        _mm_storeh_pd(&links[k + 3].q, high);
        const __m256d d = _mm256_andnot_pd(sign, _mm256_sub_pd(qn, qo)), a = _mm256_andnot_pd(sign, qn);
        dq = _mm256_max_pd(d, dq);
        excess = _mm256_max_pd(_mm256_sub_pd(d, _mm256_mul_pd(rel, a)), excess);
        counts.sum_dq =
            _mm_add_pd(_mm_add_pd(counts.sum_dq, _mm256_castpd256_pd128(d)), _mm256_extractf128_pd(d, 1));
        counts.sum_q =
            _mm_add_pd(_mm_add_pd(counts.sum_q, _mm256_castpd256_pd128(a)), _mm256_extractf128_pd(a, 1));
    }
    counts.dq = _mm_max_pd(_mm_max_pd(_mm256_castpd256_pd128(dq), _mm256_extractf128_pd(dq, 1)), counts.dq);
    counts.excess = _mm_max_pd(_mm_max_pd(_mm256_castpd256_pd128(excess), _mm256_extractf128_pd(excess, 1)),
                               counts.excess);
    return PairsFrom(f, k, counts);
}

// LawRun's links of one form.
template <char kForm>
size_t LawFormRun(const LawPass& a, size_t k, bool* failed) {
    LinkRt* links = a.links;
    const char* forms = a.forms;
    const double* head = a.head;
    double* net = a.net;
    for (; k < a.nl && forms[k] == kForm; ++k) {
        LinkRt& l = links[k];
        net[l.from] -= l.q, net[l.to] += l.q;
        double h, g;
        if (link_laws::KeepingSlope<kForm>(l, a.settled, &h, &g) > link_laws::kKeepMismatch)
            a.off_slope->push_back(int(k));
        if (!(std::fabs(h - (head[l.from] - head[l.to])) <= a.hacc + std::fabs(g) * a.qacc)) {
            *failed = true;
            return k;
        }
    }
    return k;
}

// Four junctions' sums, n to n + 3, from their entries at `e`, `steps` of them.
template <bool kMatrix>
[[gnu::always_inline]] inline void SumFour(const LinkRt* links, const int* e, int steps, double* diag,
                                           double* rhs) {
    const double* ps = &links->p;
    const double* cs = &links->c;
    const __m256d none = _mm256_set1_pd(-0.0);  // what adds nothing, whatever the sum's sign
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
    const LinkRt* links = m.links.data();
    for (size_t g = 0; g < groups; ++g) {
        const int n = int(4 * g);
        if (steps[g] == Rows::kOneByOne) {
            for (int i = n; i < n + 4; ++i) SumOne(m, i, kMatrix, diag, rhs);
            continue;
        }
        SumFour<kMatrix>(links, e, steps[g], diag + n, rhs + n);
        e += 4 * steps[g];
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
