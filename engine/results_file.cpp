#include "engine/results_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QORSIM_AVX_LANES 1
#endif

#include "engine/packed.h"
#include "engine/words.h"
#include "platform/end_guard.h"
#include "platform/fs.h"

namespace qorsim {

namespace {
// Appends each name of `items` as a field of 16 characters, cut or filled with blanks: one
// block in place, where an append a name would cost a hundred instructions each.
template <class Items>
void AppendNames(std::string* out, const Items& items) {
    const size_t at = out->size();
    out->resize(at + 16 * items.size(), ' ');
    char* p = out->data() + at;
    for (const auto& item : items) {
        std::memcpy(p, item.name.data(), std::min<size_t>(item.name.size(), 16));
        p += 16;
    }
}
// Appends value(x) as 4 bytes for each x of `items`.
template <class Items, class Value>
void AppendWords(std::string* out, const Items& items, Value value) {
    const size_t at = out->size();
    out->resize(at + 4 * items.size());
    char* p = out->data() + at;
    for (const auto& item : items) {
        const auto v = value(item);
        static_assert(sizeof v == 4);
        std::memcpy(p, &v, 4);
        p += 4;
    }
}
// The reason of the last failed write or close, once: the first failure tells.
void NoteFailure(std::string* failure) {
    if (failure->empty()) *failure = errno ? std::strerror(errno) : "the write failed";
}

// Creates the temporary file a file is written under, a new file of the run's own: a file
// left under that name (by a run cut short) goes first, and so does the name where it is a
// second name of another file (perhaps outside the folder), which keeps its bytes. What is
// not a regular file of that name (a folder, a link), or a file the run may not replace
// (another user's) is left alone: the open fails, with the reason in *why; so it does where
// a file took the name between the two steps.
std::FILE* CreateTemporary(const std::string& temp, std::string* why) {
    const std::string os_temp = pelmo::OsPath(temp);
    if (std::string refused = CannotWrite(os_temp, true); !refused.empty()) {
        *why = temp + " " + refused;
        return nullptr;
    }
    errno = 0;
    if (::unlink(os_temp.c_str()) != 0 && errno != ENOENT) {
        NoteFailure(why);
        return nullptr;
    }
    const int fd = pelmo::OpenRegularFile(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW).fd;
    if (fd < 0) {
        NoteFailure(why);
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        NoteFailure(why);
        ::close(fd);
    }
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
std::FILE* CreateOverOld(const std::string& path, const std::string& temp, std::string* why) {
    struct stat st = {}, tt = {}, ft = {};
    const std::string os_path = pelmo::OsPath(path), os_temp = pelmo::OsPath(temp);
    if (::lstat(os_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return CreateTemporary(temp, why);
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
        return CreateTemporary(temp, why);
    }
    if (fd >= 0) ::close(fd);
    // A file the user may not write (or replace) stays: the run refuses it before it begins,
    // and one put there since is not removed either; nor is it when the temporary name is
    // taken by a file the run may not replace.
    for (const std::string& name : {path, temp})
        if (std::string refused = CannotWrite(pelmo::OsPath(name), true); !refused.empty()) {
            *why = name + " " + refused;
            return nullptr;
        }
    ::unlink(os_path.c_str());
    return CreateTemporary(temp, why);
}

// Closes a file written under its temporary name; on any failure (a write before, `ok`
// false, or the close, which writes what the stream still held) the temporary file goes.
bool CloseTemporary(std::FILE*& f, const std::string& temp, bool ok, std::string* failure) {
    errno = 0;
    if (std::fclose(f) != 0) {
        NoteFailure(failure);
        ok = false;
    }
    f = nullptr;
    std::error_code ec;
    if (!ok) std::filesystem::remove(pelmo::OsPath(temp), ec);
    return ok;
}

// Gives a file closed under its temporary name its own name; when it cannot, the temporary
// file goes and nothing takes the name. Only a regular file the user may write is replaced.
bool TakeName(const std::string& temp, const std::string& path, std::string* failure) {
    std::error_code ec;
    if (const std::string why = CannotWrite(pelmo::OsPath(path), true); !why.empty()) {
        *failure = path + " " + why;
        std::filesystem::remove(pelmo::OsPath(temp), ec);
        return false;
    }
    std::filesystem::rename(pelmo::OsPath(temp), pelmo::OsPath(path), ec);
    if (!ec) return true;
    *failure = ec.message();
    std::filesystem::remove(pelmo::OsPath(temp), ec);
    return false;
}

#if defined(QORSIM_AVX_LANES)
// MoveDown's steps of 32 bytes where the processor has AVX; gives where it stopped.
__attribute__((target("avx"))) size_t MoveDownAvx(char* to, const char* from, size_t n) {
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)));
    return i;
}
#endif

// Copies n bytes in 16-byte steps (32 with AVX), each read before it is written, so that `to`
// may also be an earlier place of the same buffer (to < from): memcpy and memmove make a long
// stretch a string instruction, which counts as one for each byte it moves.
void MoveDown(char* to, const char* from, size_t n) {
    size_t i = 0;
#if defined(QORSIM_AVX_LANES)
    if (packed::avx) i = MoveDownAvx(to, from, n);
#endif
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
#endif
    for (; i < n; ++i) to[i] = from[i];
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
    // left over from the last stretch, and a stretch: what is left over moves to the buffer's
    // start before each stretch that would not fit behind it, less than a window's bytes, where
    // a room of more stretches would hold as many bytes again through the whole run.
    size_ = span > 0 ? kWindow + span : 0;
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
            MoveDown(buffer_.get(), buffer_.get() + (keep - base_), size_t(upto - keep));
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

// Closes and removes a temporary file this writer made, open or closed whole (`closed`, then
// cleared); nothing when it made none or it has taken its name.
void CloseAndRemove(std::FILE*& f, bool* closed, const std::string& temp) {
    if (!f && !*closed) return;
    if (f) std::fclose(f);
    f = nullptr;
    *closed = false;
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
    pelmo::AtEnd([this] { Abort(); });
}

void RangeLanes::Start(float low, float high) {
    for (size_t i = 0; i < 8; ++i) lo[i] = low, hi[i] = high;
}

#if defined(QORSIM_AVX_LANES)
namespace {
// Where the processor has AVX (packed::avx), the eight lanes stand in one register: half the
// instructions of the two that SSE2 takes, the same values to the bit.
__attribute__((target("avx"))) size_t TakeEights(float* lo, float* hi, const float* x, size_t i, size_t stop,
                                                 size_t first) {
    __m256 a = _mm256_loadu_ps(lo), b = _mm256_loadu_ps(hi);
    // Four eights a turn, one after the other into the same lanes: the order stays.
    for (; i + 32 <= stop; i += 32)
        for (size_t k = 0; k < 32; k += 8) {
            const __m256 v = _mm256_loadu_ps(x + (i + k - first));
            a = _mm256_min_ps(v, a);
            b = _mm256_max_ps(v, b);
        }
    for (; i + 8 <= stop; i += 8) {
        const __m256 v = _mm256_loadu_ps(x + (i - first));
        a = _mm256_min_ps(v, a);
        b = _mm256_max_ps(v, b);
    }
    _mm256_storeu_ps(lo, a);
    _mm256_storeu_ps(hi, b);
    return i;
}
}  // namespace
#endif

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
#if defined(QORSIM_AVX_LANES)
    if (packed::avx && i + 8 <= std::min(end, whole))
        i = TakeEights(lo, hi, x, i, std::min(end, whole), first);
#endif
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
    f_ = CreateOverOld(path, temp_, &failure_);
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
    AppendNames(&held_, net.nodes);
    AppendNames(&held_, net.links);
    const auto& ls = net.links;
    AppendWords(&held_, ls, [](const Link& l) { return int32_t(l.from + 1); });
    AppendWords(&held_, ls, [](const Link& l) { return int32_t(l.to + 1); });
    AppendWords(&held_, ls, [](const Link& l) { return int32_t(l.kind); });
    AppendWords(&held_, ls, [](const Link& l) { return IsPipe(l.kind) ? float(l.length) : 0.0f; });
    AppendWords(&held_, ls,
                [](const Link& l) { return IsPipe(l.kind) || IsValve(l.kind) ? float(l.diameter) : 0.0f; });
    AppendWords(&held_, ls, [](const Link& l) { return IsPipe(l.kind) ? float(l.roughness) : 0.0f; });
    AppendWords(&held_, ls,
                [](const Link& l) { return IsPipe(l.kind) || IsValve(l.kind) ? float(l.local_loss) : 0.0f; });
    AppendWords(&held_, ls, [](const Link& l) { return float(l.bulk); });
    AppendWords(&held_, ls, [](const Link& l) { return float(l.wall); });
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
        if (!constant_[q] || !any_record_) lanes_[q].Take(v + (i - at), first, n, size);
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

void OutWriter::Constant(size_t at, size_t count) {
    const size_t N = size_t(nodes_), L = size_t(links_);
    for (size_t q = 0; q < 19; ++q) {
        const size_t size = q < 14 ? N : L, first = q < 14 ? q * N : 14 * N + (q - 14) * L;
        if (size > 0 && first >= at && first + size <= at + count) constant_[q] = true;
    }
}

bool OutWriter::Done(int, int64_t) {
    if (!f_) return false;
    any_record_ = true;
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
    closed_ = CloseTemporary(f_, temp_, ok, &failure_);
    return closed_;
}

bool OutWriter::Commit() {
    if (!closed_) return false;
    closed_ = false;
    return TakeName(temp_, path_, &failure_);
}

void OutWriter::Abort() {
    CloseAndRemove(f_, &closed_, temp_);
}

// Hydraulics file: "QHBI", version, counts N T L P H V, record count, start, stop and
// hydraulic step (s, doubles), formula, node and link names (16 characters); then per
// hydraulic interval a record, and "QHBI" at the end. A record: t0, t1 (doubles), the
// number S of junction consumptions it lists (-1: all of them follow as a block) and the
// number C of links whose status or setting it gives (int32), node heads and link flows
// (m3/h) (floats), tank volumes (doubles); then S pairs (junction, consumption in m3/h) or
// the block of every junction's consumption; then C triples (link, status, setting). A
// junction not listed consumes its demand at t0; a link not listed keeps the status and
// setting of the record before (before the first: open, 3, and setting 0). Most intervals
// change neither, and a record then holds little more than the heads and flows.
namespace {
// Whether two values differ to the bit (so that 0 and -0 are told apart, and a NaN is the
// same as itself): a value the file leaves out is taken back exactly.
inline bool Differs(float a, float b) {
    return std::bit_cast<uint32_t>(a) != std::bit_cast<uint32_t>(b);
}
inline bool Differs(double a, double b) {
    return std::bit_cast<uint64_t>(a) != std::bit_cast<uint64_t>(b);
}

#if defined(QORSIM_AVX_LANES)
// Where the processor has AVX, the pairs that are the same to the bit counted four at a time
// by a 64-bit comparison; *done is where it stopped.
__attribute__((target("avx"))) int64_t SameAvx(const double* a, const double* b, size_t n, size_t* done) {
    __m128i s0 = _mm_setzero_si128(), s1 = _mm_setzero_si128();
    size_t i = 0;
    auto at = [](const double* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    for (; i + 4 <= n; i += 4) {
        s0 = _mm_sub_epi64(s0, _mm_cmpeq_epi64(at(a + i), at(b + i)));  // -1 where the same
        s1 = _mm_sub_epi64(s1, _mm_cmpeq_epi64(at(a + i + 2), at(b + i + 2)));
    }
    int64_t sums[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums), _mm_add_epi64(s0, s1));
    *done = i;
    return sums[0] + sums[1];
}
#endif

// How many of a[i], b[i] (i < n) differ to the bit, two pairs at a time where the processor
// compares them so (the compiler leaves the loop scalar).
int32_t CountDiffering(const double* a, const double* b, size_t n) {
    size_t i = 0;
    int64_t same = 0;
#if defined(QORSIM_AVX_LANES)
    if (packed::avx) same = SameAvx(a, b, n, &i);
#endif
#if defined(__SSE2__)
    __m128i lanes = _mm_setzero_si128();
    for (; i + 2 <= n; i += 2) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        // Both halves of a pair equal: all ones, -1, which the lane takes away.
        const __m128i halves = _mm_cmpeq_epi32(x, y);
        lanes =
            _mm_sub_epi64(lanes, _mm_and_si128(halves, _mm_shuffle_epi32(halves, _MM_SHUFFLE(2, 3, 0, 1))));
    }
    int64_t sums[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums), lanes);
    same += sums[0] + sums[1];
#endif
    int64_t count = int64_t(i) - same;
    for (; i < n; ++i) count += Differs(a[i], b[i]);
    return int32_t(count);
}

// out[i] = float(x[i]), four at a time.
QORSIM_PACKED_INLINE void NarrowedBody(const double* x, size_t n, float* out) {
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        packed::D4 v;
        packed::Get(v, x + i);
        packed::Put(out + i, v);
    }
    for (; i < n; ++i) out[i] = float(x[i]);
}
QORSIM_PACKED(Narrowed, NarrowedBody, (const double* x, size_t n, float* out), (x, n, out))

// Where a hydraulics record's bytes go, four at a time: straight into the file's held
// stretch (`place`), or through a buffer of a few pages written at its place in the file
// whenever it fills.
class RecordSink {
public:
    explicit RecordSink(char* place) : place_(place) {}
    RecordSink(std::FILE* f, long long at, std::vector<float>* buffer) : f_(f), at_(at), buf_(buffer) {}
    // Room for up to n words (*got of them), at least one; null when a write failed.
    float* Room(size_t n, size_t* got) {
        if (place_) {
            float* o = reinterpret_cast<float*>(place_ + used_);
            used_ += 4 * n;
            *got = n;
            return o;
        }
        if (used_ == buf_->size() && !Flush()) return nullptr;
        *got = std::min(n, buf_->size() - used_);
        float* o = buf_->data() + used_;
        used_ += *got;
        return o;
    }
    // n words together (a double, an int32 with its values); n no more than three.
    float* Whole(size_t n) {
        if (!place_ && buf_->size() - used_ < n && !Flush()) return nullptr;
        size_t got = 0;
        return Room(n, &got);
    }
    bool Bytes(const void* data, size_t words) {
        const char* p = static_cast<const char*>(data);
        for (size_t i = 0; i < words;) {
            size_t got = 0;
            float* o = Room(words - i, &got);
            if (!o) return false;
            if (got >= 16)
                MoveDown(reinterpret_cast<char*>(o), p + 4 * i, 4 * got);
            else
                std::memcpy(o, p + 4 * i, 4 * got);
            i += got;
        }
        return true;
    }
    // The values x[0] .. x[n-1] as floats.
    bool Narrow(const double* x, size_t n) {
        for (size_t i = 0; i < n;) {
            size_t got = 0;
            float* o = Room(n - i, &got);
            if (!o) return false;
            Narrowed(x + i, got, o);
            i += got;
        }
        return true;
    }
    // Values gen(0) .. gen(n-1).
    template <class Gen>
    bool Floats(size_t n, Gen gen) {
        for (size_t i = 0; i < n;) {
            size_t got = 0;
            float* o = Room(n - i, &got);
            if (!o) return false;
            for (size_t k = 0; k < got; ++k) o[k] = gen(i + k);
            i += got;
        }
        return true;
    }
    bool Flush() {
        if (place_ || used_ == 0) return true;
        const bool ok = WriteAt(f_, buf_->data(), 4 * used_, at_);
        at_ += (long long)(4 * used_), used_ = 0;
        return ok;
    }

private:
    char* place_ = nullptr;
    std::FILE* f_ = nullptr;
    long long at_ = 0;
    std::vector<float>* buf_ = nullptr;
    size_t used_ = 0;  // bytes at place_, else words in the buffer
};
}  // namespace

HbiWriter::~HbiWriter() {
    pelmo::AtEnd([this] { Abort(); });
}

bool HbiWriter::Open(const std::string& path, const Network& net, const EngineSettings& s) {
    path_ = path;
    temp_ = path + ".part";
    f_ = CreateOverOld(path, temp_, &failure_);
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
    const int32_t version = kHbiVersion;
    ok = ok && std::fwrite(&version, 4, 1, f_) == 1 && std::fwrite(head, 4, 6, f_) == 6;
    count_pos_ = std::ftell(f_);
    ok = ok && std::fwrite(&count_, 4, 1, f_) == 1;
    double times[3] = {double(s.start), double(std::max(s.stop, s.start)), double(s.hydraulic_step)};
    int32_t formula = int32_t(net.options.formula);
    ok = ok && std::fwrite(times, 8, 3, f_) == 3 && std::fwrite(&formula, 4, 1, f_) == 1;
    // The names in fields of 16, a few pages of them at a time.
    char names[4096];
    auto put_names = [&](const auto& items) {
        size_t used = 0;
        for (const auto& item : items) {
            if (used == sizeof names) ok = ok && std::fwrite(names, 1, used, f_) == used, used = 0;
            std::memset(names + used, ' ', 16);
            std::memcpy(names + used, item.name.data(), std::min<size_t>(item.name.size(), 16));
            used += 16;
        }
        ok = ok && std::fwrite(names, 1, used, f_) == used;
    };
    put_names(net.nodes);
    put_names(net.links);
    end_ = ok ? RecordsStart(f_) : -1;
    ok = ok && end_ >= 0;
    const size_t nn = net.nodes.size(), nl = net.links.size(), nt = net.tanks.size();
    status_.assign(nl, kHbiOpen);
    settings_.assign(nl, 0.0f);
    // The most a record takes: every junction's consumption and every link's status.
    state_bytes_ = kHbiRecordHead + 4 * (nn + nl) + 8 * nt + 4 * (nn - nt) + 12 * nl;
    ok = ok && windows_.Start(f_, end_, state_bytes_ <= WriteWindows::kLongestHeld ? state_bytes_ : 0);
    if (!ok) {
        NoteFailure(&failure_);
        Abort();
    }
    return ok;
}

void HbiLinkBlocks(const HydraulicModel& m, float* blocks) {
    const size_t nl = m.links.size();
    float* b = blocks;
    for (size_t i = 0; i < nl; ++i) {
        const LinkRt& l = m.links[i];
        const bool closed = m.Closed(l);
        b[i] = closed ? 0.0f : float(l.q * kSecondsPerHour);
        b[nl + i] = closed ? 2.0f : kHbiOpen;
        b[2 * nl + i] = HbiSetting(l);
    }
}

bool HbiWriter::State(const HydraulicState& st) {
    if (!f_) return false;
    const HydraulicModel& m = *st.model;
    const size_t nn = size_t(m.nn), nj = size_t(m.nj), nl = m.links.size();
    const size_t nt = st.tank_volumes.size();
    if (nl != status_.size() || kHbiRecordHead + 4 * (nn + nl) + 8 * nt + 4 * nj + 12 * nl != state_bytes_) {
        errno = EINVAL;
        NoteFailure(&failure_);
        Abort();
        return false;
    }
    // The links' blocks (flows, status, settings) as the record of the same time made them,
    // else made here from the links in one pass.
    const float* kept = st.links;
    if (!kept) {
        links_.resize(3 * nl);
        HbiLinkBlocks(m, links_.data());
        kept = links_.data();
    }
    auto status = [&](size_t i) { return kept[nl + i]; };
    auto setting = [&](size_t i) { return kept[2 * nl + i]; };
    auto changed = [&](size_t i) {
        return Differs(status(i), status_[i]) || Differs(setting(i), settings_[i]);
    };
    int32_t links = 0;
    // (A network without links has no blocks to compare: their data may be null.)
    if (nl > 0 && (std::memcmp(kept + nl, status_.data(), 4 * nl) != 0 ||
                   std::memcmp(kept + 2 * nl, settings_.data(), 4 * nl) != 0))
        for (size_t i = 0; i < nl; ++i) links += changed(i);
    const double* supply = m.supply.data();
    const double* demand = m.demand.data();
    const int32_t listed = CountDiffering(supply, demand, nj);
    // Listed when that is shorter than the block.
    const bool block = 2 * size_t(listed) > nj;
    const size_t bytes =
        kHbiRecordHead + 4 * (nn + nl) + 8 * nt + (block ? 4 * nj : 8 * size_t(listed)) + 12 * size_t(links);
    // A record within the stretch held is made where it goes.
    char* place = windows_.Holds() ? windows_.Room(end_, state_bytes_) : nullptr;
    if (windows_.Holds() && !place) {
        errno = EINVAL;
        NoteFailure(&failure_);
        Abort();
        return false;
    }
    // Else written through a buffer of a few pages (the simulation's, when it lends one)
    // rather than a copy of the whole record, which on a large network is as big as the rest
    // of a quality run's growth.
    std::vector<float>& buf = st.room ? *st.room : buf_;
    if (!place && buf.size() < 4096) buf.resize(4096);
    RecordSink out = place ? RecordSink(place) : RecordSink(f_, end_, &buf);
    const double t[2] = {double(st.t0), double(st.t1)};
    const int32_t counts[2] = {block ? -1 : listed, links};
    bool ok = out.Bytes(t, 4) && out.Bytes(counts, 2);
    ok = ok && out.Narrow(m.head.data(), nn);
    ok = ok && out.Bytes(kept, nl);
    ok = ok && (nt == 0 || out.Bytes(st.tank_volumes.data(), 2 * nt));
    if (block)
        ok = ok && out.Floats(nj, [&](size_t n) { return float(supply[n] * kSecondsPerHour); });
    else
        for (size_t n = 0; n < nj && ok && listed > 0; ++n) {
            if (!Differs(supply[n], demand[n])) continue;
            float* o = out.Whole(2);
            const int32_t at = int32_t(n);
            ok = o != nullptr;
            if (ok) std::memcpy(o, &at, 4), o[1] = float(supply[n] * kSecondsPerHour);
        }
    for (size_t i = 0; i < nl && ok && links > 0; ++i) {
        if (!changed(i)) continue;
        status_[i] = status(i);
        settings_[i] = setting(i);
        float* o = out.Whole(3);
        const int32_t at = int32_t(i);
        ok = o != nullptr;
        if (ok) std::memcpy(o, &at, 4), o[1] = status_[i], o[2] = settings_[i];
    }
    ok = ok && out.Flush();
    end_ += (long long)bytes;
    ++count_;
    if (ok && windows_.Complete(end_)) return true;
    NoteFailure(&failure_);
    Abort();
    return false;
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
    closed_ = CloseTemporary(f_, temp_, ok, &failure_);
    return closed_;
}

bool HbiWriter::Commit() {
    if (!closed_) return false;
    closed_ = false;
    return TakeName(temp_, path_, &failure_);
}

void HbiWriter::Abort() {
    CloseAndRemove(f_, &closed_, temp_);
}

}  // namespace qorsim
