#pragma once
// The comment lines of a section or settings file that its writer does not write itself (a
// line a hand added, ";" and a remark): the readers pass them over, so a save that writes the
// file from its data puts them back where they stood, each after the line it followed in its
// section. One mechanism for every file the program writes anew from what it read.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelmo {

// A comment line of the file and the line it followed, known by what a writer writes again.
struct KeptComment {
    std::string text;      // the line as read
    std::string head;      // its section's head, normalised ("" before the first head)
    int32_t headIndex = 0;  // which of the file's heads of that name (from 0)
    // The data lines of the section before it (0: it follows the head), and the last of them
    // by its first word (upper case) and how many lines of the section before that one begin
    // with the same word.
    int32_t dataOrdinal = 0;
    std::string dataKey;
    int32_t keyOrdinal = 0;
    // The comment of the writer's own it follows directly ("" for none), normalised.
    std::string after;
    // The heads before its section's, in the file's order, by name and which of that name: a
    // section no longer written leaves the comment after the nearest of them still there.
    std::vector<std::pair<std::string, int32_t>> earlierHeads;
};

struct KeptComments {
    std::vector<KeptComment> lines;
    bool Empty() const { return lines.empty(); }
};

// True when the line holds nothing but a comment: its first character other than a blank or a
// tab is ";".
bool IsCommentLine(std::string_view line);

// What a writer makes in each language of the program (its comment blocks are in the language
// of the save that wrote them): `write` called once in each, the language then as it was. A
// text counts when `write` gives true, or as far as it got when it threw.
std::vector<std::string> TextsInEveryLanguage(const std::function<bool(std::string& text)>& write);

// The comment lines of the file's lines that no text of `own` writes in the same section: own
// holds what the file's writer writes from the data as read, in each language and each form it
// may write (its comment blocks differ by language). A comment the writer writes n times in a
// section is the writer's for its first n times there.
KeptComments CommentLinesKept(const std::vector<std::string>& lines, const std::vector<std::string>& own);
// The same of a whole text.
KeptComments CommentLinesKept(std::string_view text, const std::vector<std::string>& own);

// The written text with the kept comment lines put back, in their order and with the text's own
// line ends: each after the line it followed (found in its section by its place among the data
// lines, else by its first word), after the writer's comment it followed; a line no longer there
// leaves the comment after the data line before it in the section, and a section no longer there
// after the section before it.
std::string WithKeptComments(const KeptComments& kept, std::string_view written);

}  // namespace pelmo
