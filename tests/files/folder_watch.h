#pragma once
// What the system saw happen in a folder, or to one file by any of its names: inotify's events,
// read as they come. The oracle of the sweeps that judge what a command touched.
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pelmo::test {

class Watch {
public:
    // A folder's watch sees what is done under its names; a file's, what is done to the file
    // through any of its names.
    explicit Watch(const std::filesystem::path& place) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) ::inotify_add_watch(fd_, place.c_str(), IN_ALL_EVENTS);
    }
    ~Watch() {
        if (fd_ >= 0) ::close(fd_);
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    bool Working() const { return fd_ >= 0; }
    // The events since the last call: "read NAME MASK" for an open, a read or a close of a file
    // not written, "CHANGE NAME MASK" for anything else ("." for the watched place itself).
    std::vector<std::string> Events() {
        std::vector<std::string> events;
        alignas(inotify_event) char buffer[1 << 16];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) return events;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                const bool readOnly =
                    (e->mask & ~uint32_t(IN_OPEN | IN_ACCESS | IN_CLOSE_NOWRITE | IN_ISDIR)) == 0;
                events.push_back(std::string(readOnly ? "read " : "CHANGE ") + (e->len ? e->name : ".") +
                                 " " + std::to_string(e->mask));
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
    }

private:
    int fd_;
};

}  // namespace pelmo::test
