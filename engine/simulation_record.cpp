// A simulation's results record of a report time, made from the solver's arrays as it goes
// out: one pass over the links makes their blocks and each node's net inflow, then each node
// block is made in one pass over the nodes, four values at a time (engine/packed.h). The
// blocks that stay through the run go out from where they are kept, not copied each time.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "engine/packed.h"
#include "engine/results_file.h"
#include "engine/simulation.h"

namespace qorsim {

namespace {

using packed::D4;
using packed::F4;
using packed::Get;
using packed::I4;
using packed::M4;
using packed::Pick;
using packed::Put;

// A stretch of m links: their flows q (m3/s, 0 where shut), head losses dh (m) and status
// block (2 shut, 3 open, made already); the diameter block's values (mm), whose areas the
// velocities divide by (made as the hydraulics made them, to the bit), and the lengths (m)
// the unit head losses divide by (0 where a link has none).
struct LinkStretch {
    const double *q, *dh;
    const float *diameter, *length;
    double hu;  // the head unit's factor
    const float* status;
    // The blocks: flows (m3/h), velocities (m/s), head losses, unit head losses (per km),
    // and the setting block as pipes and hydrants have it (1 open, 0 shut).
    float *flow, *velocity, *loss, *unit_loss, *setting;
    // The hydraulics file's flows and status, when the run saves them; else null.
    float *kept_flow, *kept_status;
};

// The loops take the stretch's pointers into their own variables: the packed stores could
// write anywhere, for all the compiler knows, and it would read each pointer again.
template <bool kKeep>
QORSIM_PACKED_INLINE void LinkValuesLoop(const LinkStretch& s, int m) {
    const double *qp = s.q, *dhp = s.dh;
    const float *dp = s.diameter, *lp = s.length;
    const float* sp = s.status;
    float *flow_p = s.flow, *vel_p = s.velocity, *loss_p = s.loss, *unit_p = s.unit_loss, *set_p = s.setting;
    float *kq = s.kept_flow, *ks = s.kept_status;
    const double hu = s.hu;
    const D4 zero{};
    const I4 open_bits = (I4)(F4{} + 1.0f);
    int i = 0;
    for (; i + 4 <= m; i += 4) {
        D4 q, dh, d, length, v, u;
        Get(q, qp + i);
        Get(dh, dhp + i);
        Get(d, dp + i);
        Get(length, lp + i);
        d = d / 1000.0;
        const D4 area = std::numbers::pi * d * d / 4.0;
        const D4 flow = q * kSecondsPerHour;
        Put(flow_p + i, flow);
        packed::Magnitude(v, q);
        Pick(v, area > zero, v / area, zero);
        Put(vel_p + i, v);
        Put(loss_p + i, dh * hu);
        Pick(u, length > zero, dh * 1000.0 * hu / length, zero);
        Put(unit_p + i, u);
        F4 status;
        Get(status, sp + i);
        Put(set_p + i, (F4)((status == 3.0f) & open_bits));
        if (kKeep) {
            Put(kq + i, flow);
            Put(ks + i, status);
        }
    }
    for (; i < m; ++i) {
        const double q = qp[i], dh = dhp[i];
        flow_p[i] = float(q * kSecondsPerHour);
        const double d = double(dp[i]) / 1000.0, area = std::numbers::pi * d * d / 4, length = lp[i];
        vel_p[i] = float(area > 0 ? std::fabs(q) / area : 0.0);
        loss_p[i] = float(dh * hu);
        unit_p[i] = float(length > 0 ? dh * 1000.0 * hu / length : 0.0);
        set_p[i] = sp[i] == 3.0f ? 1.0f : 0.0f;
        if (kKeep) kq[i] = flow_p[i], ks[i] = sp[i];
    }
}
QORSIM_PACKED_INLINE void LinkValuesBody(const LinkStretch& s, int m) {
    if (s.kept_flow)
        LinkValuesLoop<true>(s, m);
    else
        LinkValuesLoop<false>(s, m);
}
QORSIM_PACKED(LinkValues, LinkValuesBody, (const LinkStretch& s, int m), (s, m))

using packed::ZeroDoublesBody;
QORSIM_PACKED(ZeroDoubles, ZeroDoublesBody, (double* out, size_t n), (out, n))

// out[i] = float(x[i] * k).
QORSIM_PACKED_INLINE void ScaledBody(const double* x, double k, int m, float* out) {
    int i = 0;
    for (; i + 4 <= m; i += 4) {
        D4 v;
        Get(v, x + i);
        Put(out + i, v * k);
    }
    for (; i < m; ++i) out[i] = float(x[i] * k);
}
QORSIM_PACKED(Scaled, ScaledBody, (const double* x, double k, int m, float* out), (x, k, m, out))

// out[i] = float(x[i]).
QORSIM_PACKED_INLINE void NarrowedBody(const double* x, int m, float* out) {
    int i = 0;
    for (; i + 4 <= m; i += 4) {
        D4 v;
        Get(v, x + i);
        Put(out + i, v);
    }
    for (; i < m; ++i) out[i] = float(x[i]);
}
QORSIM_PACKED(Narrowed, NarrowedBody, (const double* x, int m, float* out), (x, m, out))

// out[i] = float((h[i] - g[i]) * k): the pressure.
QORSIM_PACKED_INLINE void PressuresBody(const double* h, const double* g, double k, int m, float* out) {
    int i = 0;
    for (; i + 4 <= m; i += 4) {
        D4 a, b;
        Get(a, h + i);
        Get(b, g + i);
        Put(out + i, (a - b) * k);
    }
    for (; i < m; ++i) out[i] = float((h[i] - g[i]) * k);
}
QORSIM_PACKED(Pressures, PressuresBody, (const double* h, const double* g, double k, int m, float* out),
              (h, g, k, m, out))

// A stretch of m junctions: what each is supplied (m3/s), its demand and pressure threshold,
// its net inflow (m3/s) and the demand the record enters (m3/h).
struct JunctionStretch {
    const double *supply, *demand, *threshold, *inflow, *entered;
    bool clamped;  // some junction's supply follows the pressure (clamp to its demand)
};

// Which of the three blocks that follow what a junction consumes: that (m3/h), its
// percentage of the demand entered, and the net inflow beyond it.
enum class ConsumedBlock { kConsumed, kPercentage, kExcess };

// What a junction consumes: its supply, where that follows the pressure no more than its
// demand and no less than 0 (as std::clamp), in m3/h.
inline double ConsumedBy(double supply, double demand, double threshold, bool clamped) {
    if (clamped && threshold > 1e-4 && demand > 0) supply = std::clamp(supply, 0.0, demand);
    return supply * kSecondsPerHour;
}

template <ConsumedBlock kWhat, bool kClamped>
QORSIM_PACKED_INLINE void ConsumedLoop(const JunctionStretch& s, int m, float* out) {
    const double *sp = s.supply, *dp = s.demand, *tp = s.threshold, *ip = s.inflow, *ep = s.entered;
    const D4 zero{}, hundred = D4{} + 100.0, tiny = D4{} + 1e-12;
    int i = 0;
    for (; i + 4 <= m; i += 4) {
        D4 c, x, y;
        Get(c, sp + i);
        if (kClamped) {
            D4 d, th;
            Get(d, dp + i);
            Get(th, tp + i);
            Pick(y, c < zero, zero, c);
            Pick(y, d < y, d, y);
            Pick(c, (th > 1e-4) & (d > zero), y, c);
        }
        c *= kSecondsPerHour;
        if (kWhat == ConsumedBlock::kConsumed) {
            Put(out + i, c);
        } else if (kWhat == ConsumedBlock::kPercentage) {
            // 100 where the demand entered is about 0.
            Get(x, ep + i);
            packed::Magnitude(y, x);
            Pick(x, y > tiny, c * 100.0 / x, hundred);
            Put(out + i, x);
        } else {
            Get(x, ip + i);
            Put(out + i, x * kSecondsPerHour - c);
        }
    }
    for (; i < m; ++i) {
        const double c = ConsumedBy(sp[i], dp[i], tp[i], kClamped);
        if (kWhat == ConsumedBlock::kConsumed)
            out[i] = float(c);
        else if (kWhat == ConsumedBlock::kPercentage)
            out[i] = float(std::fabs(ep[i]) > 1e-12 ? c * 100.0 / ep[i] : 100.0);
        else
            out[i] = float(ip[i] * kSecondsPerHour - c);
    }
}
template <ConsumedBlock kWhat>
QORSIM_PACKED_INLINE void ConsumedKindBody(const JunctionStretch& s, int m, float* out) {
    if (s.clamped)
        ConsumedLoop<kWhat, true>(s, m, out);
    else
        ConsumedLoop<kWhat, false>(s, m, out);
}
QORSIM_PACKED(Consumed, ConsumedKindBody<ConsumedBlock::kConsumed>,
              (const JunctionStretch& s, int m, float* out), (s, m, out))
QORSIM_PACKED(Percentages, ConsumedKindBody<ConsumedBlock::kPercentage>,
              (const JunctionStretch& s, int m, float* out), (s, m, out))
QORSIM_PACKED(Excess, ConsumedKindBody<ConsumedBlock::kExcess>, (const JunctionStretch& s, int m, float* out),
              (s, m, out))

// Copies of float values, and zeros, as loops of packed moves (a call to memcpy or memset
// counts an instruction for each byte).
QORSIM_PACKED_INLINE void CopyValuesBody(const float* from, size_t n, float* to) {
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
}
QORSIM_PACKED(CopyValues, CopyValuesBody, (const float* from, size_t n, float* to), (from, n, to))
QORSIM_PACKED_INLINE void ZeroValuesBody(size_t n, float* to) {
    for (size_t i = 0; i < n; ++i) to[i] = 0.0f;
}
QORSIM_PACKED(ZeroValues, ZeroValuesBody, (size_t n, float* to), (n, to))

// Links from .. to-1 of the model, of a stretch from link k1: their flows (0 where shut)
// into q, head losses into dh and status block (2 shut, 3 open) into status (each at its
// place in the stretch), their flows into the net inflow of the nodes they join. Without
// `all`, a link's own flags (status, state, a tank full or empty) tell whether it is shut:
// no tank is out of service and the link is no pump, whose speed may shut it.
#if defined(__x86_64__) && defined(__GNUC__)
// TakeLinks for links that are shut by their own flags alone, four a step in AVX2's lanes: a
// link's fields gathered from its record, its flow, head loss and status made in its lane,
// and the flows then added into the nodes' inflows one link after the other, in the links'
// order, as the plain loop adds them: the same values to the bit.
__attribute__((target("avx2"))) int TakeOwnLinksAvx2(const LinkRt* links, const double* head, int k1, int from,
                                                     int to, double* inflow, double* q, double* dh,
                                                     float* status) {
    constexpr int kStride = int(sizeof(LinkRt) / sizeof(int));  // a record in ints
    static_assert(sizeof(LinkRt) % sizeof(double) == 0 && offsetof(LinkRt, q) % sizeof(double) == 0);
    static_assert(offsetof(LinkRt, user_closed) == offsetof(LinkRt, state) + 1 &&
                  offsetof(LinkRt, tank_blocked) == offsetof(LinkRt, state) + 2 &&
                  offsetof(LinkRt, state) % 4 == 0 && sizeof(LinkState) == 1);
    const int* ints = reinterpret_cast<const int*>(links);
    const double* doubles = reinterpret_cast<const double*>(links);
    constexpr int kFrom = int(offsetof(LinkRt, from) / sizeof(int)), kTo = int(offsetof(LinkRt, to) / sizeof(int)),
                  kFlags = int(offsetof(LinkRt, state) / sizeof(int)),
                  kQ = int(offsetof(LinkRt, q) / sizeof(double));
    const __m128i all = _mm_set1_epi32(-1), state = _mm_set1_epi32(0xff), own = _mm_set1_epi32(0xffff00),
                  closed_state = _mm_set1_epi32(int(LinkState::kClosed)), zero = _mm_setzero_si128();
    const __m128i step = _mm_setr_epi32(0, kStride, 2 * kStride, 3 * kStride);
    const __m256d every = _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), none = _mm256_setzero_pd();
    const __m128 open = _mm_set1_ps(3.0f), shut = _mm_set1_ps(2.0f);
    int k = from;
    // The four records' places in ints, a step further each time.
    __m128i at = _mm_add_epi32(_mm_set1_epi32(k * kStride), step);
    const __m128i next = _mm_set1_epi32(4 * kStride);
    for (; k + 4 <= to; k += 4, at = _mm_add_epi32(at, next)) {
        const __m128i flags = _mm_mask_i32gather_epi32(zero, ints + kFlags, at, all, 4);
        // Its state closed, or shut by the user or a tank.
        const __m128i closed =
            _mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(flags, state), closed_state),
                         _mm_xor_si128(_mm_cmpeq_epi32(_mm_and_si128(flags, own), zero), all));
        const __m128i ends_from = _mm_mask_i32gather_epi32(zero, ints + kFrom, at, all, 4);
        const __m128i ends_to = _mm_mask_i32gather_epi32(zero, ints + kTo, at, all, 4);
        const __m256d flow = _mm256_andnot_pd(
            _mm256_castsi256_pd(_mm256_cvtepi32_epi64(closed)),
            _mm256_mask_i32gather_pd(none, doubles + kQ, _mm_srli_epi32(at, 1), every, 8));
        const __m256d loss = _mm256_sub_pd(_mm256_mask_i32gather_pd(none, head, ends_from, every, 8),
                                           _mm256_mask_i32gather_pd(none, head, ends_to, every, 8));
        const size_t i = size_t(k - k1);
        _mm256_storeu_pd(q + i, flow);
        _mm256_storeu_pd(dh + i, loss);
        _mm_storeu_ps(status + i, _mm_blendv_ps(open, shut, _mm_castsi128_ps(closed)));
        for (int j = 0; j < 4; ++j) {
            const LinkRt& l = links[k + j];
            inflow[l.to] += q[i + size_t(j)];
            inflow[l.from] -= q[i + size_t(j)];
        }
    }
    return k;
}
#endif

// The links from .. to - 1 one by one, each shut where closed_of says so.
template <class ClosedOf>
void TakeOneByOne(const HydraulicModel& model, int k1, int from, int to, ClosedOf closed_of, double* inflow,
                  double* q, double* dh, float* status) {
    const LinkRt* links = model.links.data();
    const double* head = model.head.data();
    for (int k = from; k < to; ++k) {
        const LinkRt& l = links[k];
        const bool closed = closed_of(l);
        // A shut link adds 0 to a node's inflow, which no -0 holds: no change.
        const double flow = closed ? 0.0 : l.q;
        inflow[l.to] += flow;
        inflow[l.from] -= flow;
        q[k - k1] = flow;
        dh[k - k1] = head[l.from] - head[l.to];
        status[k - k1] = closed ? 2.0f : 3.0f;
    }
}

// The links from .. to - 1 as TakeLinks takes them without `all`, where the processor's lanes
// serve (the links' records within the reach of their indexes); false where they do not.
bool TakeOwnLinksInLanes(const HydraulicModel& model, int k1, int from, int to, double* inflow, double* q,
                         double* dh, float* status) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (!packed::avx2 || model.links.size() > size_t(INT32_MAX / (sizeof(LinkRt) / sizeof(int))) - 4)
        return false;
    const int k = TakeOwnLinksAvx2(model.links.data(), model.head.data(), k1, from, to, inflow, q, dh, status);
    // The last few one by one.
    TakeOneByOne(model, k1, k, to, [](const LinkRt& l) { return HydraulicModel::ClosedByItself(l); }, inflow, q,
                 dh, status);
    return true;
#else
    (void)model, (void)k1, (void)from, (void)to, (void)inflow, (void)q, (void)dh, (void)status;
    return false;
#endif
}

void TakeLinks(const HydraulicModel& model, int k1, int from, int to, bool all, double* inflow, double* q,
               double* dh, float* status) {
    if (all)
        TakeOneByOne(model, k1, from, to, [&](const LinkRt& l) { return model.Closed(l); }, inflow, q, dh, status);
    else if (!TakeOwnLinksInLanes(model, k1, from, to, inflow, q, dh, status))
        TakeOneByOne(model, k1, from, to, [](const LinkRt& l) { return HydraulicModel::ClosedByItself(l); }, inflow,
                     q, dh, status);
}

// The setting block of the pumps and valves among links k0 .. k0+count-1, from the first
// of them, ruled[from]: a pump's speed (0 while shut), a valve's setting in the file's unit;
// and into kept (when not null) the hydraulics file's settings. Gives the place in `ruled`
// of the first link past them.
template <class Ruled>
size_t RuledSettings(const std::vector<Ruled>& ruled, size_t from, const LinkRt* links, int k0, int count,
                     const float* status, float* setting, float* kept) {
    size_t r = from;
    for (; r < ruled.size() && ruled[r].link < size_t(k0 + count); ++r) {
        const Ruled& one = ruled[r];
        const LinkRt& l = links[one.link];
        const size_t at = one.link - size_t(k0);
        const double raw = one.pump ? l.speed : l.setting;
        // The setting times 1 is the setting to the bit.
        setting[at] = float(one.pump ? (status[at] == 2.0f ? 0.0 : raw) : raw * one.scale);
        if (kept) kept[one.link] = float(raw);
    }
    return r;
}

// Where the node blocks go, one after the other: straight into the record when the receiver
// holds it whole, else through the piece buffer, which goes out as a piece whenever it is
// full; a block kept through the run goes out from where it is kept.
class NodeBlocks {
public:
    // `zeros`: as many zeros as there are nodes, when the receiver does not hold the record.
    NodeBlocks(RecordPieces& out, float* whole, float* buf, size_t cap, int nodes, const float* zeros)
        : out_(out), whole_(whole), buf_(buf), zeros_(zeros), cap_(cap), nodes_(size_t(nodes)) {}
    // The next block, made by fill(first, count, values) for runs of its nodes.
    template <class Fill>
    void Made(Fill fill) {
        if (whole_) {
            fill(0, int(nodes_), whole_ + next_);
            next_ += nodes_;
            return;
        }
        for (size_t n = 0; n < nodes_ && ok_;) {
            if (used_ == cap_) Flush();
            const size_t m = std::min(nodes_ - n, cap_ - used_);
            fill(int(n), int(m), buf_ + used_);
            n += m, used_ += m, next_ += m;
        }
    }
    // The next block, the values kept at `values` (null: all 0).
    void Kept(const float* values) {
        if (whole_) {
            if (values)
                CopyValues(values, nodes_, whole_ + next_);
            else
                ZeroValues(nodes_, whole_ + next_);
        } else {
            Flush();
            ok_ = ok_ && out_.Piece(next_, values ? values : zeros_, nodes_);
        }
        next_ += nodes_;
    }
    bool Finish() {
        Flush();
        return ok_;
    }

private:
    void Flush() {
        if (used_ > 0 && !whole_) ok_ = ok_ && out_.Piece(next_ - used_, buf_, used_);
        used_ = 0;
    }
    RecordPieces& out_;
    float *whole_, *buf_;
    const float* zeros_;
    size_t cap_, nodes_;
    size_t used_ = 0;  // the values in buf_, the last of them the one before next_
    size_t next_ = 0;  // the record's place of the next value
    bool ok_ = true;
};
}  // namespace

void Simulation::TellConstantBlocks(RecordPieces& records) const {
    const int N = model_.nn, L = int(model_.links.size());
    for (int c = demand_->Categories(); c < 5; ++c) records.Constant(NodeValue(N, c + 1, 0), size_t(N));
    for (const int block : {10, 11, 14})
        if (block != 14 || !quality_) records.Constant(NodeValue(N, block, 0), size_t(N));
    records.Constant(LinkValue(N, L, 1, 0), size_t(L));
}

bool Simulation::FillRecord(int64_t t, RecordPieces& out) const {
    const int N = model_.nn, L = int(model_.links.size());
    // The whole record made in the receiver's room when it has it, then given as one piece:
    // nothing copied.
    float* whole = out.Room(0, 14 * size_t(N) + 7 * size_t(L));
    if (!whole) {
        // No more room than the record takes: a small network's is small. The six link
        // blocks of a run of links that fits go out in one write.
        const size_t room = std::min(kPieceValues, std::max(size_t(N), 6 * size_t(L)));
        if (piece_.size() < room) piece_.resize(room);
    }
    const size_t cap = whole ? 0 : piece_.size();
    const bool ok = FillLinkBlocks(out, whole, piece_.data(), cap) &&
                    FillNodeBlocks(t, out, whole, piece_.data(), cap) &&
                    (!whole || out.Piece(0, whole, 14 * size_t(N) + 7 * size_t(L)));
    // The net inflows are wanted by this record alone: their room goes to what follows it.
    if (LetsGo(size_t(N) * sizeof(double))) inflow_.reset();
    return ok;
}

bool Simulation::FillLinkBlocks(RecordPieces& out, float* whole, float* buf, size_t cap) const {
    const int N = model_.nn, L = int(model_.links.size());
    // The net inflow of every node, made on the way.
    if (!inflow_) inflow_.reset(new double[size_t(N)]);
    ZeroDoubles(inflow_.get(), size_t(N));
    double* inflow = inflow_.get();
    const LinkRt* links = model_.links.data();
    // A link is shut by its status, its state or a tank full or empty, or by a tank taken out
    // of service or a pump at no speed: the tanks looked at once rather than at each link,
    // and the pumps on their own.
    char isolated = 0;
    for (const char c : model_.isolated) isolated |= c;
    // The hydraulics file's link blocks (flows, status, settings) of this state too, when the
    // run saves them: its writer then reads the links no more. The settings of the links that
    // are not pumps or valves stay as they were first made.
    float* kept = nullptr;
    if (keep_links_) {
        // The flows and status follow in each record, and so do the settings of the pumps
        // and valves (RuledSettings); the other links' settings stay as they are made here,
        // or as they were kept when the blocks went.
        if (kept_links_.size() != 3 * size_t(L)) {
            kept_links_.resize(3 * size_t(L));
            float* settings = kept_links_.data() + 2 * size_t(L);
            if (kept_settings_.size() == size_t(L))
                CopyValues(kept_settings_.data(), size_t(L), settings);
            else
                for (size_t k = 0; k < size_t(L); ++k) settings[k] = HbiSetting(links[k]);
        }
        kept = kept_links_.data();
    }
    // The diameters stay through the run: given from where they are kept.
    float* section = whole ? whole + 14 * size_t(N) : nullptr;
    if (whole)
        CopyValues(record_diameters_.data(), size_t(L), section);
    else if (L > 0 && !out.Piece(LinkValue(N, L, 1, 0), record_diameters_.data(), size_t(L)))
        return false;
    // The other six blocks in runs of links that fill the room, each run a stretch at a time:
    // the flows, head losses and status of a stretch, then its blocks from them.
    const int run = whole ? L : std::max(1, int(cap / 6));
    constexpr int kStretch = 512;
    double qs[kStretch], dhs[kStretch];
    size_t ruled_at = 0, pumps_at = 0;  // the first pump or valve of the run, the next pump
    for (int k0 = 0; k0 < L; k0 += run) {
        const int count = std::min(run, L - k0);
        float* lb[8];
        for (int b = 2; b <= 7; ++b)
            lb[b] = whole ? section + size_t(b - 1) * size_t(L) + size_t(k0)
                          : buf + size_t(b - 2) * size_t(count);
        for (int s0 = 0; s0 < count; s0 += kStretch) {
            const int m = std::min(kStretch, count - s0), k1 = k0 + s0;
            float* status = lb[6] + s0;
            int from = k1;
            for (size_t p = pumps_at; !isolated && p < pumps_.size() && pumps_[p] < size_t(k1 + m); ++p) {
                const int pump = int(pumps_[p]);
                TakeLinks(model_, k1, from, pump, false, inflow, qs, dhs, status);
                TakeLinks(model_, k1, pump, pump + 1, true, inflow, qs, dhs, status);
                from = pump + 1;
            }
            TakeLinks(model_, k1, from, k1 + m, isolated != 0, inflow, qs, dhs, status);
            const LinkStretch s{.q = qs,
                                .dh = dhs,
                                .diameter = record_diameters_.data() + k1,
                                .length = record_lengths_.data() + k1,
                                .hu = head_factor_,
                                .status = status,
                                .flow = lb[2] + s0,
                                .velocity = lb[3] + s0,
                                .loss = lb[4] + s0,
                                .unit_loss = lb[5] + s0,
                                .setting = lb[7] + s0,
                                .kept_flow = kept ? kept + k1 : nullptr,
                                .kept_status = kept ? kept + L + k1 : nullptr};
            LinkValues(s, m);
            // A pump's velocity block holds its power.
            for (; pumps_at < pumps_.size() && pumps_[pumps_at] < size_t(k1 + m); ++pumps_at) {
                const size_t i = pumps_[pumps_at] - size_t(k1);
                lb[3][size_t(s0) + i] = float(kGravity * gravity_ratio_ * qs[i] * (-dhs[i]));
            }
        }
        // The setting blocks of the pumps and valves of this run (both lists ascend, as the
        // runs do).
        ruled_at = RuledSettings(record_ruled_, ruled_at, links, k0, count, lb[6], lb[7],
                                 kept ? kept + 2 * size_t(L) : nullptr);
        if (whole) continue;
        // All the links in one run: their blocks stand together in the record.
        if (count == L) {
            if (!out.Piece(LinkValue(N, L, 2, 0), buf, 6 * size_t(L))) return false;
        } else {
            for (int b = 2; b <= 7; ++b)
                if (!out.Piece(LinkValue(N, L, b, k0), lb[b], size_t(count))) return false;
        }
    }
    links_kept_ = kept != nullptr;
    return true;
}

bool Simulation::FillNodeBlocks(int64_t t, RecordPieces& out, float* whole, float* buf, size_t cap) const {
    const int N = model_.nn, J = model_.nj;
    const DemandModel& demands = *demand_;
    // The blocks of categories no junction has hold zeros.
    if (!whole && demands.Categories() < 5 && zeros_.size() != size_t(N)) zeros_.assign(size_t(N), 0.0f);
    NodeBlocks blocks(out, whole, buf, cap, N, zeros_.data());
    // The junctions first .. first + count - 1 of a block, and its nodes that are not.
    auto junctions = [J](int first, int count) { return std::clamp(J - first, 0, count); };
    // Reservoirs and tanks enter no demand: what they consume is their net inflow.
    for (int c = 0; c < 5; ++c) {
        if (c >= demands.Categories()) {
            blocks.Kept(nullptr);
            continue;
        }
        blocks.Made([&](int first, int count, float* o) {
            const int j = junctions(first, count);
            demands.Column(c, t, first, j, o);
            ZeroValues(size_t(count - j), o + j);
        });
    }
    // The demand entered at each junction: the sums the demands of the solve were made from
    // when they hold at t (a junction has no more than the record's five categories), else
    // made again, a run of junctions at a time, for each block that needs them.
    const bool summed = demands.Categories() <= 5 && t >= demands_from_ && t < demands_until_ &&
                        demand_sum_.size() == size_t(J);
    const JunctionStretch all{model_.supply.data(),
                              model_.demand.data(),
                              model_.threshold.data(),
                              inflow_.get(),
                              summed ? demand_sum_.data() : nullptr,
                              any_threshold_};
    // take(stretch, n, m): junctions n .. n+m-1 of first .. first + count - 1, the stretch
    // from junction n, its demands entered there.
    constexpr int kRun = 256;
    auto entered = [&](int first, int count, auto take) {
        double e[kRun];
        const int end = first + junctions(first, count);
        for (int n = first; n < end;) {
            JunctionStretch s = all;
            s.supply += n, s.demand += n, s.threshold += n, s.inflow += n;
            int m = end - n;
            if (summed) {
                s.entered += n;
            } else {
                m = std::min(kRun, m);
                demands.Sum(t, 5, n, m, e);
                s.entered = e;
            }
            take(s, n, m);
            n += m;
        }
    };
    blocks.Made([&](int first, int count, float* o) {
        entered(first, count,
                [&](const JunctionStretch& s, int n, int m) { Narrowed(s.entered, m, o + (n - first)); });
        const int j = junctions(first, count);
        ZeroValues(size_t(count - j), o + j);
    });
    // What each node consumes, its percentage of the demand entered and its net inflow
    // beyond it; a tank consumes its net inflow.
    auto consumption = [&](ConsumedBlock what) {
        blocks.Made([&](int first, int count, float* o) {
            if (what == ConsumedBlock::kPercentage) {
                entered(first, count,
                        [&](const JunctionStretch& s, int n, int m) { Percentages(s, m, o + (n - first)); });
            } else {
                JunctionStretch s = all;
                s.supply += first, s.demand += first, s.threshold += first, s.inflow += first;
                if (what == ConsumedBlock::kConsumed)
                    Consumed(s, junctions(first, count), o);
                else
                    Excess(s, junctions(first, count), o);
            }
            const double* inflow = inflow_.get();
            for (int i = junctions(first, count); i < count; ++i) {
                const double c = inflow[first + i] * kSecondsPerHour;
                o[i] = what == ConsumedBlock::kConsumed     ? float(c)
                       : what == ConsumedBlock::kPercentage ? 100.0f
                                                            : float(inflow[first + i] * kSecondsPerHour - c);
            }
        });
    };
    consumption(ConsumedBlock::kConsumed);
    consumption(ConsumedBlock::kPercentage);
    consumption(ConsumedBlock::kExcess);
    blocks.Kept(record_grounds_.data());
    blocks.Kept(record_thresholds_.data());
    const double* head = model_.head.data();
    blocks.Made([&](int first, int count, float* o) {
        Pressures(head + first, model_.ground.data() + first, head_factor_, count, o);
    });
    blocks.Made([&](int first, int count, float* o) { Scaled(head + first, head_factor_, count, o); });
    if (quality_)
        blocks.Made([&](int first, int count, float* o) {
            for (int i = 0; i < count; ++i) o[i] = float(quality_->NodeValue(first + i));
        });
    else
        blocks.Kept(record_quality_.data());
    return blocks.Finish();
}

}  // namespace qorsim
