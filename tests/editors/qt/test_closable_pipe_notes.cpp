// A note a hand put after a closable pipe of a reliability section (the indented names under a
// SECTION line of TOWN.BRK) through the program's own commands on the sample: every closable
// pipe the file lists removed (Edit > Link > Remove and a click on it), renamed in the link
// editor (Edit > Link > Modify, a click, the name typed, OK), or the pipe before it removed,
// then File > Save; the saved file judged from its own bytes by a reading of its own.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <cctype>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "editor_map_test.h"
#include "editor_window_test.h"
#include "editors/qt/link_form.h"
#include "mapedit/map_interaction.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "shell/qt/mdi_main.h"
#include "support/test_env.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

// ---- The file read apart from the program: lines, words, the closable pipes

std::vector<std::string> LinesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool IsComment(const std::string& line) {
    const std::size_t at = line.find_first_not_of(" \t");
    return at != std::string::npos && line[at] == ';';
}

// The words before a line's comment, in capitals.
std::vector<std::string> WordsOf(const std::string& line) {
    std::istringstream in(line.substr(0, line.find(';')));
    std::vector<std::string> words;
    for (std::string w; in >> w;) {
        std::transform(w.begin(), w.end(), w.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        words.push_back(w);
    }
    return words;
}

bool IsSectionLine(const std::vector<std::string>& w) {
    return w.size() == 2 && w[0] == "SECTION";
}

// A closable pipe as the file lists it: its line, its section's pipe, the pipes above it there.
struct Listed {
    int line = 0;
    std::string section;
    std::string name;
    std::vector<std::string> above;
};

// Every closable pipe the file lists: the one-word lines that follow a SECTION line.
std::vector<Listed> ClosablePipesOf(const std::vector<std::string>& lines) {
    std::vector<Listed> pipes;
    std::string section;
    std::vector<std::string> above;
    for (int i = 0; i < int(lines.size()); ++i) {
        if (IsComment(lines[std::size_t(i)])) continue;
        const std::vector<std::string> w = WordsOf(lines[std::size_t(i)]);
        if (IsSectionLine(w)) {
            section = w[1];
            above.clear();
        } else if (!section.empty() && w.size() == 1 && w[0][0] != '[') {
            pipes.push_back({i, section, w[0], above});
            above.push_back(w[0]);
        } else {
            section.clear();
        }
    }
    return pipes;
}

std::string Note(const std::string& name) {
    return "; a hand's note on " + name;
}

// The file's bytes with the note put after line `after`, in the file's own line ends.
std::string WithNote(const std::string& bytes, int after, const std::string& note) {
    const std::string eol = bytes.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    std::size_t at = 0;
    for (int i = 0; i <= after; ++i) at = bytes.find('\n', at) + 1;
    return bytes.substr(0, at) + note + eol + bytes.substr(at);
}

enum class Change { kNone, kRemoveIt, kRenameIt, kRemoveTheOneBefore };
constexpr const char* kChangeNames[] = {"plain save", "removed", "renamed", "the pipe before it removed"};

// Where the note stands in the saved file: the line right above it, and the SECTION it is under.
struct NotePlace {
    int count = 0;
    std::vector<std::string> above;   // the words of the line right above it
    std::string section;              // "" under none
    std::vector<std::string> listed;  // the closable pipes written in that section
};

NotePlace PlaceOf(const std::vector<std::string>& lines, const std::string& note) {
    NotePlace place;
    int at = -1;
    for (int i = 0; i < int(lines.size()); ++i)
        if (lines[std::size_t(i)] == note) {
            ++place.count;
            at = i;
        }
    if (at < 1) return place;
    place.above = WordsOf(lines[std::size_t(at - 1)]);
    for (int i = at - 1; i >= 0 && place.section.empty(); --i) {
        if (IsComment(lines[std::size_t(i)])) continue;
        const std::vector<std::string> w = WordsOf(lines[std::size_t(i)]);
        if (IsSectionLine(w))
            place.section = w[1];
        else if (w.size() != 1 || w[0][0] == '[')
            break;
    }
    for (const Listed& p : ClosablePipesOf(lines))
        if (p.section == place.section) place.listed.push_back(p.name);
    return place;
}

bool Holds(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

class ClosablePipeNotesTest : public test::EditorMapTest {
protected:
    void SetUp() override {
        EditorMapTest::SetUp();
        if (HasFatalFailure()) return;
        // Every message box on the way kept and answered by its default; any other window that
        // nothing was queued for is one the case did not expect.
        ModalScript::SetStandingAnswer([this](QDialog* d) {
            if (auto* box = qobject_cast<QMessageBox*>(d)) {
                messages_.push_back(FromQ(box->text()));
                box->defaultButton() ? box->defaultButton()->click() : box->accept();
                return;
            }
            messages_.push_back(std::string("unexpected window ") + d->metaObject()->className());
            d->reject();
        });
    }
    void TearDown() override {
        ModalScript::SetStandingAnswer(nullptr);
        EditorMapTest::TearDown();
    }
    // File > Open of the project in `dir`, as a user opens another.
    void OpenThroughMenu(const fs::path& dir) {
        ModalScript::PushFileName((dir / "TOWN.PRO").string());
        test::AnswerProjectDialogOpen();
        Menu("mnuFile", "mnuFileOpen");
        dir_ = dir;
        form_ = TheMapForm();
    }
    // Edit > Link > `item`, armed, and a click on the middle of the link.
    void ClickLinkAfter(const char* item, const std::string& name) {
        const int32_t link = FindLinkIndex(name);
        ASSERT_GT(link, 0) << name;
        Menu("mnuEdit", item);
        Click((At(LinkNode1(link)) + At(LinkNode2(link))) / 2);
    }
    // Edit > Link > Remove on the pipe, its question answered Yes.
    void Remove(const std::string& name) {
        const std::size_t before = messages_.size();
        Answer(vbYes);
        ClickLinkAfter("mnuEditLinkDelete", name);
        ASSERT_EQ(FindLinkIndex(name), 0) << name << " is still there";
        ASSERT_GT(messages_.size(), before);
        EXPECT_NE(messages_[before].find(name), std::string::npos) << messages_[before];
    }
    // Edit > Link > Modify on the pipe, the new name typed in the editor's name box, OK.
    void Rename(const std::string& name, const std::string& now) {
        ASSERT_EQ(FindLinkIndex(now), 0) << now << " is taken";
        OnForm<LinkForm>([&](LinkForm& form) {
            ASSERT_EQ(FromQ(form.LinkName->text()), name) << "the click picked another link";
            test::TypeOverText(form.LinkName, now);
            form.OK->click();
            EXPECT_FALSE(form.isVisible()) << "the editor refused the name";
        });
        ClickLinkAfter("mnuEditLinkModify", name);
        ASSERT_GT(FindLinkIndex(now), 0) << now;
        ASSERT_EQ(FindLinkIndex(name), 0) << name;
    }
    // The whole case on a fresh copy of the sample: the note, the open, the change, the save,
    // and the saved file judged.
    void Case(const std::string& bytes, const Listed& pipe, Change change) {
        const std::string what =
            pipe.name + " under SECTION " + pipe.section + ", " + kChangeNames[int(change)];
        SCOPED_TRACE(what);
        const std::string note = Note(pipe.name);
        const fs::path dir = SampleCopy("brk-note");
        if (variant_) variant_(dir);
        test::WriteFileBytes(dir / "TOWN.BRK", WithNote(bytes, pipe.line, note));
        messages_.clear();
        OpenThroughMenu(dir);
        ASSERT_EQ(AppObject().Status, 1);
        ASSERT_TRUE(form_);
        EXPECT_TRUE(messages_.empty()) << "the open said: " << messages_.front();
        const std::string renamed = "RN" + pipe.name;
        switch (change) {
            case Change::kNone:
                break;
            case Change::kRemoveIt:
                ASSERT_NO_FATAL_FAILURE(Remove(pipe.name));
                break;
            case Change::kRenameIt:
                ASSERT_NO_FATAL_FAILURE(Rename(pipe.name, renamed));
                break;
            case Change::kRemoveTheOneBefore:
                ASSERT_NO_FATAL_FAILURE(Remove(pipe.above.back()));
                break;
        }
        messages_.clear();
        ASSERT_NO_FATAL_FAILURE(Save());
        EXPECT_EQ(ModalScript::Pending(), 0);
        Judge(LinesOf(File("TOWN.BRK")), pipe, change, note,
              change == Change::kRenameIt ? renamed : pipe.name);
    }
    // The saved file: the note once, after its pipe's line where that is written, else at the
    // pipe's place in its section (after its section's line or a pipe that stood above it),
    // told by the save naming the pipe.
    void Judge(const std::vector<std::string>& saved, const Listed& pipe, Change change,
               const std::string& note, const std::string& name) {
        std::string file;
        for (const std::string& l : saved) file += l + "\n";
        std::string told;
        for (const std::string& m : messages_) told += m + "\n---\n";
        SCOPED_TRACE("saved TOWN.BRK:\n" + file + "the save said:\n" + told);
        const NotePlace place = PlaceOf(saved, note);
        ASSERT_EQ(place.count, 1);
        EXPECT_EQ(place.section, pipe.section) << "the note left its section";
        const bool toldGone = std::any_of(messages_.begin(), messages_.end(), [&](const std::string& m) {
            return m.find(note.substr(2)) != std::string::npos && m.find(pipe.name) != std::string::npos;
        });
        if (Holds(place.listed, name)) {
            EXPECT_NE(change, Change::kRemoveIt) << "the removed pipe is still written";
            EXPECT_EQ(place.above, std::vector<std::string>{name}) << "the note does not follow its pipe";
            EXPECT_FALSE(toldGone) << "the save told a move that did not happen";
            return;
        }
        // Its pipe is no longer written there: the note stays at its section's line, after no
        // other pipe, which it would seem to describe, and the save tells it.
        EXPECT_NE(change, Change::kNone) << "a plain save lost the pipe";
        EXPECT_NE(change, Change::kRenameIt) << "the renamed pipe is not written";
        EXPECT_EQ(place.above, (std::vector<std::string>{"SECTION", pipe.section}))
            << "the note stands after a line it did not follow";
        EXPECT_TRUE(toldGone) << "the save did not tell where the note went";
    }

    // Every case on every closable pipe the reliability file lists.
    void Sweep(const std::string& bytes) {
        const std::vector<Listed> pipes = ClosablePipesOf(LinesOf(bytes));
        ASSERT_GE(pipes.size(), 2u) << "the file lists closable pipes:\n" << bytes;
        for (const Listed& pipe : pipes)
            for (const Change change :
                 {Change::kNone, Change::kRemoveIt, Change::kRenameIt, Change::kRemoveTheOneBefore}) {
                if (change == Change::kRemoveTheOneBefore && pipe.above.empty()) continue;
                Case(bytes, pipe, change);
            }
    }

    // What each copy of the sample is made into before its reliability file is written.
    std::function<void(const fs::path&)> variant_;
};

// The sample with J13 alone between four closable pipes: its other section lists them all.
void FourClosablePipes(const fs::path& dir) {
    std::string bas = test::ReadFileBytes(dir / "TOWN.BAS");
    for (const std::string pipe :
         {"P11 J13 J14 110     100     .1     ;", "P33 J13 J18 110     100     .1     ;"}) {
        const std::size_t at = bas.find(pipe);
        ASSERT_NE(at, std::string::npos) << pipe;
        bas.replace(at, pipe.size(), pipe.substr(0, pipe.size() - 1) + " V ;");
    }
    test::WriteFileBytes(dir / "TOWN.BAS", bas);
}

TEST_F(ClosablePipeNotesTest, ANoteFollowsItsClosablePipeThroughRemovalsAndRenames) {
    Sweep(test::ReadFileBytes(dir_ / "TOWN.BRK"));
}

// The same where a section lists pipes between others: the reliability file as a plain save
// writes it for that network.
TEST_F(ClosablePipeNotesTest, ANoteAmongMoreClosablePipesFollowsItsOwn) {
    variant_ = FourClosablePipes;
    const fs::path dir = SampleCopy("brk-four");
    ASSERT_NO_FATAL_FAILURE(variant_(dir));
    messages_.clear();
    OpenThroughMenu(dir);
    ASSERT_EQ(AppObject().Status, 1);
    ASSERT_NO_FATAL_FAILURE(Save());
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    const std::string bytes = File("TOWN.BRK");
    ASSERT_GE(ClosablePipesOf(LinesOf(bytes)).size(), 4u) << bytes;
    Sweep(bytes);
}

}  // namespace
}  // namespace pelmo
