/*
 * Turns a control rule into a row of styled pieces and that row into rich text. A rule arrives
 * either from the builder's boxes, through ComposeRulePreview, or as typed text with the checker's
 * verdict, through TypedRulePreview. Both fill a RulePreview whose spans PreviewRtf then renders
 * in order, so a piece that keeps the style in force depends on the one before it. Names are
 * looked up in the model's node and link indexes at the moment of composing.
 */
#include "editors/rule_builder.h"

#include "model/model_state.h"
#include "model/name_index.h"
#include "platform/text1252.h"

namespace pelmo {

namespace {

// The colour table's empty first entry makes \cf0 the default colour and \cf1 the navy. The header
// ends with navy in force, which is why AddPlain counts an empty row as keyword style.
constexpr const char* kRtfHeader =
    "{\\rtf1\\ansi\\deff0{\\fonttbl {\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil\\fcharset0 MS Sans Serif;}"
    "{\\f2\\fnil\\fcharset0 MS Sans Serif;}}{\\colortbl ;\\red0\\green0\\blue128;}"
    "\\viewkind4\\uc1\\pard\\cf1\\lang1033\\f1\\fs20 ";

// A backslash or brace in a name would otherwise be read as RTF control text: "A{1" goes out as
// "A\{1".
std::string RtfEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '{' || c == '}') out += '\\';
        out += c;
    }
    return out;
}

bool HasBad(const std::vector<RuleSpan>& spans) {
    for (const RuleSpan& s : spans)
        if (s.style == RuleStyle::kBad) return true;
    return false;
}

// A name piece: underlined when no element of that kind has the name.
void AddName(std::vector<RuleSpan>& spans, const std::string& name, bool exists) {
    spans.push_back({name, exists ? RuleStyle::kName : RuleStyle::kBad});
}

// Goes on in the style in force.
void AddPlain(std::vector<RuleSpan>& spans, const std::string& text) {
    // After a bad name the piece is recorded as kName, since PreviewRtf has already closed the
    // underline by then.
    const RuleStyle style = spans.empty() ? RuleStyle::kKeyword : spans.back().style;
    spans.push_back({text, style == RuleStyle::kBad ? RuleStyle::kName : style, false});
}

bool IsOneOf(const std::string& upper, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (upper == w) return true;
    return false;
}

}  // namespace

// KEEP-UNUSED: tests read the built rule's text with it.
std::string PreviewText(const std::vector<RuleSpan>& spans) {
    std::string text;
    for (const RuleSpan& s : spans) text += s.text;
    return text;
}

std::string PreviewRtf(const std::vector<RuleSpan>& spans) {
    std::string body;
    for (const RuleSpan& s : spans) {
        // A piece with restyle false writes no control words, so its text simply continues in the
        // colour and font last set.
        if (s.restyle) {
            switch (s.style) {
                case RuleStyle::kKeyword:
                    body += "\\cf1 ";
                    break;
                case RuleStyle::kName:
                    body += "\\cf0\\f2 ";
                    break;
                case RuleStyle::kBad:
                    body += "\\cf0\\f2\\ulwave ";
                    break;
                case RuleStyle::kValue:
                    body += "\\cf0 ";
                    break;
            }
        }
        body += RtfEscaped(s.text);
        // The underline is closed straight after the word, so the blank that follows is not
        // underlined.
        if (s.restyle && s.style == RuleStyle::kBad) body += "\\ulnone ";
    }
    return kRtfHeader + body + "}";
}

RulePreview ComposeRulePreview(const RuleBuilderState& s) {
    RulePreview p;
    auto& spans = p.spans;
    spans.push_back({s.itemType0 + " ", RuleStyle::kKeyword});
    // Any type other than TANK is looked up among the links; a TANK name may be any node.
    const bool tank = UCase(s.itemType0) == "TANK";
    AddName(spans, s.itemName0, tank ? FindNodeIndex(s.itemName0) != 0 : FindLinkIndex(s.itemName0) != 0);
    // The setting follows the name in its style, so "LINK P1 OPEN IF " is built as "LINK ", "P1",
    // " OPEN ", "IF ".
    AddPlain(spans, " " + s.value1 + " ");
    spans.push_back({(s.ifRule ? "IF" : "AT TIME") + std::string(" "), RuleStyle::kKeyword});
    if (s.ifRule) {
        spans.push_back({s.itemType1 + " ", RuleStyle::kKeyword});
        const bool node = UCase(s.itemType1) == "NODE";
        AddName(spans, s.itemName1, node ? FindNodeIndex(s.itemName1) != 0 : FindLinkIndex(s.itemName1) != 0);
        AddPlain(spans, " ");
        spans.push_back({s.belowAbove + " ", RuleStyle::kKeyword});
    }
    spans.push_back({s.value2, RuleStyle::kValue});
    if (!s.ifRule) {
        AddPlain(spans, " ");
        spans.push_back({s.unit1, RuleStyle::kKeyword});
    }
    // Only AddName can produce a bad piece here, so the warning means a name was not found; the
    // tip stays empty.
    p.warning = HasBad(spans);
    return p;
}

// Splits the text into words and rebuilds it with one blank between them, dropping leading blanks.
// Words count from 1, so a badWord of 0 marks none. The test for the bad word comes before the
// keyword tests, so a rejected keyword keeps the case it was typed in.
RulePreview TypedRulePreview(const std::string& text, int32_t badWord, const clsError& result) {
    RulePreview p;
    auto& spans = p.spans;
    int32_t position = 0;
    std::size_t i = 0;
    // A tab separates words as in the checker, so that its bad-word index marks the right one.
    auto blank = [&text](std::size_t at) { return text[at] == ' ' || text[at] == '\t'; };
    while (true) {
        while (i < text.size() && blank(i)) ++i;
        if (i >= text.size()) break;
        const std::size_t start = i;
        while (i < text.size() && !blank(i)) ++i;
        const std::string word = text.substr(start, i - start);
        const std::string upper = UCase(word);
        ++position;
        if (!spans.empty()) AddPlain(spans, " ");
        if (position == badWord)
            spans.push_back({word, RuleStyle::kBad});
        else if (IsOneOf(upper,
                         {"LINK", "NODE", "TANK", "DYNAMIC", "PERCENTAGE", "IF", "THEN", "ON", "AT", "TIME"}))
            spans.push_back({upper, RuleStyle::kKeyword});
        else if (IsOneOf(upper, {"OPEN", "CLOSED", "BELOW", "ABOVE"}))
            spans.push_back({upper, RuleStyle::kName});
        else
            spans.push_back({word, RuleStyle::kName});
    }
    // A blank just typed at the end survives the re-rendering.
    if (!text.empty() && blank(text.size() - 1)) AddPlain(spans, " ");
    // The tip is filled only together with the warning, from the checker's own description.
    if (result.number == -1 || HasBad(spans)) {
        p.warning = true;
        p.tip = result.Description;
    }
    return p;
}

std::string UnitOfLinkKind(int32_t kind) {
    switch (kind) {
        case kLinkPRV:
        case kLinkPSV:
            return "mwk +ref";
        case kLinkPBV:
            return "mwk";
        case kLinkTCV:
            return "";
        default:
            return "m3/h";
    }
}

// The link's unit comes first when both apply. The range test comes before LinkKinds is read, so
// index 0 adds nothing.
std::vector<std::string> ConditionUnits(bool firstKindEntry, bool isLink, int32_t linkIndex) {
    std::vector<std::string> units;
    if (isLink && linkIndex >= 1 && linkIndex <= LinkCount)
        units.push_back(UnitOfLinkKind(LinkKinds(linkIndex)));
    if (firstKindEntry) units.push_back("mwk +ref");
    return units;
}

// The list is built once and shared, so the reference stays valid for later callers.
const std::vector<std::string>& TimeRuleUnits() {
    static const std::vector<std::string> units{"SEC", "MIN", "HOURS", "DAY"};
    return units;
}

}  // namespace pelmo
