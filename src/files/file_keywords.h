#pragma once
// The words and marks each section file gives a meaning of its own: the heads that open its
// sections, the mark that ends its data, and the keywords its lines hold at fixed places. The
// readers read by these lists, and the boxes where a text or a name for a file is typed
// refuse what the file would take for one of them.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "files/section_text.h"

namespace pelmo {

// Every section file: a first word holding this ends its data (compared without regard to
// case, as every head is).
inline constexpr const char* kEndMark = "[End";
// A head holds this; in the basic-data file's title section a line whose first character it
// is ends the title.
inline constexpr char kHeadMark = '[';

// A word of a list, compared without regard to case (the lists are upper-case ASCII).
bool IsListedWord(std::string_view word, std::span<const std::string_view> words);

// The end mark as the writers write it.
inline constexpr std::string_view kEndWritten = "[END]";
// True when the line is the head as its file's writer writes it ("[PIPES]"): its words before
// the comment, joined by one blank, compared without regard to case. A reader finds a head by
// its prefix, so "[PIPES", "[PIPE]" or "[PIPESX]" open the section too, and a save would write
// the head in full: such a head is told.
bool HeadInFull(std::string_view line, std::string_view written);
// True when a comment, without the blanks it ends with (which no writer keeps), fits a field of
// `width` characters: a longer one would be cut where the reader keeps it.
bool CommentFits(std::string_view comment, std::size_t width);

// ---- Basic data (BAS)
namespace bas_words {
enum : int { kTitle = 1, kConsumption, kTanks, kPipes, kPumps, kHydrants, kValves };
inline constexpr SectionHead kHeads[] = {{"[Titl", kTitle}, {"[Cons", kConsumption}, {"[Tank", kTanks},
                                         {"[Pipe", kPipes}, {"[Pump", kPumps},       {"[Hydr", kHydrants},
                                         {"[Valv", kValves}};
// A node or link whose name begins so is passed over by the reader.
inline constexpr std::string_view kPassedOver = "$$";
// The heads as the writer writes them, by section.
inline constexpr std::string_view kWritten[] = {"",        "[TITLE]", "[CONSUMPTION]", "[TANKS]",
                                                "[PIPES]", "[PUMPS]", "[HYDRANTS]",    "[VALVES]"};
}  // namespace bas_words

// ---- Coordinates (XY), link bends (PXY), polylines (CON), pipe break list (BRK)
inline constexpr const char* kXyHead = "[Coor";
inline constexpr const char* kPxyHead = "[Poly";
inline constexpr const char* kConHead = "[LINE";
inline constexpr const char* kBrkHead = "[RELI";
inline constexpr std::string_view kXyWritten = "[COORDINATES]";
inline constexpr std::string_view kPxyWritten = "[POLYLINES]";
inline constexpr std::string_view kConWritten = "[LINE]";
inline constexpr std::string_view kBrkWritten = "[RELIABILTY]";  // as the program has always spelt it
// The reliability file's head in full: as written, or spelt right (a save spells it as written).
inline constexpr std::string_view kBrkHeadsInFull[] = {kBrkWritten, "[RELIABILITY]"};

// ---- Patterns (PAT)
namespace pat_words {
enum : int { kTimes = 1, kHourPatterns = 2, kDayFactors = 3, kLeakage = 4, kCorrection = 5, kGrowth = 7 };
// Tested in this order on every line; "[RELATIVE GROWTH]" splits into two words, the first
// of which matches.
inline constexpr SectionHead kHeads[] = {{"[Times", kTimes},           {"[Patterns", kHourPatterns},
                                         {"[Dayfactors", kDayFactors}, {"[Leakage", kLeakage},
                                         {"[Correction", kCorrection}, {"[Relative", kGrowth}};
inline constexpr std::string_view kWritten[] = {
    "", "[TIMES]", "[PATTERNS]", "[DAYFACTORS]", "[LEAKAGE]", "[CORRECTION]", "", "[RELATIVE GROWTH]"};
}  // namespace pat_words

// ---- Pump and hydrant library (PHF)
namespace phf_words {
enum : int { kPumps = 1, kHydrants = 2, kTanks = 3 };
inline constexpr SectionHead kHeads[] = {{"[PUMP", kPumps}, {"[HYDRANT", kHydrants}, {"[TDATA", kTanks}};
inline constexpr std::string_view kWritten[] = {"", "[PUMP CURVE]", "[HYDRANT CURVE]", "[TDATA]"};
}  // namespace phf_words

// ---- Controls (STF)
namespace stf_words {
enum : int { kInitial = 1, kRules = 2, kFlush = 3, kPressure = 4, kOptions = 5 };
inline constexpr SectionHead kHeads[] = {{"[INIT", kInitial},
                                         {"[CONTR", kRules},
                                         {"[FLUSH", kFlush},
                                         {"[PRESS", kPressure},
                                         {"[OPTIONS", kOptions}};
inline constexpr std::string_view kWritten[] = {
    "", "[INITIAL]", "[CONTROLS]", "[FLUSH]", "[PRESSURE DEPENDENCE]", "[OPTIONS]"};
// The pressure line of every node, in place of a node's name.
inline constexpr std::string_view kGlobal = "GLOBAL";
// The words of the control rules: a rule's form is told by the word at a place, so an
// element named so would make its rules read as another form.
inline constexpr std::string_view kRuleWords[] = {
    "LINK",   "TANK",       "NODE",    "AT", "TIME",     "IF",    "THEN", "ABOVE", "BELOW", "OPEN",
    "CLOSED", "PERCENTAGE", "DYNAMIC", "ON", "PRESSURE", "HOURS", "DAY",  "MIN",   "SEC"};
}  // namespace stf_words

// ---- Water quality (WQI)
namespace wqi_words {
enum : int { kOptions = 0, kQuality = 1, kReactions = 2, kSources = 3, kPatterns = 4 };
inline constexpr SectionHead kHeads[] = {{"[Qoptions", kOptions},
                                         {"[Quality", kQuality},
                                         {"[Reactions", kReactions},
                                         {"[Sources", kSources},
                                         {"[Qpattern", kPatterns}};
inline constexpr std::string_view kWritten[] = {"[QOPTIONS]", "[QUALITY]", "[REACTIONS]", "[SOURCES]",
                                                "[QPATTERN]"};
// The analysis line: one of these words, or a chemical's name; two words are a trace.
inline constexpr std::string_view kAnalysisWords[] = {"NONE", "CHEMICAL", "AGE", "TRACE"};
inline constexpr std::string_view kReactionWords[] = {"DIFFUSITY", "GLOBAL", "BULK",
                                                      "WALL",      "TANK",   "LIMITING"};
// The second word of the LIMITING line.
inline constexpr std::string_view kLimitingWords[] = {"POTENTIAL"};
}  // namespace wqi_words

// ---- What a box may take

// The longest line of the project's description (the title lines of the basic-data file).
inline constexpr std::size_t kTitleLineWidth = 80;
// Line `line` (from 1) of the description as typed: "" when the basic-data file gives it back
// as it is, else why not (a line beginning with the head mark ends the title section there;
// a line longer than its field).
std::string TitleLineRefusal(int32_t line, std::string_view text);
// The chemical's name as typed: "" when the water-quality file's analysis line gives it back
// as the chemical's name, else why not (a keyword of the line, a word separator, a head).
std::string ChemicalNameRefusal(std::string_view name);
// The most characters of a node's and of a link's name that the network's files keep.
inline constexpr int32_t kNodeNameChars = 16, kLinkNameChars = 15;
// A node's (node true) or link's name as typed for a new element or a rename: "" when every
// file it is written to gives it back as the name of that element, else why not.
std::string ElementNameRefusal(const std::string& name, bool node);
// A comment as typed in the box captioned `caption`: "" when the section files give it back
// as it is, else why not (their readers take a comment from its first character that is no
// blank, so a blank before it would be lost). Blanks alone are an empty comment.
std::string CommentRefusal(const std::string& caption, std::string_view text);

}  // namespace pelmo
