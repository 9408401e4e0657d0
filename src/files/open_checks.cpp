// The checks an open makes once every file is read.
#include "files/open_checks.h"

#include <map>
#include <utility>
#include <vector>

#include "files/file_paths.h"
#include "files/read_back_values.h"
#include "files/section_io.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "platform/fs.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

// The most lines the message lists before it says how many more there are.
constexpr std::size_t kListed = 12;

// The pattern numbers a junction's demands name, by kind (the captions of the pattern
// kinds), each with the first junction that names it and how many do.
struct Named {
    std::string first;
    int32_t count = 0;
};
using PatternUses = std::map<std::pair<int32_t, int32_t>, Named>;

// Filled by walking each junction's demand categories and keyed by kind and number, so a pattern
// named in many places becomes one entry.
PatternUses PatternsNamed() {
    PatternUses uses;
    for (int32_t n = 1; n <= JunctionCount && n <= NodeDemandCounts.UBound(); ++n) {
        // At most five categories are read, even where the stored count is higher.
        for (int32_t c = 1; c <= std::min(NodeDemandCounts(n), 5); ++c) {
            const NodeDemand& d = NodeDemands(c, n);
            // The caption number serves as the kind: it keys the map, selects the case in
            // PatternHeld and becomes the field of the reported value.
            const std::pair<int32_t, const Fixed3*> fields[] = {{2875, &d.HourPattern},
                                                                {2876, &d.DayPattern},
                                                                {2877, &d.LeakPattern},
                                                                {2878, &d.CorrPattern},
                                                                {2879, &d.GrowthPattern}};
            for (const auto& [kind, text] : fields) {
                double number = 0;
                // Text that doesn't read as a number, or is below 1, counts as naming no pattern.
                if (!ReadPointNumber(text->Trimmed(), number) || number < 1) continue;
                // The fraction is dropped, so 3.7 is filed under pattern 3. The first use creates
                // the entry with a count of 0, which is how the next line knows to store the name.
                Named& named = uses[{kind, int32_t(number)}];
                if (named.count++ == 0) named.first = TrimBlanks(NodeNames(n));
            }
        }
    }
    return uses;
}

// Whether the patterns file holds the pattern of the kind and number, as the calculation
// looks it up.
bool PatternHeld(int32_t kind, int32_t number) {
    switch (kind) {
        case 2875:
            // Hour patterns are found by searching the slots for the number, not by using it as an
            // index: slot 3 holding number 7 with length 24 answers for 7. A matching slot of
            // length 0 is passed over and the search goes on.
            for (int32_t s = std::max(1, HourPatternNumbers.LBound()); s <= HourPatternNumbers.UBound(); ++s)
                if (HourPatternNumbers(s) == number && HourPatternLengths.InRange(s) &&
                    HourPatternLengths(s) > 0)
                    return true;
            return false;
        case 2876:
            return DayPatternNumbers.InRange(number) && DayPatternNumbers(number) > 0;
        case 2877:
            return LeakageDefined.InRange(number) && LeakageDefined(number) != 0;
        case 2878:
            return CorrectionDefined.InRange(number) && CorrectionDefined(number) != 0;
        // Growth patterns (2879) land here, the one kind from PatternsNamed without its own case.
        // One whose five yearly values sum to 0 counts as not held.
        default: {
            if (!GrowthRates.InRange(number)) return false;
            int64_t years = 0;
            for (int32_t y = 1; y <= 5; ++y) years += GrowthRates(number).Years(y);
            return years != 0;
        }
    }
}

// An empty text from MissingReferenceText means there is nothing to report for that value, so only
// real gaps add a line.
void AddMissing(const FileHolding& references, std::vector<std::string>& lines) {
    for (const HeldFamily& family : references)
        for (const HeldElement& element : family)
            for (const HeldValue& value : element.values)
                if (std::string text = MissingReferenceText(element, value); !text.empty())
                    lines.push_back(std::move(text));
}

}  // namespace

std::string NetworkFileUnreadable() {
    const clsFiles& files = AppObject().Files();
    const std::pair<const std::string*, int32_t> network[] = {{&files.BASfile, 1771}, {&files.XYfile, 1536}};
    for (const auto& [name, missingId] : network) {
        const std::string path = SectionFilePath(files.Path(), *name);
        // Unnamed, missing and regular files are passed over; what remains exists but is not a
        // regular file. The basic-data file is tested first, and only the first hit is reported.
        if (name->empty() || path.empty() || !FileExists(path) || IsRegularFile(path)) continue;
        return Str(missingId) + "\r\n" + BareFileName(*name) + " " + Str(2470) + "\r\n" + Str(1887);
    }
    return {};
}

std::string MissingReferencesText(const UnreadAtOpen& unread) {
    const clsFiles& files = AppObject().Files();
    // Each file that lacks what is named (its heading), with the elements that name it.
    std::vector<std::pair<std::string, std::vector<std::string>>> lacking;
    // Opens a new group with its heading and no lines. Callers then fill lacking.back(), so each
    // group must be completed before the next is opened.
    auto lacks = [&lacking](const std::string& file) {
        lacking.push_back({StrFilled(1878, {BareFileName(file)}), {}});
    };
    // Tested before the library flag, so a project without a library gets this heading and never
    // the one naming a library file.
    if (unread.noLibrary) {
        lacking.push_back({Str(2100), {}});
        AddMissing(ReferencesOf(SectionKind::kBas), lacking.back().second);
    } else if (!unread.library) {
        lacks(files.PHFfile);
        AddMissing(ReferencesOf(SectionKind::kBas), lacking.back().second);
    }
    // A set flag skips the check, because a file that was not read can't be judged by what it
    // lacks.
    if (!unread.patterns) {
        lacks(files.PATfile);
        for (const auto& [key, named] : PatternsNamed()) {
            if (PatternHeld(key.first, key.second)) continue;
            // Patterns are gathered per number rather than per element, so a junction element is
            // made up here to get the same wording as the other lines.
            const HeldElement junction{kHeldNodeLabel - kNodeJunction, named.first, {}};
            HeldValue value;
            value.field = key.first;
            value.text = std::to_string(key.second) + ": " + Str(2968);
            std::string line = MissingReferenceText(junction, value);
            // The first junction is already in the line, so a count of 3 is told as 2 more.
            if (named.count > 1) line += " " + StrFilled(1877, {std::to_string(named.count - 1)});
            lacking.back().second.push_back(std::move(line));
        }
    }
    if (!unread.quality) {
        // The heading names the basic-data file, as the one lacking the elements, although the
        // references come from the water-quality section.
        lacks(files.BASfile);
        AddMissing(ReferencesOf(SectionKind::kWqi), lacking.back().second);
    }
    std::string text;
    std::size_t listed = 0, left = 0;
    for (const auto& [heading, lines] : lacking) {
        // A group is opened before its references are checked, so one that found nothing is
        // dropped here, heading included.
        if (lines.empty()) continue;
        text += (text.empty() ? "" : "\r\n") + heading;
        for (const std::string& line : lines) {
            // The limit runs across all groups together: with 15 lines, 12 are listed and left
            // ends at 3. Headings don't count towards it.
            if (listed++ < kListed)
                text += "\r\n   " + line;
            else
                ++left;
        }
    }
    if (text.empty()) return {};
    if (left > 0) text += "\r\n   " + StrFilled(1891, {std::to_string(left)});
    return text + "\r\n" + Str(1879);
}

}  // namespace pelmo
