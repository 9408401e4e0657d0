#include "calc/run_line.h"

#include <ctime>

#include "calc/results_stream.h"
#include "platform/fs.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {
void ReplaceKey(std::string& text, const std::string& key, const std::string& value) {
    if (const std::size_t at = text.find(key); at != std::string::npos) text.replace(at, key.size(), value);
}

std::string WrittenAt(const std::string& path) {
    const FileStamp stamp = StampOf(path);
    if (!stamp.exists) return "?";
    const std::time_t seconds = std::time_t(stamp.modifiedNs / 1000000000);
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return "?";
    char text[32];
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) ? std::string(text) : "?";
}
}  // namespace

std::string ResultsRunLine() {
    const std::string path = ResultsFilePath();
    std::string line = Str(2262);
    ReplaceKey(line, "%File", path);
    ReplaceKey(line, "%Date", WrittenAt(path));
    return line;
}

}  // namespace pelmo
