#include "engine/results_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/words.h"
#include "platform/fs.h"

namespace qorsim {

namespace {
std::string Field(const std::string& text, size_t width) {
    std::string s = text.substr(0, std::min(text.size(), width));
    s.resize(width, ' ');
    return s;
}
// The reason of the last failed write or close, once: the first failure tells.
void NoteFailure(std::string* failure) {
    if (failure->empty()) *failure = errno ? std::strerror(errno) : "the write failed";
}

// Creates (or empties) the temporary file a file is written under. What is not a regular
// file of that name (a folder, a link) is left alone: the open fails.
std::FILE* CreateTemporary(const std::string& temp) {
    const int fd =
        ::open(pelmo::OsPath(temp).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) ::close(fd);
    return f;
}

// Whether no one else has the file open (or mapped): a write lease is granted only then.
// Where leases are not to be had, the answer is no.
bool OpenHereOnly(int fd) {
#if defined(F_SETLEASE)
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) != 0) return false;
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    return true;
#else
    (void)fd;
    return false;
#endif
}

// Opens the temporary file a results (or hydraulics) file is written under, over the old
// file at `path` when there is one: the old file is moved to the temporary name and written
// over, its pages in the page cache taken again, which costs far less than freeing them and
// filling new ones (a long run's file is hundreds of megabytes). Only a file of ours with no
// other name, that no one has open (a results window reading it keeps the old results), is
// taken so, and only when nothing stands under the temporary name; any other old file the
// user may write is removed. Either way no old file remains under `path`.
std::FILE* CreateOverOld(const std::string& path, const std::string& temp) {
    struct stat st = {}, tt = {}, ft = {};
    const std::string os_path = pelmo::OsPath(path), os_temp = pelmo::OsPath(temp);
    if (::lstat(os_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return CreateTemporary(temp);
    const bool free_temp = ::lstat(os_temp.c_str(), &tt) != 0 && errno == ENOENT;
    int fd = -1;
    if (free_temp && st.st_nlink == 1 && st.st_uid == ::geteuid())
        fd = ::open(os_path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    // Still the file looked at, alone, and then under the temporary name.
    if (fd >= 0 && ::fstat(fd, &ft) == 0 && ft.st_ino == st.st_ino && ft.st_dev == st.st_dev &&
        ft.st_nlink == 1 && OpenHereOnly(fd) && ::rename(os_path.c_str(), os_temp.c_str()) == 0) {
        if (std::FILE* f = ::fdopen(fd, "wb")) return f;
        ::close(fd);
        ::unlink(os_temp.c_str());
        return CreateTemporary(temp);
    }
    if (fd >= 0) ::close(fd);
    // A file the user may not write stays: the run refuses it before it begins, and one put
    // there since is not removed either.
    if (!CannotWrite(os_path, true).empty()) {
        errno = EACCES;
        return nullptr;
    }
    ::unlink(os_path.c_str());
    return CreateTemporary(temp);
}

// Closes a file written under its temporary name and gives it its own name; on any
// failure the temporary file goes and nothing takes the name. Only a regular file the user
// may write is replaced.
bool CloseAndRename(std::FILE*& f, const std::string& temp, const std::string& path, bool ok,
                    std::string* failure) {
    errno = 0;
    if (std::fclose(f) != 0) {
        NoteFailure(failure);
        ok = false;
    }
    f = nullptr;
    std::error_code ec;
    if (ok) {
        const std::string why = CannotWrite(pelmo::OsPath(path), true);
        if (!why.empty()) {
            *failure = path + " " + why;
            ok = false;
        }
    }
    if (ok) std::filesystem::rename(pelmo::OsPath(temp), pelmo::OsPath(path), ec);
    if (ec) *failure = ec.message();
    if (!ok || ec) {
        std::filesystem::remove(pelmo::OsPath(temp), ec);
        return false;
    }
    return true;
}

// Writes n bytes at offset `at` of the file, past its stream's buffer (flushed before the
// first such write); false with errno set when they could not all be written.
bool WriteAt(std::FILE* f, const void* data, size_t n, long long at) {
    const char* p = static_cast<const char*>(data);
    errno = 0;
    while (n > 0) {
        const ssize_t w = ::pwrite(::fileno(f), p, n, off_t(at));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w, n -= size_t(w), at += w;
    }
    return true;
}

}  // namespace

bool WriteWindows::Start(std::FILE* f, long long from, size_t span) {
    f_ = f;
    held_from_ = from;
    base_ = from - from % (long long)kWindow;
    // Room for what of the first window stands before `from`, or for the part of a window
    // left over from the last stretch, and a stretch; and a window more, so that what is
    // left over moves to the buffer's start only every other stretch or so.
    size_ = span > 0 ? 2 * kWindow + span : 0;
    buffer_.reset(size_ > 0 ? new char[size_] : nullptr);
    span_ = span;
    return true;
}

bool WriteWindows::Put(long long at, const void* data, size_t n) {
    if (n == 0) return true;
    if (at >= held_from_ && at >= base_ && at + (long long)n <= base_ + (long long)size_) {
        char* place = buffer_.get() + (at - base_);
        if (place != data) std::memcpy(place, data, n);  // else made in place (Room)
        return true;
    }
    // Nothing goes past a stretch held: its bytes would be written over when it is.
    if (buffer_) {
        errno = EINVAL;
        return false;
    }
    return WriteAt(f_, data, n, at);
}

char* WriteWindows::Room(long long at, size_t n) {
    if (at >= held_from_ && at >= base_ && at + (long long)n <= base_ + (long long)size_)
        return buffer_.get() + (at - base_);
    return nullptr;
}

bool WriteWindows::Complete(long long upto, bool all) {
    if (!buffer_) return true;
    const long long window = (long long)kWindow;
    const long long end = all ? upto : upto - upto % window;
    if (end > held_from_) {
        if (!WriteAt(f_, buffer_.get() + (held_from_ - base_), size_t(end - held_from_), held_from_))
            return false;
        held_from_ = end;
    }
    // What is not written yet waits for the next stretch, from the start of its window:
    // moved to the buffer's start when that stretch would not fit behind it.
    if (upto - base_ + (long long)span_ > (long long)size_) {
        const long long keep = held_from_ - held_from_ % window;
        if (keep > base_ && upto > keep)
            std::memmove(buffer_.get(), buffer_.get() + (keep - base_), size_t(upto - keep));
        base_ = keep;
    }
    return true;
}

namespace {

// Where the records of a file begin, once its heading is written: its stream flushed, so
// that the records can go to their places directly.
long long RecordsStart(std::FILE* f) {
    errno = 0;
    return std::fflush(f) == 0 ? ::ftello(f) : -1;
}

// Closes and removes a temporary file this writer made; nothing when it made none.
void CloseAndRemove(std::FILE*& f, const std::string& temp) {
    if (!f) return;
    std::fclose(f);
    f = nullptr;
    std::error_code ec;
    std::filesystem::remove(pelmo::OsPath(temp), ec);
}
}  // namespace

void ChooseTimeUnit(int64_t step, std::string* word, double* seconds) {
    if (step >= 3600)
        *word = "HOUR", *seconds = 3600;
    else if (step >= 60)
        *word = "MIN ", *seconds = 60;
    else
        *word = "SEC ", *seconds = 1;
}

OutWriter::~OutWriter() {
    Abort();
}

void RangeLanes::Start(float low, float high) {
    for (size_t i = 0; i < 8; ++i) lo[i] = low, hi[i] = high;
}

void RangeLanes::Take(const float* x, size_t first, size_t count, size_t size) {
    // Value i of the block goes to lane i % 8, those past the block's last whole eight to
    // lane 0; a lane takes a value only when it is below (above) what the lane holds, so a
    // NaN never enters.
    const size_t whole = size - size % 8, end = first + count;
    auto one = [&](size_t i, float v) {
        const size_t lane = i < whole ? i % 8 : 0;
        lo[lane] = v < lo[lane] ? v : lo[lane];
        hi[lane] = hi[lane] < v ? v : hi[lane];
    };
    size_t i = first;
    for (; i < end && i % 8 != 0; ++i) one(i, x[i - first]);
#if defined(__SSE2__)
    // The compiler leaves the lanes scalar: packed by hand (minps and maxps keep their
    // second operand on a NaN, the lane's value).
    if (i + 8 <= std::min(end, whole)) {
        __m128 a0 = _mm_loadu_ps(lo), a1 = _mm_loadu_ps(lo + 4);
        __m128 b0 = _mm_loadu_ps(hi), b1 = _mm_loadu_ps(hi + 4);
        for (; i + 8 <= std::min(end, whole); i += 8) {
            const float* p = x + (i - first);
            const __m128 x0 = _mm_loadu_ps(p), x1 = _mm_loadu_ps(p + 4);
            a0 = _mm_min_ps(x0, a0);
            a1 = _mm_min_ps(x1, a1);
            b0 = _mm_max_ps(x0, b0);
            b1 = _mm_max_ps(x1, b1);
        }
        _mm_storeu_ps(lo, a0);
        _mm_storeu_ps(lo + 4, a1);
        _mm_storeu_ps(hi, b0);
        _mm_storeu_ps(hi + 4, b1);
    }
#endif
    for (; i < end; ++i) one(i, x[i - first]);
}

void RangeLanes::Finish(float* low, float* high) const {
    float a = lo[0], b = hi[0];
    for (size_t i = 1; i < 8; ++i) a = std::min(a, lo[i]), b = std::max(b, hi[i]);
    *low = a, *high = b;
}

bool OutWriter::Put(const void* data, size_t n) {
    if (!f_) return false;
    errno = 0;
    if (std::fwrite(data, 1, n, f_) == n) return true;
    NoteFailure(&failure_);
    return false;
}

bool OutWriter::PutHeld() {
    const bool ok = Put(held_.data(), held_.size());
    // Swapped out: assigning an empty string would keep the buffer (the short one is copied).
    std::string().swap(held_);
    return ok;
}

bool OutWriter::Open(const std::string& path, const Network& net, const OutHeader& h) {
    path_ = path;
    temp_ = path + ".part";
    f_ = CreateOverOld(path, temp_);
    if (!f_) return false;
    nodes_ = int(net.nodes.size());
    links_ = int(net.links.size());
    const int32_t N = nodes_, T = int32_t(net.tanks.size()), L = links_;
    const int32_t P = net.CountKind(LinkKind::kPump), H = net.CountKind(LinkKind::kHydrant);
    int32_t V = 0;
    for (const Link& l : net.links) V += IsValve(l.kind);
    // The header and the element section are gathered and written at once.
    held_.clear();
    held_.reserve(1324 + 16 * size_t(N + L + P + H) + 4 * size_t(9 * L + 6 * T));
    auto i32 = [&](int32_t v) { held_.append(reinterpret_cast<const char*>(&v), 4); };
    auto f32 = [&](float v) { held_.append(reinterpret_cast<const char*>(&v), 4); };
    auto text = [&](const std::string& s, size_t w) {
        const size_t n = std::min(s.size(), w);
        held_.append(s, 0, n);
        held_.append(w - n, ' ');
    };
    i32(kOutSignature);
    i32(kOutVersion);
    i32(N), i32(T), i32(L), i32(P), i32(H), i32(V);
    i32(net.quality.kind);
    i32(net.quality.kind == 3 && net.quality.trace_node >= 0 ? net.quality.trace_node + 1 : 0);
    i32(3);
    i32(h.formula), i32(h.trials), i32(h.segments);
    f32(h.start), f32(h.step), f32(0), f32(h.duration), f32(h.hydraulic_step);
    i32(0);
    f32(h.accuracy), f32(h.minimum_travel), f32(h.density), f32(h.viscosity), f32(h.diffusivity);
    for (const auto& t : net.title) text(t, 80);
    text(h.title0, 80);
    text(h.project_title, 80);
    text(h.project_file, 80);
    text(h.xy_file, 80);
    text(h.con_file, 80);
    text(h.phf_file, 80);
    text(h.hbi_file, 80);
    text(net.quality.kind == 1 ? net.quality.chemical : "", 16);
    text(net.quality.kind == 2 ? "hr" : net.quality.kind == 3 ? "%" : "mg/l", 4);
    text(h.time_unit, 4);
    // Element section.
    for (const Node& n : net.nodes) text(n.name, 16);
    for (const Link& l : net.links) text(l.name, 16);
    for (const Link& l : net.links) i32(l.from + 1);
    for (const Link& l : net.links) i32(l.to + 1);
    for (const Link& l : net.links) i32(int32_t(l.kind));
    for (const Link& l : net.links) f32(IsPipe(l.kind) ? float(l.length) : 0.0f);
    for (const Link& l : net.links) f32(IsPipe(l.kind) || IsValve(l.kind) ? float(l.diameter) : 0.0f);
    for (const Link& l : net.links) f32(IsPipe(l.kind) ? float(l.roughness) : 0.0f);
    for (const Link& l : net.links) f32(IsPipe(l.kind) || IsValve(l.kind) ? float(l.local_loss) : 0.0f);
    for (const Link& l : net.links) f32(float(l.bulk));
    for (const Link& l : net.links) f32(float(l.wall));
    for (const Tank& t : net.tanks) i32(t.node + 1);
    for (const Tank& t : net.tanks)
        f32(t.type == 2 ? float(t.diameter) : t.type == 3 ? -float(t.curve) : 0.0f);
    std::vector<float> lo, hi;
    for (const Tank& t : net.tanks) {
        double a = t.initial_level, b = t.initial_level;
        if (t.type == 2) a = t.min_level, b = t.max_level;
        if (t.type == 3)
            if (const TankCurve* c = FindTankCurve(net.tank_curves, t.curve); c && !c->points.empty()) {
                a = b = c->points.front().second;
                for (const auto& p : c->points) a = std::min(a, p.second), b = std::max(b, p.second);
            }
        lo.push_back(float(a * h.head_factor));
        hi.push_back(float(b * h.head_factor));
    }
    for (float v : lo) f32(v);
    for (float v : hi) f32(v);
    for (const Tank& t : net.tanks) f32(t.type == 2 ? float(t.min_volume) : 0.0f);
    for (const Tank& t : net.tanks) {
        double k = net.quality.global_bulk;
        for (const auto& [node, c] : net.quality.tank_bulk)
            if (node == t.node) k = c;
        f32(float(k));
    }
    for (const Link& l : net.links)
        if (l.kind == LinkKind::kPump) text(std::to_string(l.curve), 16);
    for (const Link& l : net.links)
        if (l.kind == LinkKind::kHydrant) text(std::to_string(l.curve), 16);
    stats_.assign(38, 0.0f);
    for (int i = 0; i < 38; i += 2) stats_[size_t(i)] = FLT_MAX, stats_[size_t(i) + 1] = -FLT_MAX;
    in_record_ = false;
    bool ok = PutHeld();
    if (ok) {
        record_at_ = RecordsStart(f_);
        ok = record_at_ >= 0;
        if (!ok) NoteFailure(&failure_);
        const size_t record = sizeof(float) * (14 * size_t(N) + 7 * size_t(L));
        ok = ok && windows_.Start(f_, record_at_, record <= WriteWindows::kLongestHeld ? record : 0);
    }
    if (!ok) Abort();
    return ok;
}

bool OutWriter::Piece(size_t at, const float* v, size_t count) {
    if (!f_) return false;
    if (!in_record_) {
        for (size_t q = 0; q < 19; ++q) lanes_[q].Start(stats_[2 * q], stats_[2 * q + 1]);
        in_record_ = true;
    }
    // The node blocks and the first five link blocks have statistics.
    const size_t N = size_t(nodes_), L = size_t(links_);
    for (size_t i = at, end = at + count; i < end;) {
        const bool node = i < 14 * N;
        const size_t size = node ? N : L, start = node ? 0 : 14 * N;
        if (size == 0) break;
        const size_t q = (i - start) / size + (node ? 0 : 14);
        if (q >= 19) break;
        const size_t first = (i - start) % size, n = std::min(end - i, size - first);
        lanes_[q].Take(v + (i - at), first, n, size);
        i += n;
    }
    if (windows_.Put(record_at_ + (long long)(at * sizeof(float)), v, count * sizeof(float))) return true;
    NoteFailure(&failure_);
    Abort();
    return false;
}

float* OutWriter::Room(size_t at, size_t count) {
    return f_ ? reinterpret_cast<float*>(
                    windows_.Room(record_at_ + (long long)(at * sizeof(float)), count * sizeof(float)))
              : nullptr;
}

bool OutWriter::Done(int, int64_t) {
    if (!f_) return false;
    if (in_record_)
        for (size_t q = 0; q < 19; ++q) lanes_[q].Finish(&stats_[2 * q], &stats_[2 * q + 1]);
    in_record_ = false;
    record_at_ += (long long)(sizeof(float) * (14 * size_t(nodes_) + 7 * size_t(links_)));
    if (windows_.Complete(record_at_)) return true;
    NoteFailure(&failure_);
    Abort();
    return false;
}

bool OutWriter::Finish(bool warnings) {
    if (!f_) return false;
    for (float& s : stats_)
        if (s == FLT_MAX || s == -FLT_MAX) s = 0;  // a block with no elements
    errno = 0;
    bool ok = windows_.Complete(record_at_, true) && ::fseeko(f_, off_t(record_at_), SEEK_SET) == 0;
    if (!ok) NoteFailure(&failure_);
    ok = ok && Put(stats_.data(), 38 * sizeof(float));
    int32_t flag = warnings ? 1 : 0, sig = kOutSignature;
    ok = ok && Put(&flag, 4) && Put(&sig, 4);
    // An old file written over may have been longer: it ends where this one does.
    if (ok) {
        errno = 0;
        const off_t end = ::ftello(f_);
        if (end < 0 || std::fflush(f_) != 0 || ::ftruncate(::fileno(f_), end) != 0) {
            NoteFailure(&failure_);
            ok = false;
        }
    }
    return CloseAndRename(f_, temp_, path_, ok, &failure_);
}

void OutWriter::Abort() {
    CloseAndRemove(f_, temp_);
}

// Hydraulics file: "QHBI", version, counts N T L P H V, record count, start, stop and
// hydraulic step (s, doubles), formula, node and link names (16 characters); then per
// hydraulic interval t0, t1 (doubles), node heads, node consumption (m3/h), link flows
// (m3/h), link status and setting (floats), tank volumes (doubles); then "QHBI".
HbiWriter::~HbiWriter() {
    Abort();
}

bool HbiWriter::Open(const std::string& path, const Network& net, const EngineSettings& s) {
    path_ = path;
    temp_ = path + ".part";
    f_ = CreateOverOld(path, temp_);
    if (!f_) return false;
    int32_t head[9] = {int32_t(net.nodes.size()),
                       int32_t(net.tanks.size()),
                       int32_t(net.links.size()),
                       net.CountKind(LinkKind::kPump),
                       net.CountKind(LinkKind::kHydrant),
                       0,
                       0,
                       0,
                       0};
    for (const Link& l : net.links) head[5] += IsValve(l.kind);
    bool ok = std::fwrite("QHBI", 1, 4, f_) == 4;
    int32_t version = 1;
    ok = ok && std::fwrite(&version, 4, 1, f_) == 1 && std::fwrite(head, 4, 6, f_) == 6;
    count_pos_ = std::ftell(f_);
    ok = ok && std::fwrite(&count_, 4, 1, f_) == 1;
    double times[3] = {double(s.start), double(std::max(s.stop, s.start)), double(s.hydraulic_step)};
    int32_t formula = int32_t(net.options.formula);
    ok = ok && std::fwrite(times, 8, 3, f_) == 3 && std::fwrite(&formula, 4, 1, f_) == 1;
    for (const Node& n : net.nodes) ok = ok && std::fwrite(Field(n.name, 16).data(), 1, 16, f_) == 16;
    for (const Link& l : net.links) ok = ok && std::fwrite(Field(l.name, 16).data(), 1, 16, f_) == 16;
    end_ = ok ? RecordsStart(f_) : -1;
    ok = ok && end_ >= 0;
    state_bytes_ = 16 + 4 * (2 * net.nodes.size() + 3 * net.links.size()) + 8 * net.tanks.size();
    ok = ok && windows_.Start(f_, end_, state_bytes_ <= WriteWindows::kLongestHeld ? state_bytes_ : 0);
    if (!ok) Abort();
    return ok;
}

bool HbiWriter::State(const HydraulicState& st) {
    if (!f_) return false;
    const HydraulicModel& m = *st.model;
    const double t[2] = {double(st.t0), double(st.t1)};
    const size_t nn = size_t(m.nn), nj = size_t(m.nj), nl = m.links.size();
    // A state that fits in the stretch held is made where it goes.
    if (windows_.Holds()) {
        char* p = 16 + 4 * (2 * nn + 3 * nl) + 8 * st.tank_volumes.size() == state_bytes_
                      ? windows_.Room(end_, state_bytes_)
                      : nullptr;
        if (!p) {
            errno = EINVAL;
            NoteFailure(&failure_);
            Abort();
            return false;
        }
        std::memcpy(p, t, 16);
        float* v = reinterpret_cast<float*>(p + 16);
        for (size_t n = 0; n < nn; ++n) v[n] = float(m.head[n]);
        v += nn;
        for (size_t n = 0; n < nj; ++n) v[n] = float(m.supply[n] * kSecondsPerHour);
        for (size_t n = nj; n < nn; ++n) v[n] = float(m.NetInflow(int(n)) * kSecondsPerHour);
        v += nn;
        if (st.links) {
            std::copy_n(st.links, 3 * nl, v);
        } else {
            for (size_t i = 0; i < nl; ++i) {
                const LinkRt& l = m.links[i];
                const bool closed = m.Closed(l);
                v[i] = closed ? 0.0f : float(l.q * kSecondsPerHour);
                v[nl + i] = closed ? 2.0f : 3.0f;
                v[2 * nl + i] = HbiSetting(l);
            }
        }
        v += 3 * nl;
        if (!st.tank_volumes.empty()) std::memcpy(v, st.tank_volumes.data(), 8 * st.tank_volumes.size());
        end_ += (long long)state_bytes_;
        ++count_;
        if (windows_.Complete(end_)) return true;
        NoteFailure(&failure_);
        Abort();
        return false;
    }
    // Written through a buffer of a few pages (the simulation's, when it lends one) rather
    // than a copy of the whole state, which on a large network is as big as the rest of a
    // quality run's growth; the links' three blocks in one pass over them. What fits in the
    // buffer goes out in one write: a few large writes cost the system far less than many.
    std::vector<float>& buf = st.room ? *st.room : buf_;
    const size_t want = std::max<size_t>(3, std::min<size_t>(4096, 2 * nn + 3 * nl));
    if (buf.size() < want) buf.resize(want);
    const size_t room = buf.size();
    float* b = buf.data();
    long long at = end_;
    bool ok = true;
    size_t used = 0;
    auto flush = [&] {
        ok = ok && WriteAt(f_, b, used * 4, at);
        at += (long long)(used * 4), used = 0;
    };
    auto put = [&](float v) {
        if (used == room) flush();
        b[used++] = v;
    };
    auto put_doubles = [&](const double* d, size_t n) {  // two floats' room each
        for (size_t i = 0; i < n; ++i) {
            if (room - used < 2) flush();
            std::memcpy(b + used, d + i, 8);
            used += 2;
        }
    };
    put_doubles(t, 2);
    for (size_t n = 0; n < nn; ++n) put(float(m.head[n]));
    for (size_t n = 0; n < nj; ++n) put(float(m.supply[n] * kSecondsPerHour));
    for (size_t n = nj; n < nn; ++n) put(float(m.NetInflow(int(n)) * kSecondsPerHour));
    // The three link blocks together when they fit, else in runs written to their places.
    const bool together = 3 * nl <= room;
    if (!together || room - used < 3 * nl) flush();
    const size_t run = together ? nl : room / 3;
    for (size_t k0 = 0; k0 < nl && ok; k0 += run) {
        const size_t count = std::min(run, nl - k0);
        float* flow = b + used;
        float* status = flow + count;
        float* setting = status + count;
        if (st.links) {
            std::copy_n(st.links + k0, count, flow);
            std::copy_n(st.links + nl + k0, count, status);
            std::copy_n(st.links + 2 * nl + k0, count, setting);
        } else {
            for (size_t i = 0; i < count; ++i) {
                const LinkRt& l = m.links[k0 + i];
                const bool closed = m.Closed(l);
                flow[i] = closed ? 0.0f : float(l.q * kSecondsPerHour);
                status[i] = closed ? 2.0f : 3.0f;
                setting[i] = HbiSetting(l);
            }
        }
        if (together) {
            used += 3 * nl;
        } else {
            const long long block = (long long)(nl * 4), first = at + (long long)(k0 * 4);
            ok = WriteAt(f_, flow, count * 4, first) && WriteAt(f_, status, count * 4, first + block) &&
                 WriteAt(f_, setting, count * 4, first + 2 * block);
        }
    }
    if (!together) at += (long long)(3 * nl * 4);
    put_doubles(st.tank_volumes.data(), st.tank_volumes.size());
    flush();
    end_ = at;
    ++count_;
    if (!ok) {
        NoteFailure(&failure_);
        Abort();
    }
    return ok;
}

bool HbiWriter::Finish() {
    if (!f_) return false;
    errno = 0;
    bool ok = windows_.Complete(end_, true) && ::fseeko(f_, off_t(end_), SEEK_SET) == 0 &&
              std::fwrite("QHBI", 1, 4, f_) == 4;
    ok = ok && std::fseek(f_, count_pos_, SEEK_SET) == 0 && std::fwrite(&count_, 4, 1, f_) == 1;
    // An old file written over may have been longer: it ends where this one does.
    ok = ok && std::fflush(f_) == 0 && ::ftruncate(::fileno(f_), off_t(end_ + 4)) == 0;
    if (!ok) NoteFailure(&failure_);
    return CloseAndRename(f_, temp_, path_, ok, &failure_);
}

void HbiWriter::Abort() {
    CloseAndRemove(f_, temp_);
}

HbiReader::~HbiReader() {
    Close();
}

void HbiReader::Close() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
}

bool HbiReader::Open(const std::string& path, const Network& net, std::string* error) {
    Close();
    failed_ = false;
    read_ = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        Close();
        return false;
    };
    std::string why;
    const int fd = OpenToRead(pelmo::OsPath(path), &why);
    if (fd >= 0 && !(f_ = ::fdopen(fd, "rb"))) ::close(fd);
    if (!f_) return fail(why.empty() ? "cannot be opened" : why);
    char magic[4];
    int32_t version = 0, head[6] = {}, formula = 0;
    double times[3] = {};
    bool ok = std::fread(magic, 1, 4, f_) == 4 && std::memcmp(magic, "QHBI", 4) == 0 &&
              std::fread(&version, 4, 1, f_) == 1 && version == 1;
    if (!ok) return fail("is not a hydraulics file of this engine");
    ok = std::fread(head, 4, 6, f_) == 6 && std::fread(&count_, 4, 1, f_) == 1 &&
         std::fread(times, 8, 3, f_) == 3 && std::fread(&formula, 4, 1, f_) == 1;
    if (!ok) return fail("is cut short");
    int32_t valves = 0;
    for (const Link& l : net.links) valves += IsValve(l.kind);
    const int32_t want[6] = {int32_t(net.nodes.size()),         int32_t(net.tanks.size()),
                             int32_t(net.links.size()),         net.CountKind(LinkKind::kPump),
                             net.CountKind(LinkKind::kHydrant), valves};
    if (!std::equal(head, head + 6, want) || count_ < 1)
        return fail("was made for another network (its counts differ)");
    nodes_ = head[0], tanks_ = head[1], links_ = head[2];
    // The header drives the run's length: it must agree with the records the file holds,
    // or a damaged header could make a tiny file ask for an endless run.
    const std::string damaged = "is damaged: ";
    constexpr double kMaxSeconds = 1e13;
    for (double t : times)
        if (!(std::fabs(t) <= kMaxSeconds)) return fail(damaged + "its period is out of range");
    // A steady state (one time) may have been run with no step.
    if (times[1] < times[0] || times[2] < 0 || (times[2] == 0 && times[1] != times[0]))
        return fail(damaged + "its period is out of range");
    start_ = std::llround(times[0]), stop_ = std::llround(times[1]), step_ = std::llround(times[2]);
    const long names_at = std::ftell(f_);
    const long records_at = names_at + 16L * long(nodes_ + links_);
    const long record = long(RecordBytes());
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size != uintmax_t(records_at) + uintmax_t(count_) * uintmax_t(record) + 4u)
        return fail(damaged + "its header announces " + std::to_string(count_) +
                    " records, which is not what it holds");
    double first[2] = {}, last[2] = {};
    if (std::fseek(f_, records_at, SEEK_SET) != 0 || std::fread(first, 8, 2, f_) != 2 ||
        std::fseek(f_, records_at + long(count_ - 1) * record, SEEK_SET) != 0 ||
        std::fread(last, 8, 2, f_) != 2 || std::fseek(f_, names_at, SEEK_SET) != 0)
        return fail("is cut short");
    if (std::llround(first[0]) != start_ || std::llround(last[0]) != stop_ || std::llround(last[1]) != stop_)
        return fail(damaged + "its period does not match its records");
    char name[16];
    auto same = [&](const std::string& expected) {
        return std::fread(name, 1, 16, f_) == 16 &&
               Upper(std::string(name, 16)) == Upper(Field(expected, 16));
    };
    for (const Node& n : net.nodes)
        if (!same(n.name)) return fail("was made for another network (node " + n.name + ")");
    for (const Link& l : net.links)
        if (!same(l.name)) return fail("was made for another network (link " + l.name + ")");
    return true;
}

size_t HbiReader::RecordBytes() const {
    return 16 + 4 * size_t(2 * nodes_ + 3 * links_) + 8 * size_t(tanks_);
}

bool HbiReader::Next(HbiRecord* r) {
    if (!f_ || failed_ || read_ >= count_) return false;
    double t[2];
    const size_t floats = size_t(2 * nodes_ + 3 * links_);
    buf_.resize(floats);
    r->tank_volumes.resize(size_t(tanks_));
    if (std::fread(t, 8, 2, f_) != 2 || std::fread(buf_.data(), 4, floats, f_) != floats ||
        std::fread(r->tank_volumes.data(), 8, size_t(tanks_), f_) != size_t(tanks_)) {
        failed_ = true;
        return false;
    }
    // Every interval lies within the period the header gives.
    const double lo = double(start_) - 0.5, hi = double(stop_) + 0.5;
    if (!(t[0] >= lo && t[0] <= hi && t[1] >= t[0] && t[1] <= hi)) {
        failed_ = true;
        return false;
    }
    r->t0 = std::llround(t[0]);
    r->t1 = std::llround(t[1]);
    auto take = [&](size_t from, size_t n, std::vector<float>* out) {
        out->assign(buf_.begin() + std::ptrdiff_t(from), buf_.begin() + std::ptrdiff_t(from + n));
    };
    const size_t N = size_t(nodes_), L = size_t(links_);
    take(0, N, &r->heads);
    take(N, N, &r->consumption);
    take(2 * N, L, &r->flows);
    take(2 * N + L, L, &r->status);
    take(2 * N + 2 * L, L, &r->settings);
    ++read_;
    return true;
}

}  // namespace qorsim
