#pragma once
// The names the find dialog offers while a name is typed: every node name and every link
// name, in ascending order with letter case ignored, taken from the name indexes. The typed
// text is a beginning matched as OK looks a name up (IndexKey: outer blanks dropped, letter
// case ignored), then character for character: quotes, "%", "_", "*" and "#" are characters
// like any other.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// A typed text as the name look-ups compare it: ASCII letters upper-cased, as the name
// indexes do, every other character (blanks included) kept as it is.
std::string LookUpKey(std::string_view text);

// The match list shows at most this many names; with more matches it stays hidden.
inline constexpr std::size_t kFindListMax = 11;

class FindNames {
public:
    // Every node and link name of the network as it stands now.
    void Build();
    std::size_t Size() const { return keys_.size(); }
    // The names that begin with the text (its key), ascending; empty for a text of no key
    // (empty or blanks alone). Only their number when there are more than `max`: `names` stays empty.
    struct Matches {
        std::size_t count = 0;
        std::vector<std::string> names;
    };
    Matches Find(std::string_view text, std::size_t max = kFindListMax) const;

private:
    std::vector<std::string> keys_;   // upper-cased names, ascending
    std::vector<std::string> names_;  // the names as stored (cleaned), in the same order
};

// What the dialog says under the box while a name is typed: how many names begin with the
// text when there are too many to list ("634 names begin with JUNCTION-12: type more"), that
// none does, else nothing (the list shows them, or nothing is typed).
std::string FindMatchesText(std::string_view text, const FindNames::Matches& matches);
// The refusal of OK for a typed name that no node or link has.
std::string UnknownNameText(const std::string& text);

// The element OK takes for a typed name: a node of that name first, else a link; kind 0
// when neither exists (the look-ups ignore letter case and surrounding blanks).
struct FoundElement {
    int32_t kind = 0;  // 1 node, 2 link
    int32_t index = 0;
};
FoundElement FindElementByName(const std::string& text);

}  // namespace pelmo
