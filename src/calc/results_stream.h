#pragma once
// Binary reading of the results file: every read names its byte range, and a range that is
// not wholly inside the file (also one that a shrinking file no longer holds) is the
// run-time error "Input past end of file" instead of a short or stale read.
#include <cstddef>
#include <cstdint>
#include <string>

namespace pelmo {

class ResultsStream {
public:
    ResultsStream() = default;
    // Opens the file for reading; a missing or unreadable file throws RunTimeError (53, 70 ...),
    // and so does one that is no regular file (75), at once: a FIFO is never waited on.
    explicit ResultsStream(const std::string& path);
    ~ResultsStream();
    ResultsStream(const ResultsStream&) = delete;
    ResultsStream& operator=(const ResultsStream&) = delete;

    void Open(const std::string& path);
    void Close();
    // The length when the file was opened.
    int64_t Length() const { return length_; }
    const std::string& Path() const { return path_; }

    // Reads n bytes from the 0-based offset; throws RunTimeError 62 when any of them lies
    // outside the file.
    void Read(int64_t offset, void* data, std::size_t n) const;
    int32_t ReadLong(int64_t offset) const;

private:
    int fd_ = -1;
    int64_t length_ = 0;
    std::string path_;
};

// The results file of the loaded results: clsFiles.Path + clsFiles.OUTfile, the name found
// without regard to case.
std::string ResultsFilePath();

}  // namespace pelmo
