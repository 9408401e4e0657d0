#include "mapedit/find_names.h"

#include <algorithm>

#include "model/conversions.h"
#include "model/fixed_string.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "platform/shown_text.h"
#include "resources/string_table.h"

namespace pelmo {

std::string LookUpKey(std::string_view text) {
    std::string key(text);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return key;
}

void FindNames::Build() {
    keys_.clear();
    names_.clear();
    // The indexes are current after every read and edit; one that does not cover every
    // element is built again first.
    if (NodeIndexKeys().size() != std::size_t(std::max(0, NodeCount))) BuildNodeIndex();
    if (LinkIndexKeys().size() != std::size_t(std::max(0, LinkCount))) BuildLinkIndex();
    const VArray<std::string>& nodeKeys = NodeIndexKeys();
    const VArray<std::string>& linkKeys = LinkIndexKeys();
    const VArray<int32_t>& nodeOrder = NodeIndexOrder();
    const VArray<int32_t>& linkOrder = LinkIndexOrder();
    // An index over no element keeps the arrays of its last build: none of them counts.
    const std::size_t n = NodeCount > 0 ? nodeOrder.size() : 0, l = LinkCount > 0 ? linkOrder.size() : 0;
    keys_.reserve(n + l);
    names_.reserve(n + l);
    // Both orders are ascending already: one merge, nodes first among equal keys.
    std::size_t i = 0, j = 0;
    const int32_t nLow = nodeOrder.LBound(), lLow = linkOrder.LBound();
    while (i < n || j < l) {
        const bool node = j >= l || (i < n && nodeKeys(nodeOrder(nLow + int32_t(i))) <=
                                                  linkKeys(linkOrder(lLow + int32_t(j))));
        if (node) {
            const int32_t e = nodeOrder(nLow + int32_t(i++));
            keys_.push_back(nodeKeys(e));
            names_.push_back(CleanString(NodeNames(e), false));
        } else {
            const int32_t e = linkOrder(lLow + int32_t(j++));
            keys_.push_back(linkKeys(e));
            names_.push_back(CleanString(LinkNames(e), false));
        }
    }
}

FindNames::Matches FindNames::Find(std::string_view text, std::size_t max) const {
    Matches m;
    // The text is matched as OK looks the name up: outer blanks dropped, letters upper-cased
    // as the index keys are.
    const std::string key = IndexKey(text);
    if (key.empty()) return m;
    // Cutting each key to the text's length keeps the order, so the keys that begin with
    // the text are one run.
    auto lower = std::lower_bound(
        keys_.begin(), keys_.end(), key,
        [&](const std::string& k, const std::string& t) { return k.compare(0, t.size(), t) < 0; });
    auto upper = std::upper_bound(lower, keys_.end(), key, [&](const std::string& t, const std::string& k) {
        return k.compare(0, t.size(), t) > 0;
    });
    m.count = std::size_t(upper - lower);
    if (m.count >= 1 && m.count <= max)
        for (auto it = lower; it != upper; ++it) m.names.push_back(names_[std::size_t(it - keys_.begin())]);
    return m;
}

std::string FindMatchesText(std::string_view text, const FindNames::Matches& matches) {
    if (text.empty() || !matches.names.empty()) return "";
    // The name as it was matched; blanks alone are shown between quotes.
    const std::string_view matched = TrimBlanksView(text);
    const std::string shown = matched.empty() ? QuotedText(text) : ShownText(matched);
    if (matches.count == 0) return StrFilled(2807, {shown});
    return StrFilled(2806, {std::to_string(matches.count), shown});
}

std::string UnknownNameText(const std::string& text) {
    return StrFilled(2808, {ShownText(text)});
}

FoundElement FindElementByName(const std::string& text) {
    FoundElement f;
    if (text.empty()) return f;
    if (const int32_t node = FindNodeIndex(text); node >= 1 && node <= NodeCount) return {1, node};
    if (const int32_t link = FindLinkIndex(text); link >= 1 && link <= LinkCount) return {2, link};
    return f;
}

}  // namespace pelmo
