#pragma once
// The registry stand-in. Each hive is one text file that keeps its keys and values in the
// order they were made:
//   current user   <per-user settings folder>/registry.ini
//   local machine  <machine folder>/registry.ini
//   users          <machine folder>/users-registry.ini (its keys start with ".DEFAULT\")
// (folders: see folders.h). Key paths use "\" and are found without regard to case, like
// value names. Every call looks at the file's stamp and reads it only when it changed
// (ParsedFileCache), and finds its keys through an index made when the file's bytes were
// last new to it; every change writes it again as one step.
//
// File layout, one key per section, values in order:
//   [Software\Dovu Tervaline\Pelmo\1.0\AddIns]
//   "Name"=sz:"text"          a string value (stored with its terminating NUL)
//   @=sz:"text"               the key's unnamed value
//   "Count"=dword:00000003    a number value
//   "Raw"=hex(3):01,02        any other type and data, byte by byte
// Inside quotes "\" and the quote are written \\ and \", control bytes as \xHH.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelmo::registry {

enum class Hive { CurrentUser, LocalMachine, Users };

// Value types.
enum : uint32_t { kRegNone = 0, kRegSz = 1, kRegExpandSz = 2, kRegBinary = 3, kRegDword = 4 };

struct Value {
    std::string name;  // "" for the unnamed value
    uint32_t type = kRegSz;
    std::string data;  // the stored bytes; a string value ends in one NUL
};

// The file that holds the hive; "" when its folder is not known.
std::string HiveFile(Hive hive);

bool KeyExists(Hive hive, const std::string& keyPath);
// Creates the key and every missing level above it.
bool CreateKey(Hive hive, const std::string& keyPath);
// The value; nullopt when the key or the value is missing.
std::optional<Value> QueryValue(Hive hive, const std::string& keyPath, const std::string& name);
// Creates the key (all levels) when missing and sets the value (replaced in its place, or
// added after the key's other values).
bool SetValue(Hive hive, const std::string& keyPath, const Value& value);
// A string value: the text and one terminating NUL.
bool SetString(Hive hive, const std::string& keyPath, const std::string& name, const std::string& text);
bool DeleteValue(Hive hive, const std::string& keyPath, const std::string& name);
// Deletes the subkey of parentPath with its values; fails when the parent or the subkey is
// missing or the subkey has subkeys of its own.
bool DeleteSubKey(Hive hive, const std::string& parentPath, const std::string& subKey);
// The key's values in stored order; nullopt when the key is missing.
std::optional<std::vector<Value>> Values(Hive hive, const std::string& keyPath);

}  // namespace pelmo::registry
