#pragma once
// A plain-text log book: one event line per call, CR LF ended, in the program's code page.
// A book to which nothing was written leaves no file behind. File-system failures do not
// reach the caller: they are reported through ErrorWriting (run-time error number and the
// action "Create", "WriteEvent" or "Closebook"), to which a caller may subscribe.
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

namespace pelmo {

class CLogBook {
public:
    CLogBook() = default;
    ~CLogBook();
    CLogBook(const CLogBook&) = delete;
    CLogBook& operator=(const CLogBook&) = delete;

    const std::string& Filename() const { return filename_; }
    bool NewEvents() const { return newEvents_; }

    // Starts a new book in the file, replacing an existing file; an empty name opens none.
    void CreateBook(const std::string& fileName);
    // Writes one line; empty text writes nothing.
    void WriteEvent(const std::string& text);
    // Closes the file and deletes it when no event was written.
    void CloseBook();

    std::function<void(int32_t errorNumber, const std::string& action)> ErrorWriting;

private:
    void RaiseError(int32_t number, const char* action);

    std::ofstream file_;
    std::string filename_;
    bool newEvents_ = false;
};

}  // namespace pelmo
