#include "platform/profile.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "platform/fs.h"
#include "platform/parsed_file_cache.h"
#include "platform/partial_file.h"
#include "platform/text1252.h"

namespace pelmo::profile {
namespace {

enum class Kind { Other, Section, Key };

struct Line {
    std::string text;  // without its line end
    std::string eol;   // "\r\n", "\n", "\r", or for the last line "" (no end)
    Kind kind = Kind::Other;
    std::string name;  // section or key name, trimmed
};

struct IniFile {
    bool exists = false;
    std::string bom;  // a UTF-8 byte-order mark the file starts with, kept as it is
    std::vector<Line> lines;
    std::string eol = "\r\n";  // the style of the file: its first line end

    // Index of the first section line of that name, or -1.
    int FindSection(const std::string& section) const;
    // The end of the section that starts at index s (the next section line or the end).
    int SectionEnd(int s) const;
    // Index of the first key line of that name in the section at s, or -1.
    int FindKey(int s, const std::string& key) const;

    // The index of the lines as read: each section name (upper case) to its first section
    // line, each key name of a section line to its first key line there. Made once per
    // content (see Parse); the copy a write changes does not use it.
    void BuildIndex();
    struct KeyOf {
        int section;
        std::string name;
        bool operator==(const KeyOf&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const KeyOf& k) const {
            return std::hash<std::string>()(k.name) ^ (std::size_t(k.section) * 0x9E3779B97F4A7C15ull);
        }
    };
    std::unordered_map<std::string, int> sectionIndex;
    std::unordered_map<KeyOf, int, KeyHash> keyIndex;
};

// A CR is trimmed like a blank: in the file one ends the line, in a name handed in it is none.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view TrimView(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

std::string Trim(const std::string& text) {
    return std::string(TrimView(text));
}

Line ParseLine(std::string text, std::string eol) {
    Line line;
    line.text = std::move(text);
    line.eol = std::move(eol);
    const std::string_view t = TrimView(line.text);
    if (t.empty() || t[0] == ';') return line;
    if (t[0] == '[') {
        std::size_t close = t.find(']');
        line.kind = Kind::Section;
        line.name =
            TrimView(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        return line;
    }
    std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) return line;
    line.kind = Kind::Key;
    line.name = TrimView(t.substr(0, eq));
    return line;
}

// The value of a key line: after the first "=", trimmed, one pair of enclosing quotes removed.
std::string LineValue(const Line& line) {
    std::string value = Trim(line.text.substr(line.text.find('=') + 1));
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    return value;
}

IniFile Parse(const std::string& contents) {
    IniFile file;
    file.exists = true;
    std::string_view bytes = contents;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        file.bom = bytes.substr(0, 3);
        bytes.remove_prefix(3);
    }
    file.lines.reserve(std::size_t(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    bool styleFound = false;
    std::size_t pos = 0;
    // CR LF, LF or a lone CR ends a line, as in every other file of a project.
    while (pos < bytes.size()) {
        const std::size_t at = bytes.find_first_of("\r\n", pos);
        if (at == std::string::npos) {
            file.lines.push_back(ParseLine(std::string(bytes.substr(pos)), ""));
            break;
        }
        const bool crlf = bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n';
        const std::string eol = crlf ? "\r\n" : std::string(1, bytes[at]);
        file.lines.push_back(ParseLine(std::string(bytes.substr(pos, at - pos)), eol));
        if (!styleFound) {
            file.eol = eol;
            styleFound = true;
        }
        pos = at + eol.size();
    }
    file.BuildIndex();
    return file;
}

ParsedFileCache<IniFile>& Cache() {
    static ParsedFileCache<IniFile> cache;
    return cache;
}

// The file as it is on disk now: read again only when its stamp changed since the last use,
// parsed again only when its bytes did.
std::shared_ptr<const IniFile> Load(const std::string& path) {
    if (std::shared_ptr<const IniFile> file = Cache().Get(path, Parse)) return file;
    static const auto missing = std::make_shared<const IniFile>();
    return missing;
}

void IniFile::BuildIndex() {
    sectionIndex.clear();
    keyIndex.clear();
    keyIndex.reserve(lines.size());
    int section = -1;
    for (int i = 0; i < int(lines.size()); ++i) {
        const Line& line = lines[std::size_t(i)];
        if (line.kind == Kind::Section) {
            section = i;
            sectionIndex.try_emplace(UCase(line.name), i);
        } else if (line.kind == Kind::Key && section >= 0) {
            keyIndex.try_emplace(KeyOf{section, UCase(line.name)}, i);
        }
    }
}

int IniFile::FindSection(const std::string& section) const {
    auto it = sectionIndex.find(UCase(section));
    return it == sectionIndex.end() ? -1 : it->second;
}

int IniFile::SectionEnd(int s) const {
    int i = s + 1;
    while (i < int(lines.size()) && lines[std::size_t(i)].kind != Kind::Section) ++i;
    return i;
}

int IniFile::FindKey(int s, const std::string& key) const {
    auto it = keyIndex.find(KeyOf{s, UCase(key)});
    return it == keyIndex.end() ? -1 : it->second;
}

bool Save(const std::string& path, const IniFile& file) {
    // A file that is there but cannot be read was read as empty: written now, every line of it
    // would be lost. It stays as it is.
    if (const int why = CannotBeRead(path)) {
        errno = why;
        return false;
    }
    std::string bytes = file.bom;
    for (const Line& line : file.lines) bytes += line.text + line.eol;
    if (BackupScope* scope = BackupScope::Active(); scope && !scope->KeepBefore(path, bytes)) return false;
    return Cache().Write(path, std::move(bytes), Parse);
}

// Names that would change the layout of the file when written are refused.
bool ValidSectionName(const std::string& section) {
    return !Trim(section).empty() && section.find_first_of("]\r\n") == std::string::npos &&
           section.find('\0') == std::string::npos;
}
bool ValidKeyName(const std::string& key) {
    std::string k = Trim(key);
    return !k.empty() && k[0] != '[' && k[0] != ';' && key.find_first_of("=\r\n") == std::string::npos &&
           key.find('\0') == std::string::npos;
}

// A new line at the end of the file: the last line gets its line end first.
void AppendLine(IniFile& file, std::size_t at, const std::string& text) {
    // A line before the new one needs a line end: the file's own, where it has none or a lone
    // CR in a file of other ends.
    if (at > 0 && (file.lines[at - 1].eol.empty() || (file.lines[at - 1].eol == "\r" && file.eol != "\r")))
        file.lines[at - 1].eol = file.eol;
    Line line = ParseLine(text, file.eol);
    file.lines.insert(file.lines.begin() + std::ptrdiff_t(at), line);
}

}  // namespace

std::string GetString(const std::string& path, const std::string& section, const std::string& key,
                      const std::string& def) {
    const auto file = Load(path);
    int s = file->FindSection(Trim(section));
    if (s < 0) return def;
    int k = file->FindKey(s, Trim(key));
    if (k < 0) return def;
    return LineValue(file->lines[std::size_t(k)]);
}

bool HasKey(const std::string& path, const std::string& section, const std::string& key) {
    const auto file = Load(path);
    int s = file->FindSection(Trim(section));
    return s >= 0 && file->FindKey(s, Trim(key)) >= 0;
}

bool WriteString(const std::string& path, const std::string& section, const std::string& key,
                 const std::string& value) {
    if (!ValidSectionName(section) || !ValidKeyName(key)) return false;
    // A value is one line: a line break would add keys or sections of its own.
    std::string v = value.substr(0, value.find('\0'));
    if (v.find_first_of("\r\n") != std::string::npos) return false;
    std::string sec = Trim(section), k = Trim(key);

    const auto read = Load(path);
    IniFile file = *read;
    int s = read->FindSection(sec);
    if (s < 0) {
        std::size_t at = file.lines.size();
        if (at > 0 && !Trim(file.lines[at - 1].text).empty()) AppendLine(file, at++, "");
        AppendLine(file, at++, "[" + sec + "]");
        AppendLine(file, at, k + "=" + v);
    } else if (int line = read->FindKey(s, k); line >= 0) {
        // In place: the key keeps its spelling in the file, only its value changes.
        Line& l = file.lines[std::size_t(line)];
        l.text = l.name + "=" + v;
    } else {
        // After the section's last non-blank line, so blank lines between sections stay.
        int at = file.SectionEnd(s);
        while (at > s + 1 && Trim(file.lines[std::size_t(at - 1)].text).empty()) --at;
        AppendLine(file, std::size_t(at), k + "=" + v);
    }
    return Save(path, file);
}

bool DeleteKey(const std::string& path, const std::string& section, const std::string& key) {
    const auto read = Load(path);
    int s = read->FindSection(Trim(section));
    if (s < 0) return true;
    int k = read->FindKey(s, Trim(key));
    if (k < 0) return true;
    IniFile file = *read;
    file.lines.erase(file.lines.begin() + k);
    return Save(path, file);
}

bool DeleteSection(const std::string& path, const std::string& section) {
    const auto read = Load(path);
    if (read->FindSection(Trim(section)) < 0) return true;
    // Every section of the name goes, with its lines.
    IniFile file = *read;
    const std::string name = Trim(section);
    std::vector<Line> kept;
    kept.reserve(file.lines.size());
    bool dropping = false;
    for (Line& line : file.lines) {
        if (line.kind == Kind::Section) dropping = EqualsNoCase(line.name, name);
        if (!dropping) kept.push_back(std::move(line));
    }
    file.lines = std::move(kept);
    return Save(path, file);
}

// KEEP-UNUSED: tests, the settings benchmark and the ini fuzz target list the sections with it.
std::vector<std::string> Sections(const std::string& path) {
    const auto file = Load(path);
    std::vector<std::string> names;
    for (int i = 0; i < int(file->lines.size()); ++i) {
        const Line& line = file->lines[std::size_t(i)];
        if (line.kind == Kind::Section && file->FindSection(line.name) == i) names.push_back(line.name);
    }
    return names;
}

// KEEP-UNUSED: tests, the settings benchmark and the ini fuzz target list keys with it.
std::vector<std::string> Keys(const std::string& path, const std::string& section) {
    const auto file = Load(path);
    std::vector<std::string> names;
    int s = file->FindSection(Trim(section));
    if (s < 0) return names;
    const int end = file->SectionEnd(s);
    for (int i = s + 1; i < end; ++i) {
        const Line& line = file->lines[std::size_t(i)];
        if (line.kind == Kind::Key && file->FindKey(s, line.name) == i) names.push_back(line.name);
    }
    return names;
}

namespace {
BackupScope*& ActiveScope() {
    static thread_local BackupScope* active = nullptr;
    return active;
}
}  // namespace

BackupScope::BackupScope(std::string folder) : folder_(std::move(folder)), outer_(ActiveScope()) {
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
    if (!outer_) ActiveScope() = this;
}

BackupScope::~BackupScope() {
    if (ActiveScope() == this) ActiveScope() = nullptr;
}

BackupScope* BackupScope::Active() {
    return ActiveScope();
}

bool BackupScope::KeepBefore(const std::string& path, const std::string& bytes) {
    const bool inFolder = !folder_.empty() && path.size() > folder_.size() &&
                          path.compare(0, folder_.size(), folder_) == 0 &&
                          path.find('/', folder_.size()) == std::string::npos;
    if (!inFolder) return true;
    for (const std::string& done : kept_)
        if (done == path) return true;
    // Beside a file of the user's own, a link of theirs is theirs to follow. (A folder of the
    // name refuses the write itself; a file that cannot be read is not replaced without its copy.)
    const WriteThroughLink own(BackupFilePath(path));
    bool kept = false;
    if (!KeepBackupBefore(path, bytes, &kept)) return false;
    // Until the file changes, a later write of the command may still be the one to keep it.
    if (kept) kept_.push_back(path);
    return true;
}

}  // namespace pelmo::profile
