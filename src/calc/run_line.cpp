/*
 * Fills a string-table line with a results file's path and time of last change, both from the
 * identity kept at loading or, when that has no path, from the disk now.
 */
#include "calc/run_line.h"

#include <ctime>

#include "calc/results_stream.h"
#include "platform/fs.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {
// Replaces the first occurrence only; a text without the key stays unchanged.
void ReplaceKey(std::string& text, const std::string& key, const std::string& value) {
    if (const std::size_t at = text.find(key); at != std::string::npos) text.replace(at, key.size(), value);
}

std::string WrittenAt(int64_t modifiedNs) {
    // Nanoseconds to whole seconds, the fraction dropped: 1999999999 gives 1.
    const std::time_t seconds = std::time_t(modifiedNs / 1000000000);
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return "?";
    char text[32];
    // strftime returns 0 when the text does not fit, which gives "?" too.
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) ? std::string(text) : "?";
}
}  // namespace

std::string ResultsRunLine() {
    // The run the views show is the file as it was read, not what stands under its name now.
    const ResultsIdentity& loaded = LoadedResultsIdentity();
    std::string path = loaded.path, date = "?";
    if (!path.empty()) {
        date = WrittenAt(loaded.modifiedNs);
    } else {
        path = ResultsFilePath();
        if (const FileStamp stamp = StampOf(path); stamp.exists) date = WrittenAt(stamp.modifiedNs);
    }
    std::string line = Str(2262);
    ReplaceKey(line, "%File", path);
    ReplaceKey(line, "%Date", date);
    return line;
}

}  // namespace pelmo
