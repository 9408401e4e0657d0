/*
 * Turns the text of a file into points and hands them to the map through DataPoints.
 * ReadDataPoints empties the shared state first, has the bytes parsed, copies the points over and
 * only then turns a fault into a message. DataPointsLoaded becomes true only after a parse without
 * a fault. The parser touches no shared state and shows no message: points, fault and the number
 * left out come back together.
 */
#include "mapedit/data_points.h"

#include <cerrno>
#include <charconv>
#include <cmath>

#include "model/run_errors.h"
#include "platform/fs.h"
#include "platform/shown_text.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

bool Blank(char c) {
    return c == ' ' || c == '\t';
}

// A whole word as a number with a decimal point: an optional sign, digits with one point,
// an optional exponent. Anything else (a regional comma, letters, "inf") is no number.
bool ReadNumber(std::string_view word, double& value) {
    // from_chars takes a minus but no plus, so a leading one is removed first: "+2.5" reads as
    // 2.5.
    if (!word.empty() && word.front() == '+') word.remove_prefix(1);
    if (word.empty() || word.front() == '+') return false;
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, value, std::chars_format::general);
    // The word must be used up to its end, so "12a" fails; isfinite refuses "inf" and "nan", which
    // from_chars accepts.
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

void Replace(std::string& text, const std::string& placeholder, const std::string& value) {
    // The search resumes behind the inserted value, so a value that contains its own placeholder
    // cannot loop forever.
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

}  // namespace

DataPointsParse ParseDataPoints(std::string_view text, std::size_t limit) {
    DataPointsParse r;
    double triple[3] = {0, 0, 0};
    int32_t have = 0;
    int32_t line = 1;
    // Numbers gather across line ends: "1 2" on one line and "3" on the next make the point (1, 2,
    // 3).
    auto take = [&](double v) {
        triple[have++] = v;
        if (have < 3) return;
        have = 0;
        // Past the limit points are only counted while reading goes on, so a fault further down is
        // still found.
        if (r.points.size() < limit)
            r.points.push_back({triple[0], triple[1], triple[2]});
        else
            ++r.ignored;
    };
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        // One line: fields end at a comma, at blanks or at the line's end.
        bool afterComma = false;  // a comma ended the last field
        while (i < n && text[i] != '\n' && text[i] != '\r') {
            if (Blank(text[i])) {
                ++i;
                continue;
            }
            if (text[i] == ',') {
                // Two commas with nothing between them: an empty field, read as 0.
                if (afterComma) take(0);
                // Blanks leave this flag alone, so "1, ,3" reads as 1, 0, 3 just like "1,,3".
                afterComma = true;
                ++i;
                continue;
            }
            const std::size_t start = i;
            while (i < n && text[i] != ',' && !Blank(text[i]) && text[i] != '\n' && text[i] != '\r') ++i;
            const std::string_view word = text.substr(start, i - start);
            double v = 0;
            if (!ReadNumber(word, v)) {
                r.errorNumber = kErrTypeMismatch;
                r.line = line;
                r.word = std::string(word.substr(0, 40));
                r.numbers = have;
                return r;
            }
            take(v);
            afterComma = false;
        }
        if (i < n && text[i] == '\r') ++i;
        if (i < n && text[i] == '\n') ++i;
        ++line;
    }
    if (have != 0) {
        r.errorNumber = kErrInputPastEnd;
        r.line = line - 1;
        r.numbers = have;
    }
    return r;
}

void ClearDataPoints() {
    DataPoints.ReDim(0, 0);
}

bool ReadDataPoints(const std::string& fileName) {
    ClearDataPoints();
    DataPointsLoaded = false;
    // The run-time error's description, the file, and what went wrong in it.
    auto report = [&](int32_t number, const std::string& detail) {
        Beep();
        MsgBox(ErrorDescription(number) + ": " + fileName + (detail.empty() ? "" : "\r\n" + detail),
               vbExclamation, DisplayName());
    };
    std::string bytes;
    if (fileName.empty()) {
        report(kErrBadFileName, "");
        return false;
    }
    if (!FileExists(fileName)) {
        report(kErrFileNotFound, "");
        return false;
    }
    if (!ReadFileContents(fileName, bytes)) {
        // errno is read as the argument, before the beep and the message box could change it.
        report(ErrorNumberFromErrno(errno), "");
        return false;
    }
    DataPointsParse parse = ParseDataPoints(bytes);
    // Bounds 0 to n leave element 0 unused. The copy comes before the fault test so that a partial
    // read keeps its points.
    DataPoints.ReDim(0, int32_t(parse.points.size()));
    for (std::size_t k = 0; k < parse.points.size(); ++k) DataPoints(int32_t(k + 1)) = parse.points[k];
    if (parse.errorNumber != 0) {
        std::string why = Str(parse.errorNumber == kErrTypeMismatch ? 2785 : 2786);
        Replace(why, "%File", fileName);
        Replace(why, "%Line", std::to_string(parse.line));
        Replace(why, "%Word", ShownText(parse.word));
        Replace(why, "%Count", std::to_string(parse.numbers));
        Replace(why, "%Points", std::to_string(parse.points.size()));
        report(parse.errorNumber, why);
        return false;
    }
    DataPointsLoaded = true;
    if (parse.ignored > 0) {
        std::string why = Str(2787);
        Replace(why, "%File", fileName);
        Replace(why, "%Ignored", std::to_string(parse.ignored));
        Replace(why, "%Limit", std::to_string(kMaxDataPoints));
        MsgBox(why, vbExclamation, DisplayName());
    }
    return true;
}

}  // namespace pelmo
