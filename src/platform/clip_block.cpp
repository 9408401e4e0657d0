/*
 * Cuts a pasted block into rows, and a row into cells, as views into the caller's text, which must
 * therefore outlive the readers and the views they hand out.
 */
#include "platform/clip_block.h"

#include <string>

namespace pelmo {

ClipRowReader::ClipRowReader(std::string_view text, std::string_view blanks) {
    std::string ends(blanks);
    ends += "\r\n";
    const std::size_t last = text.find_last_not_of(ends);
    if (last == std::string_view::npos) return;
    // Only whole trailing rows go: with a tab as blank, "1\t\r\n\t\r\n" keeps the one row "1\t".
    const std::size_t end = text.find_first_of("\r\n", last);
    text_ = text.substr(0, end == std::string_view::npos ? text.size() : end);
}

bool ClipRowReader::Next(std::string_view& row) {
    if (at_ >= text_.size()) return false;
    const std::size_t end = text_.find_first_of("\r\n", at_);
    if (end == std::string_view::npos) {
        row = text_.substr(at_);
        at_ = text_.size();
        return true;
    }
    row = text_.substr(at_, end - at_);
    // CR LF is one line end.
    at_ = end + (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n' ? 2 : 1);
    return true;
}

bool ClipCellReader::Next(std::string_view& cell) {
    // A flag marks the end because the position cannot: after "a\t" it equals the row's length
    // while an empty cell is still due.
    if (done_) return false;
    const std::size_t tab = row_.find('\t', at_);
    if (tab == std::string_view::npos) {
        cell = row_.substr(at_);
        done_ = true;
        return true;
    }
    cell = row_.substr(at_, tab - at_);
    at_ = tab + 1;
    return true;
}

}  // namespace pelmo
