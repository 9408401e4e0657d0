#include "resources/string_table.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "platform/text1252.h"

namespace pelmo {

int32_t LanguageOffset = 3000;

namespace {
struct Entry {
    int32_t id;
    const char* dutch;  // UTF-8 in the source
    const char* english;
};

// One file of entries per area of the program; each line is {id, "Dutch", "English"}.
constexpr Entry kEntries[] = {
#include "resources/strings_arrivals.inc"
#include "resources/strings_calc.inc"
#include "resources/strings_common.inc"
#include "resources/strings_data.inc"
#include "resources/strings_editors.inc"
#include "resources/strings_files.inc"
#include "resources/strings_files2.inc"
#include "resources/strings_graphs.inc"
#include "resources/strings_limits.inc"
#include "resources/strings_lines.inc"
#include "resources/strings_links.inc"
#include "resources/strings_m5edit.inc"
#include "resources/strings_m5read.inc"
#include "resources/strings_m5save.inc"
#include "resources/strings_m6map.inc"
#include "resources/strings_map.inc"
#include "resources/strings_mapedit.inc"
#include "resources/strings_mapedit2.inc"
#include "resources/strings_model.inc"
#include "resources/strings_nodes.inc"
#include "resources/strings_objmodel.inc"
#include "resources/strings_options.inc"
#include "resources/strings_picks.inc"
#include "resources/strings_process.inc"
#include "resources/strings_projects.inc"
#include "resources/strings_readers.inc"
#include "resources/strings_reliab.inc"
#include "resources/strings_results.inc"
#include "resources/strings_save.inc"
#include "resources/strings_shell.inc"
#include "resources/strings_tables.inc"
#include "resources/strings_values.inc"
#include "resources/strings_whole.inc"
#include "resources/strings_window.inc"
};

// Every id is below the English texts' offset, so that an id names one text of one language.
static_assert([] {
    for (const Entry& e : kEntries)
        if (e.id < 0 || e.id >= 3000) return false;
    return true;
}());

// The texts stay in their UTF-8 source form until asked for: a process asks for few of them,
// and converting them all up front cost more than reading a large project's sections. The
// table holds only the entries' places in id order: the entries themselves stay where the
// program keeps its constants, not copied into every process's own memory.
struct Table {
    std::vector<uint16_t> order;  // places in kEntries, by id
    Table() {
        static_assert(std::size(kEntries) <= 0xFFFF);
        order.resize(std::size(kEntries));
        for (size_t i = 0; i < order.size(); ++i) order[i] = uint16_t(i);
        std::stable_sort(order.begin(), order.end(),
                         [](uint16_t a, uint16_t b) { return kEntries[a].id < kEntries[b].id; });
    }
    // Ids from 3000 on are the English texts of the ids 3000 below them.
    const char* Find(int32_t id) const {
        const bool english = id >= 3000;
        const int32_t key = english ? id - 3000 : id;
        auto it = std::lower_bound(order.begin(), order.end(), key,
                                   [](uint16_t e, int32_t k) { return kEntries[e].id < k; });
        if (it == order.end() || kEntries[*it].id != key) return nullptr;
        return english ? kEntries[*it].english : kEntries[*it].dutch;
    }
};

const Table& TheTable() {
    static const Table table;
    return table;
}
}  // namespace

std::string LoadResString(int32_t id) {
    const char* text = TheTable().Find(id);
    return text ? Utf8ToCp1252(text) : std::string();
}

// KEEP-UNUSED: tests check that the ids the windows name exist.
bool HasResString(int32_t id) {
    return TheTable().Find(id) != nullptr;
}

// KEEP-UNUSED: a test checks that the string table holds each id once.
std::vector<int32_t> DuplicateStringIds() {
    std::vector<int32_t> ids;
    for (const Entry& e : kEntries) ids.push_back(e.id);
    std::sort(ids.begin(), ids.end());
    std::vector<int32_t> twice;
    for (std::size_t i = 1; i < ids.size(); ++i)
        if (ids[i] == ids[i - 1] && (twice.empty() || twice.back() != ids[i])) twice.push_back(ids[i]);
    return twice;
}

std::string Str(int32_t id) {
    return LoadResString(LanguageOffset + id);
}

namespace {
void Place(std::string& text, std::string_view place, const std::string& value) {
    const bool stops = !value.empty() && value.back() == '.';
    for (std::size_t at = text.find(place); at != std::string::npos;
         at = text.find(place, at + value.size())) {
        const bool stopAfter = at + place.size() < text.size() && text[at + place.size()] == '.';
        text.replace(at, place.size() + (stops && stopAfter ? 1 : 0), value);
    }
}
}  // namespace

std::string StrPlaced(int32_t id, std::initializer_list<std::pair<std::string_view, std::string>> places) {
    std::string text = Str(id);
    for (const auto& [place, value] : places) Place(text, place, value);
    return text;
}

std::string StrFilled(int32_t id, std::initializer_list<std::string> values) {
    std::string text = Str(id);
    int32_t n = 0;
    for (const std::string& value : values) Place(text, "%" + std::to_string(++n), value);
    return text;
}

std::string EndSentence(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    if (text.empty() || text.back() == '.' || text.back() == '!' || text.back() == '?') return text;
    return text + ".";
}

}  // namespace pelmo
