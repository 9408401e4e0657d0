#include "platform/registry.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "platform/folders.h"
#include "platform/fs.h"
#include "platform/parsed_file_cache.h"
#include "platform/profile.h"
#include "platform/text1252.h"

namespace pelmo::registry {
namespace {

struct Key {
    std::string path;  // levels joined with "\", no "\" at either end
    std::vector<Value> values;
};

struct HiveData {
    std::vector<Key> keys;  // in the order they were made
    std::string source;     // the file's bytes it was read from: a write keeps their lines
    // Each key's path (upper case) to its place in keys: made once per content (see Parse)
    // and kept up to date by AddKey; a change that removes keys builds it again.
    std::unordered_map<std::string, std::size_t> index;

    Key* Find(const std::string& path) {
        auto it = index.find(UCase(path));
        return it == index.end() ? nullptr : &keys[it->second];
    }
    const Key* Find(const std::string& path) const {
        auto it = index.find(UCase(path));
        return it == index.end() ? nullptr : &keys[it->second];
    }
    Key& AddKey(const std::string& path) {
        index.emplace(UCase(path), keys.size());
        keys.push_back({path, {}});
        return keys.back();
    }
    void BuildIndex() {
        index.clear();
        for (std::size_t i = 0; i < keys.size(); ++i) index.try_emplace(UCase(keys[i].path), i);
    }
    // A key is there with its own line or as the level of one below it.
    bool Exists(const std::string& path) const { return Find(path) || HasSubKeys(path); }
    bool HasSubKeys(const std::string& path) const {
        std::string prefix = path + "\\";
        for (const Key& key : keys)
            if (key.path.size() > prefix.size() &&
                EqualsNoCase(std::string_view(key.path).substr(0, prefix.size()), prefix))
                return true;
        return false;
    }
};

// "a\\b\" -> "a\b"; nullopt for a key name the file layout cannot hold.
std::optional<std::string> NormalPath(const std::string& keyPath) {
    std::string out, level;
    auto flush = [&] {
        if (level.empty()) return;
        if (!out.empty()) out += '\\';
        out += level;
        level.clear();
    };
    for (char c : keyPath) {
        if (c == '\\') {
            flush();
        } else {
            if (c == ']' || (unsigned char)c < 0x20) return std::nullopt;
            level += c;
        }
    }
    flush();
    return out;
}

std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        unsigned char b = (unsigned char)c;
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || b == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted text at pos; pos ends after the closing quote.
std::optional<std::string> Unquote(const std::string& line, std::size_t& pos) {
    if (pos >= line.size() || line[pos] != '"') return std::nullopt;
    std::string out;
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++pos >= line.size()) return std::nullopt;
        if (line[pos] == 'x') {
            if (pos + 2 >= line.size()) return std::nullopt;
            int hi = HexDigit(line[pos + 1]), lo = HexDigit(line[pos + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += char(hi * 16 + lo);
            pos += 2;
        } else {
            out += line[pos];
        }
    }
    return std::nullopt;
}

std::string FormatValue(const Value& value) {
    std::string out = value.name.empty() ? "@" : Quote(value.name);
    out += '=';
    const std::string& d = value.data;
    if (value.type == kRegSz && !d.empty() && d.find('\0') == d.size() - 1)
        return out + "sz:" + Quote(d.substr(0, d.size() - 1));
    if (value.type == kRegDword && d.size() == 4) {
        uint32_t n = 0;
        for (int i = 3; i >= 0; --i) n = (n << 8) | (unsigned char)d[std::size_t(i)];
        char hex[16];
        std::snprintf(hex, sizeof hex, "dword:%08X", n);
        return out + hex;
    }
    out += "hex(" + std::to_string(value.type) + "):";
    for (std::size_t i = 0; i < d.size(); ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", (unsigned char)d[i]);
        if (i) out += ',';
        out += hex;
    }
    return out;
}

std::optional<Value> ParseValue(const std::string& line) {
    Value value;
    std::size_t pos = 0;
    if (line[0] == '@') {
        pos = 1;
    } else {
        auto name = Unquote(line, pos);
        if (!name || name->empty()) return std::nullopt;
        value.name = *name;
    }
    if (pos >= line.size() || line[pos] != '=') return std::nullopt;
    std::string rest = line.substr(pos + 1);
    if (rest.compare(0, 3, "sz:") == 0) {
        std::size_t p = 3;
        auto text = Unquote(rest, p);
        if (!text) return std::nullopt;
        value.type = kRegSz;
        value.data = *text + '\0';
        return value;
    }
    if (rest.compare(0, 6, "dword:") == 0) {
        std::string digits = rest.substr(6);
        if (digits.empty() || digits.size() > 8) return std::nullopt;
        uint32_t n = 0;
        for (char c : digits) {
            if (HexDigit(c) < 0) return std::nullopt;
            n = n * 16 + uint32_t(HexDigit(c));
        }
        value.type = kRegDword;
        for (int i = 0; i < 4; ++i) value.data += char((n >> (8 * i)) & 0xFF);
        return value;
    }
    unsigned type = 0;
    int used = 0;
    if (std::sscanf(rest.c_str(), "hex(%u):%n", &type, &used) != 1 || used == 0) return std::nullopt;
    value.type = type;
    std::string bytes = rest.substr(std::size_t(used));
    for (std::size_t p = 0; p < bytes.size();) {
        if (p + 1 >= bytes.size() || HexDigit(bytes[p]) < 0 || HexDigit(bytes[p + 1]) < 0)
            return std::nullopt;
        value.data += char(HexDigit(bytes[p]) * 16 + HexDigit(bytes[p + 1]));
        p += 2;
        if (p < bytes.size() && bytes[p++] != ',') return std::nullopt;
    }
    return value;
}

// The lines of the file, each with its line end ("" for a last line without one).
std::vector<std::pair<std::string, std::string>> SplitLines(const std::string& bytes) {
    std::vector<std::pair<std::string, std::string>> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t nl = bytes.find('\n', pos);
        std::string line = bytes.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? bytes.size() : nl + 1;
        std::string end = nl == std::string::npos ? "" : "\n";
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            end = "\r" + end;
        }
        lines.emplace_back(std::move(line), std::move(end));
    }
    return lines;
}

// The key a line "[...]" opens; nullopt for a damaged one, which is passed over.
std::optional<std::string> HeaderPath(const std::string& line) {
    std::size_t close = line.rfind(']');
    auto path = NormalPath(line.substr(1, close == std::string::npos || close == 0 ? 0 : close - 1));
    if (!path || close == std::string::npos) return std::nullopt;
    return path;
}

HiveData Parse(const std::string& bytes) {
    HiveData data;
    data.source = bytes;
    Key* current = nullptr;
    // The current key's values by name (upper case), for a name given twice.
    std::unordered_map<std::string, std::size_t> named;
    for (const auto& [line, end] : SplitLines(bytes)) {
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            auto path = HeaderPath(line);
            current = nullptr;
            named.clear();
            if (!path) continue;
            current = data.Find(*path);
            if (!current) current = &data.AddKey(*path);
            for (std::size_t i = 0; i < current->values.size(); ++i)
                named.try_emplace(UCase(current->values[i].name), i);
            continue;
        }
        if (!current) continue;
        auto value = ParseValue(line);
        if (!value) continue;
        auto [at, added] = named.try_emplace(UCase(value->name), current->values.size());
        if (added)
            current->values.push_back(std::move(*value));
        else
            current->values[at->second] = std::move(*value);
    }
    return data;
}

ParsedFileCache<HiveData>& Cache() {
    static ParsedFileCache<HiveData> cache;
    return cache;
}

// The hive as its file holds it now: read again only when the file's stamp changed since
// the last use, parsed again only when its bytes did.
std::shared_ptr<const HiveData> Load(Hive hive) {
    if (std::shared_ptr<const HiveData> data = Cache().Get(HiveFile(hive), Parse)) return data;
    static const auto empty = std::make_shared<const HiveData>();
    return empty;
}

const Value* FindValue(const Key* key, const std::string& name) {
    if (key)
        for (const Value& value : key->values)
            if (EqualsNoCase(value.name, name)) return &value;
    return nullptr;
}

// The text of `data` written over the file it was read from: every line of the file that
// holds no value or key of the hive (a comment, a blank line, a line it cannot read) stays
// where it stood, each value and key in its place, changed ones written anew, removed ones
// gone; new values follow their key's last one, new keys end the file.
class HiveText {
public:
    explicit HiveText(const HiveData& data) : data_(data), old_(Parse(data.source)) {}
    std::string Text();

private:
    void Put(const std::string& line) {
        if (!text_.empty() && text_.back() != '\n') text_ += eol_;
        text_ += line;
    }
    void PutWaiting() {
        for (const std::string& line : waiting_) text_ += line;
        waiting_.clear();
    }
    // The end of a key's lines: its new values after the last of them, when it is its last.
    void EndKey(const std::string& path, bool last) {
        const Key* now = last ? data_.Find(path) : nullptr;
        if (now)
            for (const Value& value : now->values)
                if (!FindValue(old_.Find(path), value.name)) Put(FormatValue(value) + eol_);
        PutWaiting();
    }

    const HiveData& data_;
    const HiveData old_;
    std::string text_, eol_ = "\n";
    std::vector<std::string> waiting_;  // lines after a key's last value, not yet placed
};

std::string HiveText::Text() {
    if (data_.source.empty()) {
        text_ = "; Pelmo registry hive\n";
        for (const Key& key : data_.keys) {
            text_ += "\n[" + key.path + "]\n";
            for (const Value& value : key.values) text_ += FormatValue(value) + "\n";
        }
        return text_;
    }
    const auto lines = SplitLines(data_.source);
    if (!lines.empty() && lines[0].second == "\r\n") eol_ = "\r\n";
    // Where each key's last header and each value's last line stand: the ones that count.
    std::unordered_map<std::string, std::size_t> lastHeader;
    std::map<std::pair<std::string, std::string>, std::size_t> lastValue;
    std::vector<std::string> keyOf(lines.size()), valueOf(lines.size());
    std::optional<std::string> current;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i].first;
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            current = HeaderPath(line);
            if (current) lastHeader[UCase(*current)] = i;
            if (current) keyOf[i] = *current;
        } else if (auto value = current ? ParseValue(line) : std::nullopt) {
            keyOf[i] = *current;
            valueOf[i] = value->name;
            lastValue[{UCase(*current), UCase(value->name)}] = i;
        }
    }
    std::optional<std::string> open;  // the key whose lines are being written
    std::size_t openAt = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& [line, end] = lines[i];
        const bool header = !line.empty() && line[0] == '[' && !keyOf[i].empty();
        if (header || (!line.empty() && line[0] == '[')) {
            if (open) EndKey(*open, lastHeader[UCase(*open)] == openAt);
            PutWaiting();
            open.reset();
        }
        if (header) {
            open = keyOf[i];
            openAt = i;
            if (data_.Find(keyOf[i])) Put(line + end);
            continue;
        }
        if (valueOf[i].empty() && keyOf[i].empty()) {
            if (open)
                waiting_.push_back(line + end);
            else
                Put(line + end);
            continue;
        }
        const Value* now = FindValue(data_.Find(keyOf[i]), valueOf[i]);
        if (!now) continue;
        PutWaiting();
        const Value* was = FindValue(old_.Find(keyOf[i]), valueOf[i]);
        const bool counts = lastValue[{UCase(keyOf[i]), UCase(valueOf[i])}] == i;
        Put(counts && !(was && was->type == now->type && was->data == now->data) ? FormatValue(*now) + end
                                                                                 : line + end);
    }
    if (open) EndKey(*open, lastHeader[UCase(*open)] == openAt);
    PutWaiting();
    for (const Key& key : data_.keys) {
        // A level made above a new key is there with it: no line of its own.
        if (old_.Find(key.path) || (key.values.empty() && data_.HasSubKeys(key.path))) continue;
        Put(eol_ + "[" + key.path + "]" + eol_);
        for (const Value& value : key.values) Put(FormatValue(value) + eol_);
    }
    return text_;
}

bool Save(Hive hive, const HiveData& data) {
    std::string file = HiveFile(hive);
    if (file.empty()) return false;
    std::string folder = file.substr(0, file.rfind('/'));
    if (!folder.empty() && !MakeDirectoryPath(folder)) return false;
    std::string bytes = HiveText(data).Text();
    // A command that saves the user's settings as a whole keeps the file as it was.
    if (profile::BackupScope* scope = profile::BackupScope::Active();
        scope && !scope->KeepBefore(file, bytes))
        return false;
    return Cache().Write(file, std::move(bytes), Parse);
}

// Adds the key and every missing level above it.
Key& MakeKey(HiveData& data, const std::string& path) {
    std::size_t pos = 0;
    for (;;) {
        pos = path.find('\\', pos);
        std::string level = path.substr(0, pos);
        if (!data.Find(level)) data.AddKey(level);
        if (pos == std::string::npos) break;
        ++pos;
    }
    return *data.Find(path);
}

}  // namespace

std::string HiveFile(Hive hive) {
    std::string folder = hive == Hive::CurrentUser ? UserSettingsDir() : MachineSettingsDir();
    if (folder.empty()) return "";
    return JoinPath(folder, hive == Hive::Users ? "users-registry.ini" : "registry.ini");
}

// KEEP-UNUSED: tests and the registry fuzz target make and look up keys with it.
bool KeyExists(Hive hive, const std::string& keyPath) {
    auto path = NormalPath(keyPath);
    if (!path) return false;
    return Load(hive)->Exists(*path);
}

// KEEP-UNUSED: tests and the registry fuzz target make and look up keys with it.
bool CreateKey(Hive hive, const std::string& keyPath) {
    auto path = NormalPath(keyPath);
    if (!path || path->empty()) return false;
    const auto read = Load(hive);
    if (read->Exists(*path)) return true;
    HiveData data = *read;
    MakeKey(data, *path);
    return Save(hive, data);
}

std::optional<Value> QueryValue(Hive hive, const std::string& keyPath, const std::string& name) {
    auto path = NormalPath(keyPath);
    if (!path) return std::nullopt;
    const auto data = Load(hive);
    const Key* key = data->Find(*path);
    if (!key) return std::nullopt;
    for (const Value& value : key->values)
        if (EqualsNoCase(value.name, name)) return value;
    return std::nullopt;
}

bool SetValue(Hive hive, const std::string& keyPath, const Value& value) {
    auto path = NormalPath(keyPath);
    if (!path || path->empty()) return false;
    HiveData data = *Load(hive);
    Key& key = MakeKey(data, *path);
    bool replaced = false;
    for (Value& v : key.values)
        if (EqualsNoCase(v.name, value.name)) {
            v.type = value.type;
            v.data = value.data;
            replaced = true;
            break;
        }
    if (!replaced) key.values.push_back(value);
    return Save(hive, data);
}

bool SetString(Hive hive, const std::string& keyPath, const std::string& name, const std::string& text) {
    return SetValue(hive, keyPath, Value{name, kRegSz, text + '\0'});
}

bool DeleteValue(Hive hive, const std::string& keyPath, const std::string& name) {
    auto path = NormalPath(keyPath);
    if (!path) return false;
    const auto read = Load(hive);
    const Key* found = read->Find(*path);
    if (!found) return false;
    for (std::size_t i = 0; i < found->values.size(); ++i)
        if (EqualsNoCase(found->values[i].name, name)) {
            HiveData data = *read;
            Key* key = data.Find(*path);
            key->values.erase(key->values.begin() + std::ptrdiff_t(i));
            return Save(hive, data);
        }
    return false;
}

bool DeleteSubKey(Hive hive, const std::string& parentPath, const std::string& subKey) {
    auto parent = NormalPath(parentPath);
    auto sub = NormalPath(subKey);
    if (!parent || !sub || sub->empty()) return false;
    std::string path = parent->empty() ? *sub : *parent + "\\" + *sub;
    const auto read = Load(hive);
    if ((!parent->empty() && !read->Exists(*parent)) || !read->Find(path) || read->HasSubKeys(path))
        return false;
    HiveData data = *read;
    for (auto it = data.keys.begin(); it != data.keys.end(); ++it)
        if (EqualsNoCase(it->path, path)) {
            data.keys.erase(it);
            break;
        }
    data.BuildIndex();
    return Save(hive, data);
}

std::optional<std::vector<Value>> Values(Hive hive, const std::string& keyPath) {
    auto path = NormalPath(keyPath);
    if (!path) return std::nullopt;
    const auto data = Load(hive);
    const Key* key = data->Find(*path);
    if (!key)
        return data->Exists(*path) ? std::optional<std::vector<Value>>(std::vector<Value>{}) : std::nullopt;
    return key->values;
}

}  // namespace pelmo::registry
