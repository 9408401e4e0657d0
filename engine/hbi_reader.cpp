// The hydraulics file read back: a later run takes its states one after the other in place
// of a calculation of its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/results_file.h"
#include "engine/words.h"
#include "platform/fs.h"

namespace qorsim {

namespace {
// A name's field: cut or filled with blanks to its width.
std::string Field(const std::string& text, size_t width) {
    std::string s = text.substr(0, std::min(text.size(), width));
    s.resize(width, ' ');
    return s;
}
// The interval of a record's head in whole seconds: false unless it runs forward, from
// `from` (where the interval before ended) on, and ends by `stop`. A later run takes the
// intervals one after the other as its clock.
bool HbiInterval(const char* head, int64_t from, int64_t stop, int64_t* t0, int64_t* t1) {
    double t[2];
    std::memcpy(t, head, 16);
    // Rounded only once known to lie within the period (a NaN does not).
    if (!(t[0] >= double(from) - 0.5 && t[0] <= t[1] && t[1] <= double(stop) + 0.5)) return false;
    *t0 = std::llround(t[0]), *t1 = std::llround(t[1]);
    return *t0 >= from && *t1 <= stop;
}
}  // namespace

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
              std::fread(&version, 4, 1, f_) == 1;
    if (!ok || version < 1 || version > kHbiVersion) return fail("is not a hydraulics file of this engine");
    if (version != kHbiVersion)
        return fail("was written by an earlier release of the engine: save the hydraulics again");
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
    // In whole seconds, as the run counts them. A steady state (one time) may have been run
    // with no step.
    start_ = std::llround(times[0]), stop_ = std::llround(times[1]), step_ = std::llround(times[2]);
    if (stop_ < start_ || step_ < 0 || (step_ == 0 && stop_ != start_))
        return fail(damaged + "its period is out of range");
    const long names_at = std::ftell(f_);
    const long long records_at = names_at + 16LL * (nodes_ + links_);
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // The records one after the other, each as long as its counts make it, up to the end,
    // their intervals running forward from the start to the stop.
    bool forward = true, starts = true;
    int64_t t0 = start_, t1 = start_;
    long long at = records_at;
    const long long end = ec ? -1 : (long long)size - 4;
    for (int32_t k = 0; k < count_ && at >= 0; ++k) {
        char head_bytes[kHbiRecordHead];
        int32_t counts[2];
        if (at + (long long)kHbiRecordHead > end ||
            ::pread(::fileno(f_), head_bytes, kHbiRecordHead, off_t(at)) != ssize_t(kHbiRecordHead)) {
            at = -1;
            break;
        }
        forward = forward && HbiInterval(head_bytes, t1, stop_, &t0, &t1);
        starts = starts && (k > 0 || t0 == start_);
        std::memcpy(counts, head_bytes + 16, 8);
        const size_t bytes = RecordBytes(counts[0], counts[1]);
        at = bytes == 0 ? -1 : at + (long long)bytes;
    }
    if (at < 0 || at != end)
        return fail(damaged + "its header announces " + std::to_string(count_) +
                    " records, which is not what it holds");
    if (!forward) return fail(damaged + "its records' times do not run forward within its period");
    if (!starts || t0 != stop_ || t1 != stop_) return fail(damaged + "its period does not match its records");
    char name[16];
    auto same = [&](const std::string& expected) {
        return std::fread(name, 1, 16, f_) == 16 &&
               Upper(std::string(name, 16)) == Upper(Field(expected, 16));
    };
    for (const Node& n : net.nodes)
        if (!same(n.name)) return fail("was made for another network (node " + n.name + ")");
    for (const Link& l : net.links)
        if (!same(l.name)) return fail("was made for another network (link " + l.name + ")");
    status_.assign(size_t(links_), kHbiOpen);
    settings_.assign(size_t(links_), 0.0f);
    ended_ = start_;
    return true;
}

size_t HbiReader::RecordBytes(int32_t listed, int32_t links) const {
    const int32_t junctions = nodes_ - tanks_;
    if (listed < -1 || listed > junctions || links < 0 || links > links_) return 0;
    return kHbiRecordHead + 4 * size_t(nodes_ + links_) + 8 * size_t(tanks_) +
           (listed < 0 ? 4 * size_t(junctions) : 8 * size_t(listed)) + 12 * size_t(links);
}

bool HbiReader::Next(HbiRecord* r) {
    if (!f_ || failed_ || read_ >= count_) return false;
    auto fail = [&](const char* why = "is cut short") {
        failed_ = true;
        failure_ = why;
        return false;
    };
    char head[kHbiRecordHead];
    int32_t counts[2];
    if (std::fread(head, 1, kHbiRecordHead, f_) != kHbiRecordHead) return fail();
    std::memcpy(counts, head + 16, 8);
    const size_t bytes = RecordBytes(counts[0], counts[1]);
    if (bytes == 0) return fail();
    buf_.resize((bytes - kHbiRecordHead) / 4);
    if (std::fread(buf_.data(), 1, bytes - kHbiRecordHead, f_) != bytes - kHbiRecordHead) return fail();
    // As Open found them, unless the file changed since.
    if (!HbiInterval(head, ended_, stop_, &r->t0, &r->t1))
        return fail("is damaged: its records' times do not run forward within its period");
    const size_t N = size_t(nodes_), L = size_t(links_), T = size_t(tanks_), J = N - T;
    const float* v = buf_.data();
    r->heads.assign(v, v + N);
    r->flows.assign(v + N, v + N + L);
    r->tank_volumes.resize(T);
    if (T > 0) std::memcpy(r->tank_volumes.data(), v + N + L, 8 * T);
    // The run would carry a value that is no number into every head and concentration.
    const auto finite = [](auto x) { return std::isfinite(x); };
    if (!std::all_of(r->heads.begin(), r->heads.end(), finite) ||
        !std::all_of(r->flows.begin(), r->flows.end(), finite) ||
        !std::all_of(r->tank_volumes.begin(), r->tank_volumes.end(), finite))
        return fail("is damaged: a record holds a head, flow or tank volume that is not a number");
    v += N + L + 2 * T;
    r->consumption.assign(J, NAN);
    if (counts[0] < 0) {
        std::copy_n(v, J, r->consumption.begin());
        v += J;
    } else {
        for (int32_t i = 0; i < counts[0]; ++i, v += 2) {
            int32_t n;
            std::memcpy(&n, v, 4);
            if (n < 0 || size_t(n) >= J)
                return fail("is damaged: a record names a junction the network does not have");
            r->consumption[size_t(n)] = v[1];
        }
    }
    for (int32_t i = 0; i < counts[1]; ++i, v += 3) {
        int32_t k;
        std::memcpy(&k, v, 4);
        if (k < 0 || size_t(k) >= L)
            return fail("is damaged: a record names a link the network does not have");
        status_[size_t(k)] = v[1];
        settings_[size_t(k)] = v[2];
    }
    r->status = status_;
    r->settings = settings_;
    ended_ = r->t1;
    ++read_;
    return true;
}

}  // namespace qorsim
