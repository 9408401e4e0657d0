#pragma once
// Texts of the network data overview and its record set: a string-table text with its
// places %1, %2 .. filled in.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "resources/string_table.h"

namespace pelmo {

inline std::string DataText(int32_t id, std::initializer_list<std::string> args = {}) {
    std::string text = Str(id);
    int32_t n = 0;
    for (const std::string& arg : args) {
        const std::string place = "%" + std::to_string(++n);
        for (std::size_t at = text.find(place); at != std::string::npos;
             at = text.find(place, at + arg.size()))
            text.replace(at, place.size(), arg);
    }
    return text;
}

}  // namespace pelmo
