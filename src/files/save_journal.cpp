// The journal of a save: its marks, its names, its text and how it is read and written.
#include "files/save_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

#include "files/file_paths.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/sha256.h"
#include "platform/text1252.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

// Compared whole and in this case with a journal's first line; a journal that starts otherwise is
// refused, so changing this text shuts out journals already on disk.
constexpr std::string_view kHead = "PELMO SAVE JOURNAL 2";
// Written in capitals, but recognised in any case.
constexpr std::string_view kJournalEnding = ".SAVING";
// The kinds of file a save writes, by their extension (the project file's among them).
constexpr std::string_view kSectionExts[] = {"PRO", "BAS", "XY",  "PXY", "PAT",
                                             "STF", "WQI", "BRK", "PHF", "CON"};
// The stems of the kinds' shared backups ("BAS.BAK" ...).
constexpr std::string_view kBackupStems[] = {"BAS", "XY",  "PXY", "PAT",    "STF",
                                             "WQI", "BRK", "PHF", "CONTOUR"};
// Indexed by int(tag), so the order must stay that of SaveFileTag's values. The words are also
// matched when names are read back.
constexpr std::string_view kTags[] = {"TMP", "OLD", "BAKOLD", "COPY"};

// None when the sum cannot be made: no mark is given that the bytes may not carry.
ContentMark MarkOf(ContentMark::Kind kind, std::string_view bytes) {
    ContentMark mark{kind, bytes.size(), {}};
    return Sha256Of(bytes, mark.sum) ? mark : ContentMark{};
}

bool SameAscii(std::string_view a, std::string_view b) {
    return EqualsNoCaseAscii(std::string(a), std::string(b));
}

// Only a to z change, whatever the locale; the other bytes of a name stay as they are, and the
// length stays too, which SetAsideJournalOf relies on.
std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return upper;
}

// The length is tested first because the subtraction would wrap round for a text shorter than the
// ending.
bool EndsWithNoCase(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && SameAscii(text.substr(text.size() - end.size()), end);
}

bool IsSectionExt(std::string_view ext) {
    return std::any_of(std::begin(kSectionExts), std::end(kSectionExts),
                       [&](std::string_view e) { return SameAscii(e, ext); });
}

// What follows the last dot, without the dot; empty for a name with no dot or one that ends in it.
std::string_view ExtOf(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

// ---------------------------------------------------------------------------------------
// The text

std::string MarkField(const ContentMark& m) {
    // A mark is written as its kind, its size in decimal and 64 lower-case hex digits: three bytes
    // of a file give "b:3:" and the digits. An absent mark is a lone dash, so the field is never
    // empty.
    if (!m.present()) return "-";
    std::string text = m.kind == ContentMark::Kind::kLink ? "l:" : "b:";
    text += std::to_string(m.size) + ":";
    static constexpr char hex[] = "0123456789abcdef";
    for (const uint8_t b : m.sum) {
        text += hex[b >> 4];
        text += hex[b & 15];
    }
    return text;
}

// Takes back only the spelling MarkField gives, so that a mark has one text and one meaning. On
// false m may be partly filled and must not be used.
bool MarkOfField(std::string_view field, ContentMark& m) {
    m = ContentMark();
    if (field == "-") return true;
    // The shortest field has 2 characters for the kind and its colon, 1 digit of size, 1 colon and
    // 64 digits, 68 in all. Below that the subtractions that follow would wrap round.
    if (field.size() < 2 + 1 + 1 + 64 || field[1] != ':' || (field[0] != 'b' && field[0] != 'l'))
        return false;
    m.kind = field[0] == 'l' ? ContentMark::Kind::kLink : ContentMark::Kind::kBytes;
    const std::string_view size = field.substr(2, field.size() - 2 - 1 - 64);
    // Twenty digits hold the largest 64-bit size; a twenty-digit number beyond it is caught by
    // from_chars as out of range. A leading zero is refused because MarkField writes none, save
    // for the size 0 itself.
    if (field[field.size() - 65] != ':' || size.empty() || size.size() > 20 ||
        (size.size() > 1 && size[0] == '0'))
        return false;
    const auto [end, ec] = std::from_chars(size.data(), size.data() + size.size(), m.size);
    if (ec != std::errc() || end != size.data() + size.size()) return false;
    const std::string_view sum = field.substr(field.size() - 64);
    for (std::size_t i = 0; i < 32; ++i) {
        auto digit = [](char c) {
            // Capital hex digits give -1 and are refused, as MarkField writes small ones.
            return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        };
        const int hi = digit(sum[2 * i]), lo = digit(sum[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        m.sum[i] = uint8_t(hi * 16 + lo);
    }
    return true;
}

// Empty pieces are kept, so n separators give n + 1 pieces: "a\n" splits into "a" and "". Callers
// count fields and find a cut last line by this. The pieces are views into text, which must
// outlive them.
std::vector<std::string_view> Split(std::string_view text, char at) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(at, start);
        parts.push_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// A name as a message shows it.
std::string ShownName(std::string_view name) {
    return ShownFileName(std::string(name));
}

// The byte escape of a system name (platform/fs.h).
constexpr char kEscapeByte = '\x81';

// The roles of a line's names, in the order of its fields.
enum class Role { kTarget, kTemp, kBackup, kBackupStash, kTargetStash, kBackupCopy };

// Two shapes pass: a shared stem, as in BAS.BAK, and a name with a kind's extension before the
// ending, as in NET.BAS.BAK. A project file's backup is left out, since NameRefusal holds it
// against the journal's own name.
bool IsBackupName(std::string_view name) {
    if (!EndsWithNoCase(name, ".BAK")) return false;
    const std::string_view stem = name.substr(0, name.size() - 4);
    if (std::any_of(std::begin(kBackupStems), std::end(kBackupStems),
                    [&](std::string_view s) { return SameAscii(s, stem); }))
        return true;
    return stem.find('.') != std::string_view::npos && IsSectionExt(ExtOf(stem)) &&
           !SameAscii(ExtOf(stem), "PRO");
}

// True when name is one of the project's save files with that tag, spelt as a save spells
// it: the project's name as the journal's own name gives it, the kind's extension and the tag
// in capitals.
bool IsSaveFileSpelt(std::string_view name, std::string_view project, SaveFileTag tag) {
    // IsSaveFileName takes the project in any case, so its exact spelling is compared here as
    // well: in the journal of NET, ~NET.BAS.TMP passes and ~net.BAS.TMP does not. The tag needs no
    // second look, being compared exactly there.
    if (!IsSaveFileName(name, project, tag) || name.substr(1, project.size()) != project) return false;
    // Past the leading "~", the project and the dot after it; IsSaveFileName has already made sure
    // that the name is long enough.
    const std::string_view rest = name.substr(project.size() + 2);
    const std::string_view ext = rest.substr(0, rest.find('.'));
    return UpperAscii(ext) == ext;
}

// Why the name cannot stand in its role in the journal of that project file ("" when it can).
std::string NameRefusal(std::string_view name, Role role, std::string_view proName, std::string_view project,
                        std::size_t line) {
    const std::string number = std::to_string(line), shown = ShownName(name);
    // The names are joined to the journal's folder, and a separator or ".." could lead out of it.
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
        name.find("..") != std::string_view::npos)
        return StrFilled(923, {number, shown});
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // Tab and line end part the journal's own fields and lines. The message for such a name
        // gives only the line number and not the name.
        if (c < 32 || c == 127) return StrFilled(932, {number});
        // A percent sign is refused only before two hex digits: "A%41.BAS" is turned away,
        // "50%.BAS" is not. The casts matter, since isxdigit is undefined for a negative char.
        if (c == '%' && i + 2 < name.size() && std::isxdigit(static_cast<unsigned char>(name[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(name[i + 2])))
            return StrFilled(931, {number, shown});
    }
    // The byte escape stands for bytes of a system name: only the project's own name, as the
    // journal's own name (the system's) gives it, may hold one; anywhere else it could stand
    // for any byte, "/" and NUL included.
    if (name.find(kEscapeByte) != std::string_view::npos) {
        const bool proBackup = role == Role::kBackup && name == std::string(proName) + ".BAK";
        // The beginning of the name that may hold the escape: the project file's name for a target
        // or the project file's backup, "~" and the project for the save's temporary files, and
        // nothing for any other backup.
        const std::string own = role == Role::kTarget || proBackup ? std::string(proName)
                                : role == Role::kBackup            ? std::string()
                                                                   : "~" + std::string(project);
        // The name must begin with that part exactly, and an escape after it is refused even when
        // the beginning fits.
        if (own.empty() || name.substr(0, own.size()) != own ||
            name.substr(own.size()).find(kEscapeByte) != std::string_view::npos)
            return StrFilled(931, {number, shown});
    } else if (StoredNameFaultOf(name) != StoredNameFault::kNone) {
        return StrFilled(923, {number, shown});
    }
    // 255 bytes is the longest single name the usual Linux file systems take. The role tests below
    // can only narrow this, as each starts from fits.
    bool fits = name.size() <= 255 && IsWindowsFileName(std::string(name));
    switch (role) {
        case Role::kTarget:
            // The project file as the journal's name spells it, which is how the save names it.
            fits = fits && IsSectionExt(ExtOf(name)) && (!SameAscii(ExtOf(name), "PRO") || name == proName);
            break;
        case Role::kBackup:
            // The project file's backup is named after it (the journal's own name spells it).
            fits = fits && (IsBackupName(name) || name == std::string(proName) + ".BAK");
            break;
        case Role::kTemp:
            fits = fits && IsSaveFileSpelt(name, project, SaveFileTag::kTemp);
            break;
        case Role::kBackupStash:
            fits = fits && IsSaveFileSpelt(name, project, SaveFileTag::kOldBackup);
            break;
        case Role::kTargetStash:
            fits = fits && IsSaveFileSpelt(name, project, SaveFileTag::kOld);
            break;
        case Role::kBackupCopy:
            fits = fits && IsSaveFileSpelt(name, project, SaveFileTag::kCopy);
            break;
    }
    return fits ? std::string() : StrFilled(924, {number, shown});
}

// Whether the entry's names and marks fit together as a save makes them.
bool EntryHolds(const JournalEntry& e) {
    using K = ContentMark::Kind;
    // The new contents are plain bytes and must have a mark. What was there before may be absent
    // or a file's bytes, but not a link's text.
    if (e.fresh.kind != K::kBytes || e.previous.kind == K::kLink) return false;
    // A save has a temporary file exactly when it does not go through a link, and one through a
    // link is neither in place nor sets the old target aside.
    if (e.viaLink != (e.temp.empty()) || (e.viaLink && (e.inPlace || !e.targetStash.empty()))) return false;
    if (e.makeBackup && e.backup.empty()) return false;
    // With the next line this makes the backup's stash and the mark of the previous backup stand
    // or fall together, and both need a save that makes a backup.
    if (!e.backupStash.empty() && (!e.previousBackup.present() || !e.makeBackup)) return false;
    if (e.previousBackup.present() && e.backupStash.empty()) return false;
    if (!e.targetStash.empty() && !e.previous.present()) return false;
    // A copy for the backup needs old contents to copy, and belongs only to the ways that do not
    // move a new file in: in place and through a link.
    if (!e.backupCopy.empty() && (!e.previous.present() || !(e.inPlace || e.viaLink))) return false;
    // Writing in place needs a file already there, so its previous mark must be present.
    return !e.inPlace || e.previous.present();
}

// One "file" line's fields after the word; "" and the entry, or why not.
std::string ReadEntry(const std::vector<std::string_view>& f, std::string_view proName,
                      std::string_view project, std::size_t line, JournalEntry& e) {
    const std::string number = std::to_string(line);
    // The word itself, six names, the way of writing, the backup flag and three marks: 1 + 6 + 1 +
    // 1 + 3 = 12.
    if (f.size() != 12) return StrFilled(925, {number});
    std::string* names[] = {&e.target, &e.temp, &e.backup, &e.backupStash, &e.targetStash, &e.backupCopy};
    // k serves as the index of the name and as its Role, so this list, the enum and the order
    // SaveJournalText writes must stay the same.
    for (std::size_t k = 0; k < 6; ++k) {
        *names[k] = std::string(f[1 + k]);
        // Any name but the target may be empty, meaning the save has no such file. An empty target
        // goes on to NameRefusal, where it fails for want of a known extension.
        if (names[k]->empty() && k != 0) continue;
        if (std::string why = NameRefusal(f[1 + k], Role(k), proName, project, line); !why.empty())
            return why;
    }
    if ((f[7] != "move" && f[7] != "inplace" && f[7] != "link") || (f[8] != "0" && f[8] != "1"))
        return StrFilled(925, {number});
    e.inPlace = f[7] == "inplace";
    e.viaLink = f[7] == "link";
    e.makeBackup = f[8] == "1";
    // EntryHolds comes last, since it compares marks and names that must all have been read.
    if (!MarkOfField(f[9], e.fresh) || !MarkOfField(f[10], e.previous) ||
        !MarkOfField(f[11], e.previousBackup) || !EntryHolds(e))
        return StrFilled(925, {number});
    return "";
}

// Every name of the journal once (in any case), and none the journal's own.
std::string NamesOnce(const SaveJournal& journal, std::string_view journalName) {
    // Starting with the journal's own name makes an entry that names the journal a duplicate.
    std::vector<std::string> seen = {UpperAscii(std::string(journalName))};
    for (std::size_t i = 0; i < journal.entries.size(); ++i) {
        const JournalEntry& e = journal.entries[i];
        for (const std::string* name :
             {&e.target, &e.temp, &e.backup, &e.backupStash, &e.targetStash, &e.backupCopy}) {
            if (name->empty()) continue;
            const std::string upper = UpperAscii(*name);
            if (std::find(seen.begin(), seen.end(), upper) != seen.end())
                return StrFilled(929, {std::to_string(i + 3), ShownName(*name)});
            seen.push_back(upper);
        }
    }
    return "";
}

}  // namespace

// ---------------------------------------------------------------------------------------

ContentMark MarkOfBytes(std::string_view bytes) {
    return MarkOf(ContentMark::Kind::kBytes, bytes);
}

// The kind is part of the mark, so a link's text and a file holding the same bytes are still told
// apart.
ContentMark MarkOfLinkText(std::string_view text) {
    return MarkOf(ContentMark::Kind::kLink, text);
}

// Reads from where the descriptor stands to the end of the file, and leaves closing it to the
// caller. The file passes through one buffer in pieces, so its size does not matter for memory.
ContentMark MarkOfOpenFile(int fd) {
    Sha256 sha;
    uint64_t size = 0;
    // A piece the heap hands out from its own pool: a larger one is mapped and unmapped for
    // every file a save marks, which costs more than the reads it saves.
    constexpr std::size_t kPiece = std::size_t(1) << 16;
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[kPiece]);
    while (true) {
        const ssize_t n = ::read(fd, buffer.get(), kPiece);
        if (n < 0 && errno == EINTR) continue;
        // A failed read gives no mark at all; the sum of the bytes read so far would describe a
        // file that does not exist.
        if (n < 0) return {};
        if (n == 0) break;
        sha.Add(buffer.get(), std::size_t(n));
        // The size is counted from the bytes read, so that it and the sum speak of the same
        // contents even if the file changes meanwhile.
        size += uint64_t(n);
    }
    ContentMark mark{ContentMark::Kind::kBytes, size, {}};
    return sha.Finish(mark.sum) ? mark : ContentMark{};
}

// A link is marked by its own text and not by the file it leads to, which is why lstat is used. A
// missing path, a folder or a device gets an absent mark, just as a failed read does.
ContentMark MarkOfFile(const std::string& path) {
    struct stat st;
    if (path.empty() || ::lstat(OsPath(path).c_str(), &st) != 0) return {};
    if (S_ISLNK(st.st_mode)) {
        // readlink cuts a long text without saying so. With one byte to spare, a full buffer shows
        // that the link grew after lstat: a text of 5 bytes gets room for 6, and 6 bytes read back
        // is refused.
        std::string text(std::size_t(st.st_size) + 1, '\0');
        const ssize_t n = ::readlink(OsPath(path).c_str(), text.data(), text.size());
        if (n < 0 || std::size_t(n) >= text.size()) return {};
        text.resize(std::size_t(n));
        return MarkOfLinkText(text);
    }
    if (!S_ISREG(st.st_mode)) return {};
    // The name may have become a link since lstat; O_NOFOLLOW makes the open fail then, and no
    // mark is given.
    const RegularFile file = OpenRegularFile(path, O_RDONLY | O_NOFOLLOW);
    if (file.fd < 0) return {};
    const ContentMark mark = MarkOfOpenFile(file.fd);
    ::close(file.fd);
    return mark;
}

// Project NET, extension BAS and the tag word TMP give "~NET.BAS.TMP", and number 2 gives
// "~NET.BAS.TMP2"; 0 or less adds nothing. The extension is used as passed, and must be in
// capitals for the journal to accept the name.
std::string SaveFileName(std::string_view project, std::string_view ext, SaveFileTag tag, int number) {
    std::string name =
        "~" + std::string(project) + "." + std::string(ext) + "." + std::string(kTags[int(tag)]);
    return number > 0 ? name + std::to_string(number) : name;
}

bool IsSaveFileName(std::string_view name, std::string_view project, SaveFileTag tag) {
    // The length test covers "~", the project and the dot, so the indexing after it stays within
    // the name.
    if (name.size() < project.size() + 2 || name[0] != '~' ||
        !SameAscii(name.substr(1, project.size()), project) || name[project.size() + 1] != '.')
        return false;
    const std::string_view rest = name.substr(project.size() + 2);
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos || !IsSectionExt(rest.substr(0, dot))) return false;
    std::string_view end = rest.substr(dot + 1);
    const std::string_view word = kTags[int(tag)];
    // The tag is compared in its exact case, while the project and the extension may be in any.
    if (end.substr(0, word.size()) != word) return false;
    end.remove_prefix(word.size());
    // At most six digits, and no leading zero, since SaveFileName writes no number for 0: OLD and
    // OLD12 pass, OLD0 and OLD01 do not.
    if (end.size() > 6 || (!end.empty() && end[0] == '0')) return false;
    return std::all_of(end.begin(), end.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Gives an empty name for the project file's extension and for an unknown one. Stem k - 1 belongs
// to extension k, so the two tables must be changed together: CON is at 9 and takes stem 8, giving
// CONTOUR.BAK.
std::string KindBackupName(std::string_view ext) {
    // The stems follow the extensions, the project file's left out.
    for (std::size_t k = 1; k < std::size(kSectionExts); ++k)
        if (SameAscii(kSectionExts[k], ext)) return std::string(kBackupStems[k - 1]) + ".BAK";
    return "";
}

// The journal's ending has to come off first, for only then is the project file's extension at the
// end: NET.PRO.SAVING becomes NET.PRO and then NET. An ending that is not there is simply not
// removed.
std::string ProjectOfJournal(std::string_view journalName) {
    std::string_view name = journalName;
    if (EndsWithNoCase(name, kJournalEnding)) name.remove_suffix(kJournalEnding.size());
    if (EndsWithNoCase(name, ".PRO")) name.remove_suffix(4);
    return std::string(name);
}

// Writes what it is given without checking it: a tab or line end in a name would shift the fields.
// WriteSaveJournal therefore parses the text again before it relies on it.
std::string SaveJournalText(const SaveJournal& journal) {
    std::string text = std::string(kHead) + "\n";
    text += "session\t" + journal.session + "\n";
    for (const JournalEntry& e : journal.entries) {
        text += "file";
        for (const std::string* p :
             {&e.target, &e.temp, &e.backup, &e.backupStash, &e.targetStash, &e.backupCopy})
            text += "\t" + *p;
        text += std::string("\t") +
                (e.viaLink   ? "link"
                 : e.inPlace ? "inplace"
                             : "move") +
                "\t" + (e.makeBackup ? "1" : "0");
        for (const ContentMark* m : {&e.fresh, &e.previous, &e.previousBackup}) text += "\t" + MarkField(*m);
        text += "\n";
    }
    // The closing line is written only for a whole journal, which lets a reader tell it from one
    // still without its end.
    if (journal.whole) text += "end\n";
    return text;
}

// The journal's name matters as much as its text, for the names in it are judged by the project it
// gives. A journal without its "end" line is still returned, with whole false; the head line alone
// gives one with no session and no entries. On success why is empty.
std::optional<SaveJournal> ParseSaveJournal(std::string_view text, std::string_view journalName,
                                            std::string& why) {
    why.clear();
    if (text.size() > kMaxJournalBytes) {
        why = Str(926);
        return std::nullopt;
    }
    const std::string proName = std::string(journalName.substr(
        0, EndsWithNoCase(journalName, kJournalEnding) ? journalName.size() - kJournalEnding.size()
                                                       : journalName.size()));
    const std::string project = ProjectOfJournal(journalName);
    std::vector<std::string_view> lines = Split(text, '\n');
    // The last piece has no line end: empty for a journal written whole, else a line the end of
    // the program cut short, which counts for nothing.
    const std::string_view cut = lines.back();
    lines.pop_back();
    // Three lines besides the entries: the head, the session and the end.
    if (lines.size() > kMaxJournalFiles + 3) {
        why = Str(926);
        return std::nullopt;
    }
    if (lines.empty() || lines[0] != kHead) {
        why = Str(927);
        return std::nullopt;
    }
    SaveJournal journal;
    for (std::size_t i = 1; i < lines.size() && why.empty(); ++i) {
        const std::vector<std::string_view> f = Split(lines[i], '\t');
        const std::string number = std::to_string(i + 1);
        // Nothing may follow the "end" line, not even an empty line.
        if (journal.whole) {
            why = StrFilled(925, {number});
        } else if (i == 1) {
            // The whole line is looked at, so its tab has to be let through; the test for two
            // fields keeps it to that one.
            const bool plain = std::all_of(lines[i].begin(), lines[i].end(), [](char c) {
                return (static_cast<unsigned char>(c) >= 32 && c != 127) || c == '\t';
            });
            if (f[0] != "session" || f.size() != 2 || !plain || f[1].size() > 300)
                why = StrFilled(925, {number});
            // The second field is read only if there is one, since this line also runs after a
            // refusal.
            journal.session = f.size() == 2 ? std::string(f[1]) : std::string();
        } else if (f[0] == "file") {
            JournalEntry e;
            why = ReadEntry(f, proName, project, i + 1, e);
            // A refused entry is added too, but why then ends the loop and the journal is not
            // returned.
            journal.entries.push_back(std::move(e));
        } else if (lines[i] == "end") {
            journal.whole = true;
        } else {
            why = StrFilled(925, {number});
        }
    }
    // A cut line is forgiven only in a journal without its end. After "end" there is nothing left
    // to write, so bytes there mean the text is not as a save wrote it.
    if (why.empty() && journal.whole && !cut.empty())
        why = StrFilled(925, {std::to_string(lines.size() + 1)});
    if (why.empty()) why = NamesOnce(journal, journalName);
    if (!why.empty()) return std::nullopt;
    return journal;
}

std::optional<SaveJournal> ReadSaveJournal(const std::string& path, std::string& why) {
    JournalFile read = ReadJournalFile(path);
    why = std::move(read.why);
    return std::move(read.journal);
}

// When asName is given, it takes the place of the path's own name, so a journal kept under another
// name can be judged by the project it belongs to. The caller learns from the two flags what an
// unreadable journal may still mean.
JournalFile ReadJournalFile(const std::string& path, std::string_view asName) {
    JournalFile read;
    std::string& why = read.why;
    const RegularFile file = OpenRegularFile(path, O_RDONLY | O_NOFOLLOW);
    if (file.fd < 0) {
        // O_NOFOLLOW reports a link as ELOOP, which gets the same message as other things that are
        // not regular files. The rest give the system's own reason.
        why = file.notRegular || errno == ELOOP ? Str(928) : StrFilled(930, {std::strerror(errno)});
        return read;
    }
    // One byte over the longest journal tells one too long without reading it all.
    std::string text(kMaxJournalBytes + 1, '\0');
    std::size_t got = 0;
    // A read may return less than was asked, so it goes on until the end of the file, an error or
    // a full buffer.
    while (got < text.size()) {
        const ssize_t n = ::read(file.fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) why = StrFilled(930, {std::strerror(errno)});
            break;
        }
        got += std::size_t(n);
    }
    ::close(file.fd);
    if (!why.empty()) return read;
    text.resize(got);
    const std::size_t firstEnd = text.find('\n');
    // True when the text is only a beginning of the head line, the empty file included: "PELMO SA"
    // counts, "PELMO XY" does not. Such a journal was ended before it could name a file.
    read.namesNothing = firstEnd == std::string::npos && kHead.substr(0, text.size()) == text;
    // Entries come after the first line, so with one line end present they cannot be ruled out.
    // This is set before parsing and holds even when the journal is refused.
    read.mayNameReplaced = firstEnd != std::string::npos;
    read.journal = ParseSaveJournal(text, asName.empty() ? NameOfPath(path) : std::string(asName), why);
    return read;
}

// Gives the journal's first name from the name it was set aside under: NET.PRO.SAVING.ASIDE2 gives
// NET.PRO.SAVING. The number may be missing; any other ending gives an empty name.
std::string SetAsideJournalOf(std::string_view name) {
    constexpr std::string_view kAside = ".ASIDE";
    // The search is made in a capital copy of the same length, so the place found holds for the
    // name as spelt. At 0 there would be no project before the ending.
    const std::size_t at = UpperAscii(name).rfind(std::string(kJournalEnding) + std::string(kAside));
    if (at == std::string_view::npos || at == 0) return "";
    const std::string_view number = name.substr(at + kJournalEnding.size() + kAside.size());
    if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) return "";
    return std::string(name.substr(0, at + kJournalEnding.size()));
}

// A file directly under the root keeps the slash, so "/b" gives "/" and not an empty path; a bare
// name gives ".".
std::string FolderOfPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string NameOfPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string SaveJournalPath(const std::string& projectPath) {
    return projectPath.empty() ? std::string() : projectPath + std::string(kJournalEnding);
}

// Strictly longer, so that a file called just .SAVING, which names no project, is not taken for a
// journal.
bool IsSaveJournalName(std::string_view name) {
    return name.size() > kJournalEnding.size() && EndsWithNoCase(name, kJournalEnding);
}

// A journal that would not read back is told in refusal, before anything is made on disk; a
// failure of the system is told in err.
bool WriteSaveJournal(const std::string& path, const SaveJournal& journal, int& err, std::string& refusal) {
    const std::string text = SaveJournalText(journal);
    // What the next open could not read, or would read otherwise, is no journal to rely on.
    const std::optional<SaveJournal> back = ParseSaveJournal(text, NameOfPath(path), refusal);
    if (!back || *back != journal) {
        // A text that parses but gives a different journal leaves refusal empty, so a reason is
        // put in here.
        if (refusal.empty()) refusal = StrFilled(925, {"1"});
        return false;
    }
    // Never over another file of that name (another save's journal), nor through a link; a FIFO
    // of the name would hold a plain open for ever.
    const RegularFile file = OpenRegularFile(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
    if (file.fd < 0) {
        err = file.notRegular ? EINVAL : errno;
        return false;
    }
    // Made, and still empty: a save ended here leaves a journal that names nothing.
    SaveStep();
    // The open above fails if the name exists, so the file removed here is the one just made, not
    // another save's journal.
    if (!WriteFlushClose(file.fd, text, err)) {
        ::unlink(OsPath(path).c_str());
        return false;
    }
    // Flushing the file does not secure its name in the folder; without this a power cut could
    // lose the journal while the files it tells of are already changed.
    SyncFolder(FolderOfPath(path));
    return true;
}

void RemoveSaveJournal(const std::string& path) {
    if (path.empty()) return;
    ::unlink(OsPath(path).c_str());
    // Flushed as well, or the removed journal could be back after a power cut and tell of a save
    // long finished.
    SyncFolder(FolderOfPath(path));
}

// Does what it can: a folder that cannot be opened or flushed is not reported, so callers must not
// take the return as proof.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(OsPath(folder.empty() ? "." : folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool WriteAllBytes(int fd, std::string_view bytes, int& err) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        // write may take only part of the bytes; the next round goes on from there.
        done += std::size_t(n);
    }
    return true;
}

// Closes fd whatever happens, so the caller must not close it again. err keeps the first failure
// and is left alone on success.
bool WriteFlushClose(int fd, std::string_view bytes, int& err, int mode, bool cut) {
    bool ok = WriteAllBytes(fd, bytes, err);
    // The calls are made as arguments, so flushing and closing run even after a failure; only the
    // first failure's errno is kept.
    auto step = [&ok, &err](bool done) {
        if (ok && !done) {
            err = errno;
            ok = false;
        }
    };
    if (mode >= 0) step(::fchmod(fd, mode_t(mode)) == 0);
    // Needed when writing over a longer file: 10 new bytes over 25 old ones would leave 15 of the
    // old at the end. It comes before fsync so that the new length is flushed too.
    if (cut) step(::ftruncate(fd, off_t(bytes.size())) == 0);
    step(::fsync(fd) == 0);
    // The close is counted as a step because some file systems report a failed write only then.
    step(::close(fd) == 0);
    return ok;
}

// Writes over the existing file instead of putting a new one in its place. It is not emptied on
// opening, so a write stopped midway leaves new bytes followed by old ones; the mode is left
// alone.
bool WriteFileInPlace(const std::string& path, std::string_view contents, int& err) {
    const RegularFile file = OpenRegularFile(path, O_WRONLY);
    if (file.fd < 0) {
        err = file.notRegular ? EINVAL : errno;
        return false;
    }
    return WriteFlushClose(file.fd, contents, err, -1, true);
}

namespace {
int32_t saveStep = 0;
}  // namespace

// Returned by reference, so that the caller can set or clear the hook; being local, it is made on
// first use.
std::function<void(int32_t step)>& SaveStepHook() {
    static std::function<void(int32_t)> hook;
    return hook;
}

void StartSaveSteps() {
    saveStep = 0;
}

// Steps are counted even without a hook, and the first after StartSaveSteps is number 1.
void SaveStep() {
    ++saveStep;
    if (SaveStepHook()) SaveStepHook()(saveStep);
}

// An empty list means that no journal here names a file; nothing at all means that one could not
// be read, so what it names is unknown and a partial list would mislead.
std::optional<std::vector<std::string>> FilesNamedBySaveJournals(const std::string& folder) {
    std::vector<std::string> named;
    for (const std::string& name : FolderEntries(folder)) {
        if (!IsSaveJournalName(name)) continue;
        std::string why;
        const std::optional<SaveJournal> journal = ReadSaveJournal(JoinPath(folder, name), why);
        if (!journal) return std::nullopt;
        for (const JournalEntry& e : journal->entries)
            for (const std::string* p :
                 {&e.target, &e.temp, &e.backup, &e.backupStash, &e.targetStash, &e.backupCopy})
                if (!p->empty()) named.push_back(JoinPath(folder, *p));
    }
    return named;
}

// Tells why a save with this journal and these file names cannot start, or gives an empty text
// when no journal in the folder stands in its way.
std::string SaveBlockedBy(const std::string& journalPath, const std::vector<std::string>& names) {
    const std::string folder = FolderOfPath(journalPath), own = NameOfPath(journalPath);
    // The min keeps the subtraction from wrapping when the name is shorter than the ending.
    const std::string proName = own.substr(0, own.size() - std::min(own.size(), kJournalEnding.size()));
    for (const std::string& name : FolderEntries(folder)) {
        if (!IsSaveJournalName(name)) continue;
        // A journal of the save's own name blocks it without being read, since the new journal
        // could not be made over it. The message differs when another user owns the file.
        if (SameAscii(name, own)) {
            const std::string owner = OtherUsersFile(JoinPath(folder, name));
            return owner.empty() ? StrFilled(933, {proName, name}) : StrFilled(2487, {proName, owner, name});
        }
        // A journal that cannot be read is never acted on: it needs nothing.
        std::string why;
        const std::optional<SaveJournal> journal = ReadSaveJournal(JoinPath(folder, name), why);
        if (!journal) continue;
        // One shared name is enough, in any role and any case: two projects in one folder may both
        // want BAS.BAK, and a second save would change a file the first journal still tells of.
        for (const JournalEntry& e : journal->entries)
            for (const std::string* p :
                 {&e.target, &e.temp, &e.backup, &e.backupStash, &e.targetStash, &e.backupCopy})
                for (const std::string& mine : names)
                    if (!p->empty() && SameAscii(*p, mine)) return StrFilled(934, {proName, name, mine});
    }
    return "";
}

}  // namespace pelmo
