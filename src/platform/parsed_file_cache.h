#pragma once
// The parsed and indexed form of a few small text files, kept while the files stay the same.
// A use looks at the file's stamp (identity, size and the times of its last changes) first:
// while the stamp is the one the kept form was checked against, the kept form is given
// without reading the file, so a look-up costs the same however large the file is. A stamp
// that changed (a change by another program or process) makes the file read again, and
// parsed again only when its bytes differ from those the kept form was made from.
//
// A file changed within the resolution of the file system's clock can keep its stamp: a
// stamp taken while the file's last change is that recent is not trusted, and the bytes are
// compared at each use until the change is old enough.
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/fs.h"

namespace pelmo {

template <class T>
class ParsedFileCache {
public:
    // Files larger than this are parsed on every use rather than kept.
    static constexpr std::size_t kLargestKept = 8u << 20;
    static constexpr std::size_t kEntries = 8;

    // The form parsed from the file at path as it is now (parse(bytes) when it must be made);
    // nullptr when the file cannot be read.
    template <class Parse>
    std::shared_ptr<const T> Get(const std::string& path, Parse&& parse) {
        struct stat st {};
        if (path.empty() || ::stat(OsPath(path).c_str(), &st) != 0) return nullptr;
        const Stamp now = StampOf(st);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (Entry* e = Find(path); e && e->trusted && e->stamp == now) return Front(e)->parsed;
        }
        std::unique_ptr<char[]> buffer;
        std::size_t size = 0;
        if (!ReadFileBuffer(path, buffer, size)) return nullptr;
        const std::string_view bytes(buffer.get(), size);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (Entry* e = Find(path); e && e->bytes == bytes) {
                e->stamp = now;
                e->trusted = Settled(st);
                return Front(e)->parsed;
            }
        }
        std::string text(bytes);
        std::shared_ptr<const T> parsed = std::make_shared<const T>(parse(text));
        Keep(path, std::move(text), parsed, now, Settled(st));
        return parsed;
    }

    // Keeps the form of bytes just written to path.
    void Put(const std::string& path, std::string bytes, std::shared_ptr<const T> parsed) {
        struct stat st {};
        if (::stat(OsPath(path).c_str(), &st) != 0) return Forget(path);
        Keep(path, std::move(bytes), std::move(parsed), StampOf(st), Settled(st));
    }

    // Writes bytes to path in place of the file and keeps their form (parse(bytes)); a write
    // that failed forgets the file. False when the write failed.
    template <class Parse>
    bool Write(const std::string& path, std::string bytes, Parse&& parse) {
        if (!ReplaceFileContents(path, bytes)) {
            Forget(path);
            return false;
        }
        std::shared_ptr<const T> parsed = std::make_shared<const T>(parse(bytes));
        Put(path, std::move(bytes), std::move(parsed));
        return true;
    }

    // Forgets what was kept of path (a write that failed leaves the file unknown).
    void Forget(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        Drop(path);
    }

private:
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{}, changed{};
        bool operator==(const Stamp& o) const {
            return device == o.device && inode == o.inode && size == o.size &&
                   modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
                   changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
        }
    };
    struct Entry {
        std::string path, bytes;
        std::shared_ptr<const T> parsed;
        Stamp stamp;
        bool trusted = false;  // the stamp alone tells the file unchanged
    };

    static Stamp StampOf(const struct stat& st) {
        return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }
    // Whether the file's last change is older than its clock's resolution, so that a later
    // change must give another stamp: whole seconds (no nanoseconds) on coarse file systems,
    // a few scheduler ticks on others.
    static bool Settled(const struct stat& st) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const bool coarse = st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0;
        const long long window = coarse ? 2'000'000'000LL : 50'000'000LL;
        auto ns = [](const timespec& t) { return (long long)t.tv_sec * 1'000'000'000LL + t.tv_nsec; };
        const long long last = std::max(ns(st.st_mtim), ns(st.st_ctim));
        return ns(now) - last >= window;
    }

    Entry* Find(const std::string& path) {
        for (Entry& e : entries_)
            if (e.path == path) return &e;
        return nullptr;
    }
    // The entry moved to the front (the most recently used).
    Entry* Front(Entry* e) {
        const auto at = entries_.begin() + (e - entries_.data());
        std::rotate(entries_.begin(), at, at + 1);
        return &entries_.front();
    }
    void Keep(const std::string& path, std::string bytes, std::shared_ptr<const T> parsed, const Stamp& stamp,
              bool trusted) {
        std::lock_guard<std::mutex> lock(mutex_);
        Drop(path);
        if (bytes.size() > kLargestKept) return;
        entries_.insert(entries_.begin(), Entry{path, std::move(bytes), std::move(parsed), stamp, trusted});
        if (entries_.size() > kEntries) entries_.pop_back();
    }
    void Drop(const std::string& path) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->path == path) {
                entries_.erase(it);
                return;
            }
    }
    std::mutex mutex_;
    std::vector<Entry> entries_;  // the most recently used first
};

}  // namespace pelmo
