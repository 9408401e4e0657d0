#pragma once
// The parsed and indexed form of a few small text files, kept while their bytes stay the
// same. Whoever uses it still reads the file every time (a change by another program or
// another process is seen at once) but parses and indexes it again only when the bytes
// differ from those it was made from.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelmo {

template <class T>
class ParsedFileCache {
public:
    // Files larger than this are parsed on every use rather than kept.
    static constexpr std::size_t kLargestKept = 8u << 20;
    static constexpr std::size_t kEntries = 8;

    // The form parsed from `bytes`, the contents of `path` now: the kept one when it was
    // made from the same bytes, else parse(std::string(bytes)), kept for the next use.
    template <class Parse>
    std::shared_ptr<const T> Get(const std::string& path, std::string_view bytes, Parse&& parse) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (std::size_t i = 0; i < entries_.size(); ++i)
                if (entries_[i].path == path && entries_[i].bytes == bytes) {
                    std::rotate(entries_.begin(), entries_.begin() + std::ptrdiff_t(i),
                                entries_.begin() + std::ptrdiff_t(i) + 1);
                    return entries_.front().parsed;
                }
        }
        std::string text(bytes);
        std::shared_ptr<const T> parsed = std::make_shared<const T>(parse(text));
        Put(path, std::move(text), parsed);
        return parsed;
    }

    // Keeps the form of bytes just written to path (or read from it).
    void Put(const std::string& path, std::string bytes, std::shared_ptr<const T> parsed) {
        std::lock_guard<std::mutex> lock(mutex_);
        Drop(path);
        if (bytes.size() > kLargestKept) return;
        entries_.insert(entries_.begin(), Entry{path, std::move(bytes), std::move(parsed)});
        if (entries_.size() > kEntries) entries_.pop_back();
    }

    // Forgets what was kept of path (a write that failed leaves the file unknown).
    void Forget(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        Drop(path);
    }

private:
    struct Entry {
        std::string path, bytes;
        std::shared_ptr<const T> parsed;
    };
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
