// The section files' own words and marks, and the checks of what is typed for them.
#include "files/file_keywords.h"

#include <algorithm>

#include "model/value_limits.h"
#include "platform/shown_text.h"
#include "platform/text1252.h"
#include "resources/string_table.h"

namespace pelmo {

bool IsListedWord(std::string_view word, std::span<const std::string_view> words) {
    for (std::string_view listed : words)
        if (EqualsNoCase(word, listed)) return true;
    return false;
}

bool HeadInFull(std::string_view line, std::string_view written) {
    const std::size_t end = std::min(line.find(';'), line.size());
    std::string words;
    for (std::size_t i = 0; i < end;) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        if (!words.empty()) words += ' ';
        for (; i < end && line[i] != ' ' && line[i] != '\t'; ++i) words += line[i];
    }
    return EqualsNoCase(words, written);
}

bool CommentFits(std::string_view comment, std::size_t width) {
    const std::size_t last = comment.find_last_not_of(' ');
    return last == std::string_view::npos || last < width;
}

std::string TitleLineRefusal(int32_t line, std::string_view text) {
    const std::string number = std::to_string(line);
    // The title is trimmed when the summary shows it again: an indented head ends it as well.
    const std::size_t first = text.find_first_not_of(' ');
    if (first != std::string_view::npos && text[first] == kHeadMark) return StrFilled(2849, {number});
    if (text.size() > kTitleLineWidth)
        return StrFilled(2850, {number, std::to_string(text.size()), std::to_string(kTitleLineWidth)});
    return {};
}

std::string ChemicalNameRefusal(std::string_view name) {
    const std::string_view word = TrimBlanksView(name);
    bool oneWord = FirstNonCp1252Byte(word).empty();
    for (char c : word) {
        const auto u = static_cast<unsigned char>(c);
        // What splits the analysis line's words, begins its comment, makes a number of the
        // word or makes it a head.
        if (u < 0x20 || u == 0x7F || c == ' ' || c == ',' || c == ';' || c == '.' || c == kHeadMark)
            oneWord = false;
    }
    if (oneWord && !IsListedWord(word, wqi_words::kAnalysisWords)) return {};
    return StrFilled(2851, {ShownText(word)});
}

std::string CommentRefusal(const std::string& caption, std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == 0 || first == std::string_view::npos) return {};
    return StrFilled(2832, {caption});
}

std::string ElementNameRefusal(const std::string& name, bool node) {
    if (!StorableElementName(name, std::size_t(node ? kNodeNameChars : kLinkNameChars)))
        return StrPlaced(node ? 2645 : 2685, {{"%Name", ShownText(name)}});
    if (IsListedWord(name, {&stf_words::kGlobal, 1}) || IsListedWord(name, stf_words::kRuleWords))
        return StrPlaced(node ? 2852 : 2853, {{"%Name", name}});
    return {};
}

}  // namespace pelmo
