#pragma once
// Texts of the network data overview and its record set: a string-table text with its
// places %1, %2 .. filled in.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "resources/string_table.h"

namespace pelmo {

inline std::string DataText(int32_t id, std::initializer_list<std::string> args = {}) {
    return StrFilled(id, args);
}

}  // namespace pelmo
