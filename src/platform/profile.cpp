#include "platform/profile.h"

#include "platform/fs.h"
#include "platform/text1252.h"

namespace pelmo::profile {
namespace {

enum class Kind { Other, Section, Key };

struct Line {
    std::string text;  // without its line end
    std::string eol;   // "\r\n", "\n", or for the last line "\r" or "" (no end)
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
};

// A CR that ends no line is trimmed like a blank: whether it stays a CR depends on the line
// ends around it, which a write may change.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string Trim(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

Line ParseLine(std::string text, std::string eol) {
    Line line;
    line.text = std::move(text);
    line.eol = std::move(eol);
    std::string t = Trim(line.text);
    if (t.empty() || t[0] == ';') return line;
    if (t[0] == '[') {
        std::size_t close = t.find(']');
        line.kind = Kind::Section;
        line.name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return line;
    }
    std::size_t eq = t.find('=');
    if (eq == std::string::npos) return line;
    line.kind = Kind::Key;
    line.name = Trim(t.substr(0, eq));
    return line;
}

// The value of a key line: after the first "=", trimmed, one pair of enclosing quotes removed.
std::string LineValue(const Line& line) {
    std::string value = Trim(line.text.substr(line.text.find('=') + 1));
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    return value;
}

IniFile Load(const std::string& path) {
    IniFile file;
    std::string bytes;
    if (!ReadFileContents(path, bytes)) return file;
    file.exists = true;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        file.bom = bytes.substr(0, 3);
        bytes.erase(0, 3);
    }
    bool styleFound = false;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t nl = bytes.find('\n', pos);
        if (nl == std::string::npos) {
            // A last line ended by a lone CR: the CR ends the line, it is not in the value.
            const bool cr = bytes.back() == '\r';
            file.lines.push_back(
                ParseLine(bytes.substr(pos, bytes.size() - pos - (cr ? 1 : 0)), cr ? "\r" : ""));
            break;
        }
        bool crlf = nl > pos && bytes[nl - 1] == '\r';
        std::size_t end = crlf ? nl - 1 : nl;
        file.lines.push_back(ParseLine(bytes.substr(pos, end - pos), crlf ? "\r\n" : "\n"));
        if (!styleFound) {
            file.eol = file.lines.back().eol;
            styleFound = true;
        }
        pos = nl + 1;
    }
    return file;
}

int IniFile::FindSection(const std::string& section) const {
    for (int i = 0; i < int(lines.size()); ++i)
        if (lines[i].kind == Kind::Section && EqualsNoCase(lines[i].name, section)) return i;
    return -1;
}

int IniFile::SectionEnd(int s) const {
    int i = s + 1;
    while (i < int(lines.size()) && lines[i].kind != Kind::Section) ++i;
    return i;
}

int IniFile::FindKey(int s, const std::string& key) const {
    int end = SectionEnd(s);
    for (int i = s + 1; i < end; ++i)
        if (lines[i].kind == Kind::Key && EqualsNoCase(lines[i].name, key)) return i;
    return -1;
}

bool Save(const std::string& path, const IniFile& file) {
    std::string bytes = file.bom;
    for (const Line& line : file.lines) bytes += line.text + line.eol;
    return ReplaceFileContents(path, bytes);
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
    // A line before the new one needs a whole line end (a lone CR ends no line for the reader).
    if (at > 0 && (file.lines[at - 1].eol.empty() || file.lines[at - 1].eol == "\r"))
        file.lines[at - 1].eol = file.eol;
    Line line = ParseLine(text, file.eol);
    file.lines.insert(file.lines.begin() + std::ptrdiff_t(at), line);
}

}  // namespace

std::string GetString(const std::string& path, const std::string& section, const std::string& key,
                      const std::string& def) {
    IniFile file = Load(path);
    int s = file.FindSection(Trim(section));
    if (s < 0) return def;
    int k = file.FindKey(s, Trim(key));
    if (k < 0) return def;
    std::string value = LineValue(file.lines[k]);
    if (value.size() > kMaxValueLength) value.resize(kMaxValueLength);
    return value;
}

bool HasKey(const std::string& path, const std::string& section, const std::string& key) {
    IniFile file = Load(path);
    int s = file.FindSection(Trim(section));
    return s >= 0 && file.FindKey(s, Trim(key)) >= 0;
}

bool WriteString(const std::string& path, const std::string& section, const std::string& key,
                 const std::string& value) {
    if (!ValidSectionName(section) || !ValidKeyName(key)) return false;
    // A value is one line: a line break would add keys or sections of its own.
    std::string v = value.substr(0, value.find('\0'));
    if (v.find_first_of("\r\n") != std::string::npos) return false;
    std::string sec = Trim(section), k = Trim(key);

    IniFile file = Load(path);
    int s = file.FindSection(sec);
    if (s < 0) {
        std::size_t at = file.lines.size();
        if (at > 0 && !Trim(file.lines[at - 1].text).empty()) AppendLine(file, at++, "");
        AppendLine(file, at++, "[" + sec + "]");
        AppendLine(file, at, k + "=" + v);
    } else if (int line = file.FindKey(s, k); line >= 0) {
        // In place: the key keeps its spelling in the file, only its value changes.
        file.lines[line].text = file.lines[line].name + "=" + v;
    } else {
        // After the section's last non-blank line, so blank lines between sections stay.
        int at = file.SectionEnd(s);
        while (at > s + 1 && Trim(file.lines[at - 1].text).empty()) --at;
        AppendLine(file, std::size_t(at), k + "=" + v);
    }
    return Save(path, file);
}

bool DeleteKey(const std::string& path, const std::string& section, const std::string& key) {
    IniFile file = Load(path);
    int s = file.FindSection(Trim(section));
    if (s < 0) return true;
    int k = file.FindKey(s, Trim(key));
    if (k < 0) return true;
    file.lines.erase(file.lines.begin() + k);
    return Save(path, file);
}

bool DeleteSection(const std::string& path, const std::string& section) {
    IniFile file = Load(path);
    bool changed = false;
    for (int s; (s = file.FindSection(Trim(section))) >= 0;) {
        file.lines.erase(file.lines.begin() + s, file.lines.begin() + file.SectionEnd(s));
        changed = true;
    }
    return changed ? Save(path, file) : true;
}

std::vector<std::string> Sections(const std::string& path) {
    IniFile file = Load(path);
    std::vector<std::string> names;
    for (int i = 0; i < int(file.lines.size()); ++i)
        if (file.lines[i].kind == Kind::Section && file.FindSection(file.lines[i].name) == i)
            names.push_back(file.lines[i].name);
    return names;
}

std::vector<std::string> Keys(const std::string& path, const std::string& section) {
    IniFile file = Load(path);
    std::vector<std::string> names;
    int s = file.FindSection(Trim(section));
    if (s < 0) return names;
    for (int i = s + 1; i < file.SectionEnd(s); ++i)
        if (file.lines[i].kind == Kind::Key && file.FindKey(s, file.lines[i].name) == i)
            names.push_back(file.lines[i].name);
    return names;
}

}  // namespace pelmo::profile
