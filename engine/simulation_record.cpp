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
// out[i] = the percentage of e[i] (m3/h) that supply[i] (m3/s) makes, 100 where e[i] is
// about 0. The compiler leaves the loop scalar, for the division under a condition: packed
// by hand, the division made whatever e is and the value then chosen, to the same bits.
void Percentages(const double* supply, const double* e, int m, float* out) {
    int i = 0;
#if defined(__SSE2__)
    const __m128d hour = _mm_set1_pd(kSecondsPerHour), hundred = _mm_set1_pd(100.0),
                  tiny = _mm_set1_pd(1e-12);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
    for (; i + 2 <= m; i += 2) {
        const __m128d ei = _mm_loadu_pd(e + i);
        const __m128d p = _mm_div_pd(_mm_mul_pd(hundred, _mm_mul_pd(_mm_loadu_pd(supply + i), hour)), ei);
        const __m128d big = _mm_cmpgt_pd(_mm_and_pd(ei, magnitude), tiny);
        const __m128d v = _mm_or_pd(_mm_and_pd(big, p), _mm_andnot_pd(big, hundred));
        _mm_storel_pi(reinterpret_cast<__m64*>(out + i), _mm_cvtpd_ps(v));
    }
#endif
    for (; i < m; ++i) {
        const double c = supply[i] * kSecondsPerHour;
        out[i] = float(std::fabs(e[i]) > 1e-12 ? 100.0 * c / e[i] : 100.0);
    }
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
    run_q_.resize(size_t(std::min(run, L)));
    run_dh_.resize(size_t(std::min(run, L)));
    double* qs = run_q_.data();
    double* dhs = run_dh_.data();
    size_t ruled_at = 0, pumps_at = 0;  // the first pump or valve, and the first pump, of the run
    for (int k0 = 0; k0 < L; k0 += run) {
        const int count = std::min(run, L - k0);
        float* lb[8];
        for (int b = 1; b <= 7; ++b) lb[b] = buf + size_t(b - 1) * size_t(count);
        // What reads the link's own record; the other blocks, below, from the flows, head
        // losses and states kept on the way.
        for (int i = 0; i < count; ++i) {
            const LinkRt& l = links[k0 + i];
            const bool closed = model_.Closed(l);
            if (!closed) {
                inflow[l.to] += l.q;
                inflow[l.from] -= l.q;
            }
            qs[i] = closed ? 0.0 : l.q;
            dhs[i] = head[l.from] - head[l.to];
            lb[6][i] = closed ? 2.0f : 3.0f;
        }
        for (int i = 0; i < count; ++i) {
            lb[2][i] = float(qs[i] * kSecondsPerHour);
            lb[4][i] = float(dhs[i] * hu);
            // A pipe's or hydrant's setting block: 1 open, 0 shut; the pumps' and valves'
            // are made below.
            lb[7][i] = lb[6][i] == 3.0f ? 1.0f : 0.0f;
        }
        // The pumps and valves of this run (both lists ascend, as the runs do).
        const size_t ruled_end = size_t(std::lower_bound(record_ruled_.begin() + std::ptrdiff_t(ruled_at),
                                                         record_ruled_.end(), size_t(k0 + count)) -
                                        record_ruled_.begin());
        const size_t pumps_end = size_t(
            std::lower_bound(pumps_.begin() + std::ptrdiff_t(pumps_at), pumps_.end(), size_t(k0 + count)) -
            pumps_.begin());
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
        std::copy_n(record_diameters_.data() + k0, count, lb[1]);
        Velocities(qs, record_areas_.data() + k0, count, lb[3]);
        UnitLosses(dhs, record_lengths_.data() + k0, hu, count, lb[5]);
        for (size_t r = pumps_at; r < pumps_end; ++r) {
            const size_t i = pumps_[r] - size_t(k0);
            lb[3][i] = float(kGravity * gravity_ratio_ * qs[i] * (-dhs[i]));
        }
        if (kept) {
            std::copy_n(lb[2], count, kept + k0);
            std::copy_n(lb[6], count, kept + size_t(L) + size_t(k0));
            for (size_t r = ruled_at; r < ruled_end; ++r)
                kept[2 * size_t(L) + record_ruled_[r]] = HbiSetting(links[record_ruled_[r]]);
        }
        ruled_at = ruled_end, pumps_at = pumps_end;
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

const double* Simulation::Consumed() const {
    const int N = model_.nn, J = model_.nj;
    const double* supply = model_.supply.data();
    const double* demand = model_.demand.data();
    const double* threshold = model_.threshold.data();
    consumed_.resize(size_t(N));
    double* used_by = consumed_.data();
    if (any_threshold_)
        for (int n = 0; n < J; ++n) {
            double s = supply[n];
            if (threshold[n] > 1e-4 && demand[n] > 0) s = std::clamp(s, 0.0, demand[n]);
            used_by[n] = s * kSecondsPerHour;
        }
    else
        for (int n = 0; n < J; ++n) used_by[n] = supply[n] * kSecondsPerHour;
    for (int n = J; n < N; ++n) used_by[n] = inflow_[size_t(n)] * kSecondsPerHour;
    return used_by;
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
    const double* supply = model_.supply.data();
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
    // take(n, m, e): the demands e[0 .. m-1] of junctions n .. n+m-1.
    auto entered = [&](int first, int count, auto take) {
        constexpr int kRun = 256;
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
        const int junctions = std::clamp(J - first, 0, count);
        std::fill(o + junctions, o + count, 0.0f);
    });
    const double* used_by = Consumed();
    auto consumed = [&](int n) { return used_by[n]; };
    each(consumed);
    // The percentages in loops over junctions without branches; a junction without a
    // threshold consumes what it is supplied.
    block([&](int first, int count, float* o) {
        entered(first, count, [&](int n, int m, const double* e) {
            float* out = o + (n - first);
            const double* sup = supply + n;
            if (any_threshold_)
                for (int i = 0; i < m; ++i) {
                    const double c = consumed(n + i);
                    out[i] = float(std::fabs(e[i]) > 1e-12 ? 100.0 * c / e[i] : 100.0);
                }
            else
                Percentages(sup, e, m, out);
        });
        const int junctions = std::clamp(J - first, 0, count);
        std::fill(o + junctions, o + count, 100.0f);
    });
    each([&](int n) { return inflow[n] * kSecondsPerHour - consumed(n); });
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
