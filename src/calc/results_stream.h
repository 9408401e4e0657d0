#pragma once
// Binary reading of the results file: every read names its byte range, and a range that is
// not wholly inside the file (also one that a shrinking file no longer holds) is the
// run-time error "Input past end of file" instead of a short or stale read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/run_errors.h"

namespace pelmo {

// What tells the file the loaded results were read from: its name, size, the time of its
// last change and its header as read. A run of another network or of a changed copy put
// under the same name differs in at least one of them.
struct ResultsIdentity {
    std::string path;
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    std::string header;  // the first kResultsHeaderSize bytes (fewer in a shorter file)
    bool operator==(const ResultsIdentity&) const = default;
};

// The file of the loaded results is no longer the one they were read from (replaced,
// rewritten or cut short since). Its number is 59; what() says so, naming the file, in the
// user's language.
class ResultsFileChanged : public RunTimeError {
public:
    explicit ResultsFileChanged(const std::string& path);
};

class ResultsStream {
public:
    ResultsStream() = default;
    // Opens the file for reading; a missing or unreadable file throws RunTimeError (53, 70 ...),
    // and so does one that is no regular file (75), at once: a FIFO is never waited on. While
    // results are loaded, their file -- the path of the file they were read from, its name
    // in any letters -- must be the one they were read from (its size, time and header),
    // else ResultsFileChanged naming the file they were read from.
    explicit ResultsStream(const std::string& path);
    ~ResultsStream();
    ResultsStream(const ResultsStream&) = delete;
    ResultsStream& operator=(const ResultsStream&) = delete;

    void Open(const std::string& path);
    // The same without the check: the opening of a file to be read as new results.
    void OpenNew(const std::string& path);
    void Close();
    // The open file's identity as it is now.
    ResultsIdentity Identity() const;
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

// The file the loaded results were read from, set when they are stored in the model and
// forgotten when they close; while it is set every opening of that path is checked against it.
void SetLoadedResultsIdentity(ResultsIdentity identity);
void ForgetLoadedResultsIdentity();
// The file the loaded results were read from as it was then (an empty path when none are).
const ResultsIdentity& LoadedResultsIdentity();
// True when the loaded results' file (ResultsFilePath, found without regard to case) is
// there but no longer the one they were read from.
bool LoadedResultsFileChanged();

// A change of the loaded results' file is told once for the file as it stands (its stamp):
// every view that meets the same change afterwards (the time bar, an Info pick, each window
// a language switch renews) keeps what it shows without a word; another change is told
// again. True when this change was told already; else it counts as told from now on.
bool ResultsChangeToldBefore();
// Tells `text` (the change and what the views do about it) unless this change was told
// already; `always`: tells it whatever was told before, for a command that opens nothing
// because of the change.
void TellResultsFileChanged(const std::string& text, bool always = false);

// The results file of the loaded results: clsFiles.Path + clsFiles.OUTfile, the name found
// without regard to case.
std::string ResultsFilePath();

}  // namespace pelmo
