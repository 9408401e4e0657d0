#include "resources/string_table.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/text1252.h"

namespace pelmo {

int32_t LanguageOffset = 3000;

namespace {
struct Entry {
    int32_t id;
    const char* dutch;    // UTF-8 in the source
    const char* english;
};

// One file of entries per area of the program; each line is {id, "Dutch", "English"}.
const Entry kEntries[] = {
#include "resources/strings_common.inc"
#include "resources/strings_model.inc"
#include "resources/strings_files.inc"
#include "resources/strings_files2.inc"
#include "resources/strings_window.inc"
#include "resources/strings_shell.inc"
#include "resources/strings_projects.inc"
#include "resources/strings_objmodel.inc"
#include "resources/strings_calc.inc"
#include "resources/strings_results.inc"
#include "resources/strings_readers.inc"
#include "resources/strings_editors.inc"
#include "resources/strings_map.inc"
#include "resources/strings_mapedit.inc"
};

struct Table {
    std::vector<std::pair<int32_t, std::string>> texts;  // sorted by absolute id
    Table() {
        // Sorted as (absolute id, place in the list, each entry Dutch then English) before any
        // text is made, so that the sort moves pairs of numbers rather than strings.
        std::vector<std::pair<int32_t, uint32_t>> order;
        order.reserve(2 * std::size(kEntries));
        for (uint32_t i = 0; i < std::size(kEntries); ++i) {
            order.emplace_back(kEntries[i].id, 2 * i);
            order.emplace_back(kEntries[i].id + 3000, 2 * i + 1);
        }
        std::sort(order.begin(), order.end());
        texts.reserve(order.size());
        for (const auto& [id, place] : order) {
            const Entry& e = kEntries[place / 2];
            texts.emplace_back(id, Utf8ToCp1252(place % 2 ? e.english : e.dutch));
        }
    }
    const std::string* Find(int32_t id) const {
        auto it = std::lower_bound(texts.begin(), texts.end(), id,
                                   [](const auto& e, int32_t key) { return e.first < key; });
        return it != texts.end() && it->first == id ? &it->second : nullptr;
    }
};

const Table& TheTable() {
    static const Table table;
    return table;
}
}  // namespace

std::string LoadResString(int32_t id) {
    const std::string* text = TheTable().Find(id);
    return text ? *text : std::string();
}

bool HasResString(int32_t id) { return TheTable().Find(id) != nullptr; }

std::string Str(int32_t id) { return LoadResString(LanguageOffset + id); }

}  // namespace pelmo
