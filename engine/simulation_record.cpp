// A simulation's results record of a report time, made from the solved state and given to
// the results in pieces: the link blocks in one pass over the links, then the node blocks.
#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/simulation.h"

namespace qorsim {

namespace {
// out[i] = the percentage of e[i] that c[i] makes (both m3/h), 100 where e[i] is about 0.
// The compiler leaves the loop scalar, for the division under a condition: packed by hand,
// the division made whatever e is and the value then chosen, to the same bits.
void Percentages(const double* c, const double* e, int m, float* out) {
    int i = 0;
#if defined(__SSE2__)
    const __m128d hundred = _mm_set1_pd(100.0), tiny = _mm_set1_pd(1e-12);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
    for (; i + 2 <= m; i += 2) {
        const __m128d ei = _mm_loadu_pd(e + i);
        const __m128d p = _mm_div_pd(_mm_mul_pd(hundred, _mm_loadu_pd(c + i)), ei);
        const __m128d big = _mm_cmpgt_pd(_mm_and_pd(ei, magnitude), tiny);
        const __m128d v = _mm_or_pd(_mm_and_pd(big, p), _mm_andnot_pd(big, hundred));
        _mm_storel_pi(reinterpret_cast<__m64*>(out + i), _mm_cvtpd_ps(v));
    }
#endif
    for (; i < m; ++i) out[i] = float(std::fabs(e[i]) > 1e-12 ? 100.0 * c[i] / e[i] : 100.0);
}

// out[i] = |q[i]| / area[i], 0 where the area is 0 (a link without a velocity): the
// divisions two at a time, packed by hand as Percentages.
void Velocities(const double* q, const double* area, int m, float* out) {
    int i = 0;
#if defined(__SSE2__)
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff)), zero = _mm_setzero_pd();
    for (; i + 2 <= m; i += 2) {
        const __m128d a = _mm_loadu_pd(area + i);
        const __m128d v = _mm_div_pd(_mm_and_pd(_mm_loadu_pd(q + i), magnitude), a);
        _mm_storel_pi(reinterpret_cast<__m64*>(out + i), _mm_cvtpd_ps(_mm_and_pd(_mm_cmpgt_pd(a, zero), v)));
    }
#endif
    for (; i < m; ++i) out[i] = float(area[i] > 0 ? std::fabs(q[i]) / area[i] : 0.0);
}

// out[i] = 1000 dh[i] hu / length[i] (the head loss per km, in the head unit), 0 where the
// length is 0 (a link without one).
void UnitLosses(const double* dh, const double* length, double hu, int m, float* out) {
    int i = 0;
#if defined(__SSE2__)
    const __m128d zero = _mm_setzero_pd(), thousand = _mm_set1_pd(1000.0), unit = _mm_set1_pd(hu);
    for (; i + 2 <= m; i += 2) {
        const __m128d len = _mm_loadu_pd(length + i);
        const __m128d v = _mm_div_pd(_mm_mul_pd(_mm_mul_pd(thousand, _mm_loadu_pd(dh + i)), unit), len);
        _mm_storel_pi(reinterpret_cast<__m64*>(out + i),
                      _mm_cvtpd_ps(_mm_and_pd(_mm_cmpgt_pd(len, zero), v)));
    }
#endif
    for (; i < m; ++i) out[i] = float(length[i] > 0 ? 1000.0 * dh[i] * hu / length[i] : 0.0);
}
}  // namespace

bool Simulation::FillRecord(int64_t t, RecordPieces& out) const {
    const int N = model_.nn, L = int(model_.links.size());
    // No more room than the record takes: a small network's is small. Room for the seven
    // link blocks of all links when they take no more than kLinkPieceValues: the link
    // section then goes out in one write rather than seven for each run of links.
    const size_t link_values = 7 * size_t(L);
    const size_t want = std::max(kPieceValues, link_values <= kLinkPieceValues ? link_values : 0);
    const size_t room = std::min(want, size_t(14 * N) + link_values);
    // The whole record made in the receiver's room when it has it: nothing copied.
    float* whole = out.Room(0, size_t(14 * N) + link_values);
    if (!whole && piece_.size() < room) piece_.resize(room);
    const size_t cap = whole ? size_t(14 * N) : std::min(want, piece_.size());
    float* buf = whole ? whole : piece_.data();
    float* link_buf = whole ? whole + 14 * size_t(N) : buf;
    return FillLinkBlocks(out, link_buf, whole ? size_t(0) : cap) && FillNodeBlocks(t, out, buf, cap);
}

bool Simulation::FillLinkBlocks(RecordPieces& out, float* buf, size_t cap) const {
    const int N = model_.nn, L = int(model_.links.size());
    const double hu = head_factor_;
    const double* head = model_.head.data();
    // The links first, in runs that leave room for their seven blocks: their values, and
    // the net inflow of every node they join, in one pass over them.
    inflow_.assign(size_t(N), 0.0);
    double* inflow = inflow_.data();
    const LinkRt* links = model_.links.data();
    // The hydraulics file's link blocks (flows, status, settings) of this state too, when
    // the run saves them: its writer then reads the links no more.
    // The settings of the links that are not pumps or valves stay as they were first made.
    float* kept = nullptr;
    if (keep_links_) {
        if (kept_links_.size() != 3 * size_t(L)) {
            kept_links_.resize(3 * size_t(L));
            std::copy_n(record_settings_.data(), L, kept_links_.data() + 2 * size_t(L));
        }
        kept = kept_links_.data();
    }
    const int run = cap == 0 ? L : int(cap / 7);
    // The flows and head losses of a stretch of links at a time: no room for all links'
    // beside the record's.
    constexpr int kStretch = 512;
    double qs[kStretch], dhs[kStretch];
    size_t ruled_at = 0, pumps_at = 0;  // the first pump or valve of the run, the next pump
    for (int k0 = 0; k0 < L; k0 += run) {
        const int count = std::min(run, L - k0);
        float* lb[8];
        for (int b = 1; b <= 7; ++b) lb[b] = buf + size_t(b - 1) * size_t(count);
        for (int s0 = 0; s0 < count; s0 += kStretch) {
            const int m = std::min(kStretch, count - s0), k1 = k0 + s0;
            // What reads the link's own record; the other blocks, below, from the flows,
            // head losses and states kept on the way.
            for (int i = 0; i < m; ++i) {
                const LinkRt& l = links[k1 + i];
                const bool closed = model_.Closed(l);
                if (!closed) {
                    inflow[l.to] += l.q;
                    inflow[l.from] -= l.q;
                }
                qs[i] = closed ? 0.0 : l.q;
                dhs[i] = head[l.from] - head[l.to];
                lb[6][s0 + i] = closed ? 2.0f : 3.0f;
            }
            std::copy_n(record_diameters_.data() + k1, m, lb[1] + s0);
            for (int i = 0; i < m; ++i) {
                lb[2][s0 + i] = float(qs[i] * kSecondsPerHour);
                lb[4][s0 + i] = float(dhs[i] * hu);
                // A pipe's or hydrant's setting block: 1 open, 0 shut; the pumps' and valves'
                // are made below.
                lb[7][s0 + i] = lb[6][s0 + i] == 3.0f ? 1.0f : 0.0f;
            }
            Velocities(qs, record_areas_.data() + k1, m, lb[3] + s0);
            UnitLosses(dhs, record_lengths_.data() + k1, hu, m, lb[5] + s0);
            for (; pumps_at < pumps_.size() && pumps_[pumps_at] < size_t(k1 + m); ++pumps_at) {
                const size_t i = pumps_[pumps_at] - size_t(k1);
                lb[3][size_t(s0) + i] = float(kGravity * gravity_ratio_ * qs[i] * (-dhs[i]));
            }
        }
        // The pumps and valves of this run (both lists ascend, as the runs do).
        const size_t ruled_end = size_t(std::lower_bound(record_ruled_.begin() + std::ptrdiff_t(ruled_at),
                                                         record_ruled_.end(), size_t(k0 + count)) -
                                        record_ruled_.begin());
        for (size_t r = ruled_at; r < ruled_end; ++r) {
            const size_t k = record_ruled_[r];
            const LinkRt& l = links[k];
            const bool closed = lb[6][k - size_t(k0)] == 2.0f;
            double b7;
            if (l.kind == LinkKind::kPump)
                b7 = closed ? 0.0 : l.speed;
            else
                b7 = l.kind == LinkKind::kFcv   ? l.setting * kSecondsPerHour
                     : l.kind == LinkKind::kPbv ? l.setting * hu
                                                : l.setting;
            lb[7][k - size_t(k0)] = float(b7);
        }
        if (kept) {
            std::copy_n(lb[2], count, kept + k0);
            std::copy_n(lb[6], count, kept + size_t(L) + size_t(k0));
            for (size_t r = ruled_at; r < ruled_end; ++r)
                kept[2 * size_t(L) + record_ruled_[r]] = HbiSetting(links[record_ruled_[r]]);
        }
        ruled_at = ruled_end;
        // All the links in one run: their blocks stand together in the record.
        if (count == L) {
            if (!out.Piece(LinkValue(N, L, 1, 0), buf, 7 * size_t(L))) return false;
        } else {
            for (int b = 1; b <= 7; ++b)
                if (!out.Piece(LinkValue(N, L, b, k0), lb[b], size_t(count))) return false;
        }
    }
    links_kept_ = kept != nullptr;
    return true;
}

void Simulation::Consumed(int first, int count, double* out) const {
    const int junctions = std::clamp(model_.nj - first, 0, count);
    const double* supply = model_.supply.data() + first;
    const double* demand = model_.demand.data() + first;
    const double* threshold = model_.threshold.data() + first;
    if (any_threshold_)
        for (int i = 0; i < junctions; ++i) {
            double s = supply[i];
            if (threshold[i] > 1e-4 && demand[i] > 0) s = std::clamp(s, 0.0, demand[i]);
            out[i] = s * kSecondsPerHour;
        }
    else
        for (int i = 0; i < junctions; ++i) out[i] = supply[i] * kSecondsPerHour;
    for (int i = junctions; i < count; ++i) out[i] = inflow_[size_t(first + i)] * kSecondsPerHour;
}

bool Simulation::FillNodeBlocks(int64_t t, RecordPieces& out, float* buf, size_t cap) const {
    const int N = model_.nn, J = model_.nj;
    const double hu = head_factor_;
    const double* head = model_.head.data();
    const double* ground = model_.ground.data();
    const double* inflow = inflow_.data();
    const DemandModel& demands = *demand_;
    // The node blocks one after the other, each value made where it goes.
    size_t used = 0, at = 0;
    bool ok = true;
    auto block = [&](auto fill) {  // fill(first, count, out): the values of nodes first ..
        for (int n = 0; n < N && ok;) {
            if (used == cap) {
                ok = out.Piece(at, buf, used);
                at += used, used = 0;
            }
            const int m = std::min(N - n, int(cap - used));
            fill(n, m, buf + used);
            n += m, used += size_t(m);
        }
    };
    auto each = [&](auto value) {
        block([&](int first, int count, float* o) {
            for (int i = 0; i < count; ++i) o[i] = float(value(first + i));
        });
    };
    auto copy = [&](const std::vector<float>& values) {
        block([&](int first, int count, float* o) { std::copy_n(values.data() + first, count, o); });
    };
    // Reservoirs and tanks enter no demand: what they consume is their net inflow.
    for (int c = 0; c < 5; ++c)
        block([&](int first, int count, float* o) {
            const int junctions = std::clamp(J - first, 0, count);
            demands.Column(c, t, first, junctions, o);
            std::fill(o + junctions, o + count, 0.0f);
        });
    // The demand entered at each node: the sums the demands of the solve were made from
    // when they hold at t (a junction has no more than the record's five categories), else
    // made again for each block that needs them in runs of nodes.
    const bool summed = demands.Categories() <= 5 && t >= demands_from_ && t < demands_until_ &&
                        demand_sum_.size() == size_t(J);
    // take(n, m, e): the demands e[0 .. m-1] of junctions n .. n+m-1, in runs of kRun.
    constexpr int kRun = 256;
    auto entered = [&](int first, int count, auto take) {
        double e[kRun];
        for (int n = first; n < std::min(first + count, J); n += kRun) {
            const int m = std::min({kRun, first + count - n, J - n});
            if (summed)
                std::copy_n(demand_sum_.data() + n, m, e);
            else
                demands.Sum(t, 5, n, m, e);
            take(n, m, e);
        }
    };
    block([&](int first, int count, float* o) {
        entered(first, count, [&](int n, int m, const double* e) {
            for (int i = 0; i < m; ++i) o[n - first + i] = float(e[i]);
        });
        std::fill(o + std::clamp(J - first, 0, count), o + count, 0.0f);
    });
    // take(n, m, c): what nodes n .. n+m-1 consume, c[0 .. m-1].
    auto consumed = [&](int first, int count, auto take) {
        double c[kRun];
        for (int n = first; n < first + count; n += kRun) {
            const int m = std::min(kRun, first + count - n);
            Consumed(n, m, c);
            take(n, m, c);
        }
    };
    block([&](int first, int count, float* o) {
        consumed(first, count, [&](int n, int m, const double* c) {
            for (int i = 0; i < m; ++i) o[n - first + i] = float(c[i]);
        });
    });
    // The percentages in loops over junctions without branches.
    block([&](int first, int count, float* o) {
        entered(first, count, [&](int n, int m, const double* e) {
            double c[kRun];
            Consumed(n, m, c);
            Percentages(c, e, m, o + (n - first));
        });
        std::fill(o + std::clamp(J - first, 0, count), o + count, 100.0f);
    });
    block([&](int first, int count, float* o) {
        consumed(first, count, [&](int n, int m, const double* c) {
            for (int i = 0; i < m; ++i) o[n - first + i] = float(inflow[n + i] * kSecondsPerHour - c[i]);
        });
    });
    copy(record_grounds_);
    copy(record_thresholds_);
    each([&](int n) { return (head[n] - ground[n]) * hu; });
    each([&](int n) { return head[n] * hu; });
    if (quality_)
        each([&](int n) { return quality_->NodeValue(n); });
    else
        copy(record_quality_);
    return ok && (used == 0 || out.Piece(at, buf, used));
}

}  // namespace qorsim
