#pragma once
// The basic-data reader's problems as the user is told them (each naming the file and the
// line), and what a read that went on past them leaves different from the file: the lines
// a save names before it writes the file over.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// Codes of the problems (the read's result after a Cancel): 2000 .. 2014 as bas_file.h has
// them; kBasProblemOther a failure without a code of its own.
inline constexpr int32_t kBasProblemOther = 0;

// What a problem's message names.
struct BasProblemFacts {
    int32_t code = kBasProblemOther;
    int32_t reasonId = 0;  // a line error's reason (a string id of files/section_text.h)
    int32_t lineNo = 0;    // the line told (0: none)
    std::string_view line;
    std::string_view word1;    // the line's first word
    std::string_view node;     // the node whose demand lines the message is about
    std::string_view endNode;  // a link's end node that was not found
    std::string_view link;     // the link named twice
    std::string_view section;  // a section head out of order
    bool tankSection = false;  // the node named twice is a reservoir's
    // A link's end node is no node of the file (not one left out for want of coordinates).
    bool endNotInFile = false;
    // The line told is one of the coordinates file's.
    bool xy = false;
};
// The message (without the closing question) and the title of its box.
std::string BasProblemText(const BasProblemFacts& facts);
std::string BasProblemTitle(const BasProblemFacts& facts);

// What the last read of the basic-data file left different from the file: each change at its
// line ("1e39 becomes 0", "node J01 is left out"), noted as the read meets it.
void ClearBasReadChanges();
void NoteBasReadChange(int32_t lineNo, const std::string& change);
// The same for the coordinates file, which the basic-data reader reads with it.
void NoteXyReadChange(int32_t lineNo, const std::string& change);
std::string XyReadChangesText();
// Whether the last read told a fault of the basic-data file itself, not only of the
// coordinates file read with it: only then is that file not read whole.
void NoteBasProblemTold(bool xy);
bool BasOwnProblemsTold();

// The links the last read left out (upper-cased names): a file naming one of them tells no
// fault of its own, as the read has told why the link is not there.
void NoteBasLinkLeftOut(const std::string& name);
bool BasLinkLeftOut(const std::string& name);
// Whether the last read told of links of one name (which keep the sections from being laid
// out: a file naming sections tells no fault of its own then).
void NoteBasLinksNamedTwice();
bool BasLinksNamedTwice();
// The changes in the file's order as a save's question lists them ("line 7: node J01 is left
// out; line 63: 1e39 becomes 0"): the first few, then how many more; "" when there are none.
std::string BasReadChangesText();

// The lines of the basic-data file as it stands on disk (none when it cannot be read): for
// messages about lines the reader no longer holds.
std::vector<std::string> BasFileLines();

}  // namespace pelmo
