#pragma once
// The comment lines of a section or settings file that its writer does not write itself (a
// line a hand added, ";" and a remark): the readers pass them over, so a save that writes the
// file from its data puts them back where they stood, each after the line of the same element
// it followed (a junction's line or one of its demand lines, a pipe, a rule by its text, a
// pattern's line by its place in the pattern). One mechanism for every file the program
// writes anew from what it read, in one pass over the file: the elements are found by a hash
// of their keys, never by searching the file again for each comment.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelmo {

// Which element a data line belongs to, as both the file read and the file written show it:
// the words that name it (upper case, blanks run together), which line of that name it is in
// its section, and which of the record's further lines (0: the record's own line; a junction's
// demand lines, a curve's rows, a section's closable pipes from 1).
struct ElementKey {
    std::string name;
    int32_t occurrence = 0;
    int32_t continuation = 0;
    // Since it was read, an editor removed the element, or changed it from `was` (a rule's text).
    bool removed = false;
    std::string was;
};

// A section of the file that holds kept comments, with the elements of its data lines in the
// order read (a comment whose element is no longer written goes after the nearest before it
// that still is).
struct KeptSection {
    std::string head;       // normalised ("" before the first head)
    int32_t headIndex = 0;  // which of the file's heads of that name (from 0)
    // The heads before it, in the file's order: a section no longer written leaves its
    // comments after the nearest of them still there.
    std::vector<std::pair<std::string, int32_t>> earlierHeads;
    std::vector<ElementKey> records;
};

// A comment line of the file and the line it followed.
struct KeptComment {
    std::string text;        // the line as read
    int32_t section = 0;     // in KeptComments::sections
    int32_t record = -1;     // the element's line it follows in its section (-1: none before it)
    std::string after;       // the writer's own comment it follows directly ("" none), normalised
    int32_t afterIndex = 1;  // which of that text since the element's line (a block of the
                             // writer's may hold one twice)
};

struct KeptComments {
    std::vector<KeptSection> sections;
    std::vector<KeptComment> lines;
    bool Empty() const { return lines.empty(); }
};

// A comment whose line the save no longer writes: where it stood and where it stands now.
// A comment whose element an editor changed follows it, and is told too: `gone` is the element
// as it was, `now` as it is.
struct MovedComment {
    std::string comment;  // the comment line
    std::string head;     // the section it stood in
    std::string gone;     // the element it followed, as a message names it
    std::string now;      // the line it follows now, as a message names it
    bool changed = false;
};

// What a save writes with the kept comments put back, and where they stand in it now (the
// kept comments of the file it wrote, for the next save).
struct PlacedComments {
    std::string text;
    KeptComments kept;
    std::vector<MovedComment> moved;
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
// The same of lines as views (of a file read into one buffer).
KeptComments CommentLinesKept(const std::vector<std::string_view>& lines,
                              const std::vector<std::string>& own);
// The same of a whole text.
KeptComments CommentLinesKept(std::string_view text, const std::vector<std::string>& own);

// The written text with the kept comment lines put back, in their order and with the text's
// own line ends: each after the line of the element it followed, after the writer's comment
// it followed. A comment whose element is no longer written stays at the element's place:
// after the nearest element before it that is still written (a closable pipe's after its
// section's line, passing over the other pipes of the section; or where the section's data
// begins), and is told in `moved`; a section no longer there leaves it after the section
// before it. Linear in the text and the comments.
PlacedComments PlaceKeptComments(const KeptComments& kept, std::string_view written);
// Its text alone.
std::string WithKeptComments(const KeptComments& kept, std::string_view written);

// Which of the files' names an element's rename reached: those of the network's files (the
// basic data, coordinates, reliability and pressure lines, the links' start states), of the
// control rules, of the water-quality data.
struct RenamedIn {
    bool network = true;
    bool rules = false;
    bool quality = false;
};
// A node (link false) or link renamed: the kept comments follow it under its new name.
void RenameInKeptComments(KeptComments& kept, bool link, std::string_view oldName, std::string_view newName,
                          RenamedIn in);

// A node (link false) or link gone from the network: its comments are told as gone at the next
// save and stand where its lines stood; an element given its name later does not take them.
void RemovedInKeptComments(KeptComments& kept, bool link, std::string_view name, RenamedIn in);

// A node or link whose line now stands in section `toHead` (its kind changed): the comments
// of its lines in the other sections of `heads` (the kind sections of one file) follow it there.
void MovedInKeptComments(KeptComments& kept, bool link, std::string_view name,
                         const std::vector<std::string_view>& heads, std::string_view toHead);

// The numbered entries of section `head` (patterns, curves) as an editor stored them: each
// number as it was and what it became (0: removed). Their comments follow them.
void RenumberedInKeptComments(KeptComments& kept, std::string_view head,
                              const std::vector<std::pair<int32_t, int32_t>>& became);

// The rules of the section `head` as an editor stored them: `before` their texts as it found
// them; for each rule now its text and the number (from 1) in `before` of the rule it was, 0
// for a new one. The comments follow each rule by that identity, not by its text: one whose
// rule went is told at its place, one whose rule was changed follows it and is told so.
struct StoredRule {
    std::string text;
    int32_t origin = 0;
};
void RulesStoredInKeptComments(KeptComments& kept, std::string_view head,
                               const std::vector<std::string>& before, const std::vector<StoredRule>& now);

}  // namespace pelmo
