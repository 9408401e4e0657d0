// Every file a command replaces is kept, or the user was told beforehand that it would be
// lost. Each command that writes over a file -- the saves, an open that writes a project
// file, the calculation (its results, its settings, the summary it keeps), prints to a PDF
// file, the workspace, the options, the legend's presets, the supply reliability's factor,
// the add-ins -- is reached through its menu and its real dialogs, onto files that hold bytes
// of their own; and then again with a file of the user's under every name the system saw it
// write in those folders the first time (its backups, its run files, its settings files, its
// temporary files). Judged by the bytes of the folders it writes into (the project's, another
// the user chose, the user's settings folder) alone: every file's bytes of before are held by
// some file of those folders after the command (or by the same file, every line of it kept in
// its order), or a question came while the file still held them that named the file and said
// its contents would be lost.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "calc/qt/hydr_form.h"
#include "calc/qt/reliability_forms.h"
#include "calc/results_engine_util.h"
#include "calc/results_file.h"
#include "editors/qt/ctrl_set_form.h"
#include "map/qt/map_dialogs.h"
#include "map/qt/map_form.h"
#include "model/app_objects.h"
#include "model/local_cfg.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/reg_settings.h"
#include "options/qt/options_form.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/printer_port.h"
#include "platform/qt/qtext.h"
#include "resources/string_table.h"
#include "shell/qt/add_ins_form.h"
#include "shell/qt/going_along.h"
#include "shell/qt/project_windows_test.h"
#include "shell/qt/save_as_form.h"
#include "shell/qt/summary_form.h"
#include "support/test_env.h"
#include "support/workbench_test.h"
#include "tables/qt/table_form.h"
#include "tables/qt/table_options_form.h"

using namespace pelmo;
namespace fs = std::filesystem;

namespace {

// The regular files of the folders, each as "label/name".
using Files = std::map<std::string, std::string>;

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// A question that says a file's contents will be lost names it (in any case) and speaks of loss.
bool TellsLoss(const std::string& question, const std::string& name) {
    const std::string text = Lower(question);
    const bool loss = text.find("lost") != std::string::npos || text.find("verloren") != std::string::npos;
    return loss && text.find(Lower(name)) != std::string::npos;
}

// A backup of the sample's own files: none of them comes into a copy of the sample.
bool IsBackup(const std::string& name) {
    return Lower(name).size() > 4 && Lower(name).compare(name.size() - 4, 4, ".bak") == 0;
}

struct Question {
    std::string text;
    Files then;  // the folders as the question was shown
};

// True when every line of `was` stands in `now` in its order: the file was written in place
// and kept all it held.
bool LinesHeld(const std::string& was, const std::string& now) {
    std::size_t at = 0;
    for (std::size_t start = 0; start < was.size();) {
        const std::size_t end = std::min(was.find('\n', start), was.size());
        const std::string line = was.substr(start, end - start);
        bool found = false;
        for (std::size_t from = at; from <= now.size() && !found;) {
            const std::size_t stop = std::min(now.find('\n', from), now.size());
            found = now.compare(from, stop - from, line) == 0;
            from = stop + 1;
            if (found) at = from;
        }
        if (!found) return false;
        start = end + 1;
    }
    return true;
}

// Each file of before whose bytes no file after holds (nor the same file, each of its lines
// kept), and of which no question said, while it still held them, that its contents would be
// lost.
std::vector<std::string> LostUntold(const Files& before, const Files& after,
                                    const std::vector<Question>& asked) {
    std::vector<std::string> lost;
    for (const auto& [key, bytes] : before) {
        const std::string name = key.substr(key.find('/') + 1);
        bool held = after.count(key) && LinesHeld(bytes, after.at(key));
        for (const auto& [other, kept] : after) held = held || kept == bytes;
        for (const Question& q : asked) {
            const auto then = q.then.find(key);
            held = held || (then != q.then.end() && then->second == bytes && TellsLoss(q.text, name));
        }
        if (!held) lost.push_back(key);
    }
    return lost;
}

// The sample's files under another project's name in the folder ("TWO.PRO", "TWO.BAS" ...),
// each with bytes of its own: `keep` chooses which of them are there.
void SecondProject(const fs::path& sample, const fs::path& into,
                   const std::function<bool(const std::string&)>& keep) {
    for (const fs::directory_entry& e : fs::directory_iterator(sample)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("TOWN.", 0) != 0 || IsBackup(name)) continue;
        const std::string renamed = "TWO" + name.substr(4);
        if (!keep(renamed)) continue;
        std::string bytes = test::ReadFileBytes(e.path());
        for (std::size_t at = bytes.find("TOWN."); at != std::string::npos; at = bytes.find("TOWN.", at))
            bytes.replace(at, 4, "TWO");
        test::WriteFileBytes(into / renamed, bytes + "; the second project's own " + renamed + "\r\n");
    }
}

// Bytes no command writes: a file of the user's own under the name.
std::string OwnBytes(const std::string& name) {
    return "; the user's own " + name + ", kept by nothing else\r\n[Notes]\r\nWritten=by hand\r\n";
}

// The names the system says were made, written or moved into the folders while one lives
// ("label/name"), whoever wrote them.
class FolderWatch {
public:
    explicit FolderWatch(const std::vector<std::pair<std::string, fs::path>>& folders)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(fd_, 0);
        for (const auto& [label, folder] : folders)
            if (!folder.empty())
                labels_[::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE)] =
                    label;
    }
    ~FolderWatch() { ::close(fd_); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    std::set<std::string> Written() {
        alignas(inotify_event) char buffer[1 << 16];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                EXPECT_FALSE(event->mask & IN_Q_OVERFLOW) << "the watch lost names";
                if (event->len > 0 && labels_.count(event->wd))
                    names_.insert(labels_[event->wd] + "/" + event->name);
                at += sizeof(inotify_event) + event->len;
            }
        return names_;
    }

private:
    int fd_;
    std::map<int, std::string> labels_;
    std::set<std::string> names_;
};

class ReplacedFilesKeptTest : public test::ProjectWindowsTest {
protected:
    void SetUp() override {
        ProjectWindowsTest::SetUp();
        settings_ = GetLocalAppDir();
        ASSERT_FALSE(settings_.empty());
    }
    void TearDown() override {
        ProjectModified = false;
        ModalScript::SetStandingAnswer(nullptr);
        ProjectWindowsTest::TearDown();
    }

    Files Folders() const {
        Files files;
        for (const auto& [label, folder] :
             {std::pair{"project", dir_}, {"chosen", chosen_}, {"settings", settings_}})
            if (!folder.empty())
                for (const fs::directory_entry& e : fs::directory_iterator(folder))
                    if (e.is_regular_file())
                        files[std::string(label) + "/" + e.path().filename().string()] =
                            test::ReadFileBytes(e.path());
        return files;
    }

    // Every dialog of a command: its own answer first (`own`), else a message box kept with
    // the folders as it was shown and answered Yes (else OK), the calculation dialog with a
    // day, a file or printer dialog with the next of `names_`, the page set-up and Save As
    // with OK, others Cancel.
    void AnswerAll(const std::function<bool(QDialog*)>& own) {
        ModalScript::SetStandingAnswer([this, own](QDialog* d) {
            if (own && own(d)) return;
            test::GoAlong(d, names_, results_, [this](QMessageBox* box) {
                asked_.push_back({FromQ(box->text()), Folders()});
            });
        });
    }

    // File > Save As: the folder, the project name (every other name following it), OK.
    void SaveAs(const fs::path& folder, const std::string& project) {
        AnswerAll([folder, project](QDialog* d) {
            auto* form = qobject_cast<ProjectOutForm*>(d);
            if (!form) return false;
            form->CurDirec->setText(ToQ(folder.string()));
            form->ProjectBox->setText(ToQ(project));
            form->OK_Click();
            if (form->isVisible()) form->Cancel_Click();
            return true;
        });
        Choose("mnuFile", "mnuFileSaveAs");
    }
    // File > Open of TOWN.PRO as a modified project: `change` fills the dialog's boxes.
    void OpenModified(const std::function<void(ProjectForm&)>& change) {
        names_ = {(dir_ / "TOWN.PRO").string()};
        AnswerAll([change](QDialog* d) {
            auto* form = qobject_cast<ProjectForm*>(d);
            if (!form) return false;
            form->mnuPopOpen[1]->trigger();
            change(*form);
            form->cmdOpen_Click();
            if (form->isVisible()) form->cmdCancel_Click();
            return true;
        });
        Choose("mnuFile", "mnuFileOpen");
    }
    // The project changed before a save: every file it writes then differs where it names the
    // project.
    static void Change() {
        ProjectTitle = "Changed before the command";
        ProjectModified = true;
    }
    // File > Print to a PDF file at path: of the window `item` of the Report menu opens
    // (`window` its name), else of the map.
    void PrintToPdf(const char* item, const char* window, const fs::path& path) {
        ASSERT_TRUE(PrinterPort::Current().SelectPrinter(PrinterPort::kPdfPrinterName));
        PrinterPort::Current().SetOutputFileName("");
        AnswerAll(nullptr);
        if (item) {
            Choose("mnuReport", item);
            QCoreApplication::processEvents();
            for (QMdiSubWindow* sub : main_->MdiArea()->subWindowList())
                if (sub->widget() && sub->widget()->objectName() == window)
                    main_->MdiArea()->setActiveSubWindow(sub);
            ASSERT_EQ(FromQ(main_->MdiArea()->activeSubWindow()->widget()->objectName()), window);
        }
        names_ = {path.string()};
        Choose("mnuFile", "mnuFilePrint");
    }
    void Calculate() {
        AnswerAll(nullptr);
        Choose("mnuCalc", "mnuCalcStandard");
    }

    struct Command {
        std::string what;
        // Files of the user's own under names the command writes, made before it starts.
        std::function<void()> prepare;
        std::function<void()> run;
        // The files it must replace (or remove): each "label/name".
        std::vector<std::string> replaces;
        // The command starts on the results of a calculation, not on the project.
        bool onResults = false;
    };
    std::vector<Command> Commands();
    // The command run on a fresh copy of the sample, with a file of the user's under each
    // name of `plant` ("label/name") that is not there yet, and judged; the names the system
    // saw it write that were not there before.
    std::set<std::string> RunJudged(const Command& c, const fs::path& calculated,
                                    const std::set<std::string>& plant);

    fs::path settings_, chosen_;
    fs::path calculated_;  // the sample calculated by the engine
    std::vector<Question> asked_;
    std::vector<std::string> names_;  // the file dialogs' answers, in turn
    std::string results_;             // the results name the calculation dialog is given
};

std::vector<ReplacedFilesKeptTest::Command> ReplacedFilesKeptTest::Commands() {
    auto own = [this](const fs::path& folder, const std::string& name) {
        return [folder = &folder, name] { test::WriteFileBytes(*folder / name, OwnBytes(name)); };
    };
    auto both = [](std::function<void()> a, std::function<void()> b) {
        return [a, b] {
            a();
            b();
        };
    };
    std::vector<Command> commands = {
        {"File > Save",
         nullptr,
         [this] {
             Change();
             Choose("mnuFile", "mnuFileSave");
         },
         {"project/TOWN.PRO"}},
        {"File > Save As onto its own names",
         nullptr,
         [this] {
             Change();
             SaveAs(dir_, "TOWN");
         },
         {"project/TOWN.PRO"}},
        {"File > Properties, then File > Save",
         nullptr,
         [this] {
             AnswerAll([](QDialog* d) {
                 auto* form = dynamic_cast<TitleForm*>(d);
                 if (!form) return false;
                 form->txtDescription->setPlainText("Described again by its user");
                 form->OK_Click();
                 return true;
             });
             Choose("mnuFile", "mnuFileProperties");
             Choose("mnuFile", "mnuFileSave");
         },
         {"project/TOWN.BAS"}},
        {"File > Open as a modified project, its own project file written again",
         nullptr,
         [this] { OpenModified([](ProjectForm& form) { form.WaterQuaBox->setText("OTHER"); }); },
         {"project/TOWN.PRO"}},
        {"File > Open as a modified project named as another project of the folder",
         [this] { SecondProject(dir_, dir_, [](const std::string& n) { return n == "TWO.PRO"; }); },
         [this] { OpenModified([](ProjectForm& form) { form.FileBox->setText("TWO"); }); },
         {"project/TWO.PRO"}},
        {"Calculate > Start onto results of before",
         own(dir_, "TOWN.OUT"),
         [this] { Calculate(); },
         {"project/TOWN.OUT"}},
        {"Calculate > Start onto another project's results",
         both(own(dir_, "TWO.OUT"),
              [this] { SecondProject(dir_, dir_, [](const std::string& n) { return n == "TWO.PRO"; }); }),
         [this] {
             results_ = "TWO";
             Calculate();
         },
         {"project/TWO.OUT"}},
        {"Calculate > Start beside a file of the run's trial name",
         own(dir_, "TOWN.tmp"),
         [this] { Calculate(); },
         {}},
        {"Calculate > Start onto engine settings of the user's own",
         own(dir_, "QORSIM.INI"),
         [this] { Calculate(); },
         {"project/QORSIM.INI"}},
        {"Calculate > Start, the summary of before kept onto a file of the user's",
         both(own(chosen_, "KEPT.sum"),
              [this] { fs::copy_file(calculated_ / "$", dir_ / "$", fs::copy_options::overwrite_existing); }),
         [this] {
             AppObject().Settings().SaveSummary = true;
             names_ = {(chosen_ / "KEPT.sum").string()};
             Calculate();
         },
         {"chosen/KEPT.sum"}},
        {"File > Print of the map to a PDF file of the user's",
         own(chosen_, "MAP.pdf"),
         [this] { PrintToPdf(nullptr, nullptr, chosen_ / "MAP.pdf"); },
         {"chosen/MAP.pdf"}},
        {"File > Print of the table of results to a PDF file of the user's",
         own(chosen_, "TABLE.pdf"),
         [this] { PrintToPdf("mnuReportTable", "frmTable", chosen_ / "TABLE.pdf"); },
         {"chosen/TABLE.pdf"},
         true},
        {"File > Print of the summary report to a PDF file of the user's",
         own(chosen_, "REPORT.pdf"),
         [this] { PrintToPdf("mnuReportSummary", "ReportForm", chosen_ / "REPORT.pdf"); },
         {"chosen/REPORT.pdf"},
         true},
        {"Calculate > Start with periodic rules onto the run's control and project files of before",
         both(own(dir_, "TOWN.STT"), own(dir_, "P96TMP.PRO")),
         [this] {
             AnswerAll([](QDialog* d) {
                 auto* form = dynamic_cast<CtrlSetForm*>(d);
                 if (!form) return false;
                 if (!form->chkPeriodCtrl->isChecked()) form->chkPeriodCtrl->click();
                 form->OK->click();
                 return true;
             });
             Choose("mnuEdit", "mnuEditControls");
             Calculate();
         },
         {"project/TOWN.STT", "project/P96TMP.PRO"}},
        {"File > Save Workspace onto files of the user's",
         both(own(chosen_, "VIEW.mac"), own(chosen_, "VIEW.wci")),
         [this] {
             names_ = {(chosen_ / "VIEW.mac").string()};
             AnswerAll(nullptr);
             Choose("mnuFile", "mnuFileWorkSpaceSave");
         },
         {"chosen/VIEW.mac"}},
        {"Tools > Add-Ins, an add-in switched, OK",
         own(settings_, "registry.ini"),
         [this] {
             AnswerAll([](QDialog* d) {
                 auto* form = dynamic_cast<frmAddIns*>(d);
                 if (!form) return false;
                 QListWidgetItem* first = form->lstAddIns->item(0);
                 first->setCheckState(first->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
                 form->cmdOK_Click();
                 if (form->isVisible()) form->reject();
                 return true;
             });
             Choose("mnuTools", "mnuToolsAddins");
         },
         {"settings/registry.ini"}},
        {"File > Close",
         nullptr,
         [this] {
             AnswerAll(nullptr);
             Choose("mnuFile", "mnuFileClose");
         },
         {}},
        {"Tools > Options, a setting changed, OK",
         own(settings_, "pelmo.cfg"),
         [this] {
             AnswerAll([](QDialog* d) {
                 auto* form = dynamic_cast<frmOptions*>(d);
                 if (!form) return false;
                 for (QCheckBox* box : form->findChildren<QCheckBox*>())
                     if (box->isEnabled()) {
                         box->click();
                         break;
                     }
                 form->cmdOK->click();
                 if (form->isVisible()) form->reject();
                 return true;
             });
             Choose("mnuTools", "mnuToolsOptions");
         },
         {"settings/pelmo.cfg"}},
        {"View > Legend of the nodes, a preset added, OK",
         own(settings_, "LegendPresets.cfg"),
         [this] {
             AnswerAll([](QDialog* d) {
                 if (auto* input = qobject_cast<QInputDialog*>(d)) {
                     input->setTextValue("Mine");
                     input->accept();
                     return true;
                 }
                 auto* form = dynamic_cast<LegendForm*>(d);
                 if (!form) return false;
                 form->cmdAddPreset_Click();
                 form->OK_Click();
                 if (form->isVisible()) form->reject();
                 return true;
             });
             // The legend's pop-up: a right click on the node legend of the map.
             QWidget* legend = TheMapForm()->LegendBoxes[0];
             const QPointF p(10, 10);
             QMouseEvent release(QEvent::MouseButtonRelease, p, legend->mapToGlobal(p), Qt::RightButton,
                                 Qt::NoButton, Qt::NoModifier);
             QCoreApplication::sendEvent(legend, &release);
         },
         {"settings/LegendPresets.cfg"},
         true},
        {"Report > Table, its column options, a column changed, OK",
         own(settings_, "pelmo.cfg"),
         [this] {
             AnswerAll(nullptr);
             Choose("mnuReport", "mnuReportTable");
             QCoreApplication::processEvents();
             auto* table = dynamic_cast<frmTable*>(main_->MdiArea()->activeSubWindow()->widget());
             ASSERT_TRUE(table);
             AnswerAll([](QDialog* d) {
                 auto* form = dynamic_cast<frmTableOptions*>(d);
                 if (!form) return false;
                 QListWidgetItem* first = form->lstColumns->item(0);
                 first->setCheckState(first->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
                 form->cmdOK->click();
                 return true;
             });
             table->tlbFilter_ButtonClick("Props");
         },
         {"settings/pelmo.cfg"},
         true},
        {"Reliability > Demand, the conversion factor changed, OK",
         own(settings_, "pelmo.cfg"),
         [this] {
             AnswerAll(nullptr);
             DefaultPressureThreshold = 10;
             Choose("mnuReliability", "mnuReliabilityCalc");
             ASSERT_TRUE(ReliabilityCalculated) << Messages();
             // A node selected with Ctrl+click on the map: the menu opens its table at once.
             MapForm* map = TheMapForm();
             const int32_t node = FindNodeIndex("J12");
             const QPointF p = map->PixelOf(NodeX(node), NodeY(node));
             for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                 QMouseEvent e(type, p, map->Map->mapToGlobal(p), Qt::LeftButton,
                               type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                               Qt::ControlModifier);
                 QApplication::sendEvent(map->Map, &e);
             }
             ASSERT_EQ(SelectedNodes.Count(), 1);
             AnswerAll([](QDialog* d) {
                 auto* form = dynamic_cast<DemandLZform*>(d);
                 if (!form) return false;
                 form->txtConversion->setText("2.5");
                 form->OK_Click();
                 return true;
             });
             Choose("mnuReliability", "mnuReliabilityDemand");
         },
         {"settings/pelmo.cfg"},
         true},
    };
    // Onto another project's files in a folder of their own: all of them, its project file
    // alone, and each section file without the project file.
    const std::vector<std::pair<std::string, std::function<bool(const std::string&)>>> seconds = {
        {"every file", [](const std::string&) { return true; }},
        {"its project file alone", [](const std::string& n) { return n == "TWO.PRO"; }},
        {"every file but its project file", [](const std::string& n) { return n != "TWO.PRO"; }},
    };
    for (const auto& [which, keep] : seconds)
        commands.push_back({"File > Save As onto another project's files: " + which,
                            [this, keep = keep] { SecondProject(dir_, chosen_, keep); },
                            [this] {
                                Change();
                                SaveAs(chosen_, "TWO");
                            },
                            {}});
    return commands;
}

std::set<std::string> ReplacedFilesKeptTest::RunJudged(const Command& c, const fs::path& calculated,
                                                       const std::set<std::string>& plant) {
    dir_ = SampleCopy("kept");
    chosen_ = test::MakeTempDir("chosen");
    for (const fs::directory_entry& e : fs::directory_iterator(settings_)) fs::remove_all(e.path());
    messages_.clear();
    asked_.clear();
    names_.clear();
    results_.clear();
    ModalScript::Clear();
    AppObject().Settings().SaveSummary = false;
    if (c.onResults) {
        for (const char* name : {"TOWN.OUT", "QORSIM.INI"})
            fs::copy_file(calculated / name, dir_ / name, fs::copy_options::overwrite_existing);
        StartOn(dir_ / "TOWN.OUT");
        EXPECT_EQ(AppObject().Status, 2);
    } else {
        StartOn(dir_ / "TOWN.PRO");
        EXPECT_EQ(AppObject().Status, 1) << Messages();
    }
    if (c.prepare) c.prepare();
    const std::map<std::string, fs::path> folders = {
        {"project", dir_}, {"chosen", chosen_}, {"settings", settings_}};
    for (const std::string& key : plant) {
        const fs::path path = folders.at(key.substr(0, key.find('/'))) / key.substr(key.find('/') + 1);
        if (!fs::exists(fs::symlink_status(path)))
            test::WriteFileBytes(path, OwnBytes(path.filename().string()));
    }
    const Files before = Folders();
    FolderWatch watch({{"project", dir_}, {"chosen", chosen_}, {"settings", settings_}});
    // Every message is seen, in the commands that answer none of their own too.
    AnswerAll(nullptr);
    c.run();
    QCoreApplication::processEvents();
    ModalScript::SetStandingAnswer(nullptr);
    const Files after = Folders();
    std::string told;
    for (const Question& q : asked_) told += q.text + "\n---\n";
    for (const std::string& key : c.replaces) {
        if (!before.count(key)) {
            ADD_FAILURE() << key << " was not there";
            continue;
        }
        EXPECT_NE(after.count(key) ? after.at(key) : "<gone>", before.at(key)) << key << " was not replaced\n"
                                                                               << told;
    }
    EXPECT_TRUE(after != before) << "nothing was written\n" << told;
    for (const std::string& key : LostUntold(before, after, asked_))
        ADD_FAILURE() << key << " was replaced, its bytes are nowhere after it, and no question said so\n"
                      << told;
    // A planted file that left its name is told: a message names it, or its new name.
    for (const std::string& key : plant) {
        const auto now = after.find(key);
        if (!before.count(key) || (now != after.end() && now->second == before.at(key))) continue;
        for (const auto& [other, bytes] : after) {
            if (bytes != before.at(key) || before.count(other)) continue;
            EXPECT_TRUE(told.find(other.substr(other.find('/') + 1)) != std::string::npos ||
                        told.find(key.substr(key.find('/') + 1)) != std::string::npos)
                << key << " is now " << other << ", and no message said so\n"
                << told;
        }
    }
    std::set<std::string> written;
    for (const std::string& key : watch.Written())
        if (!before.count(key)) written.insert(key);
    main_.reset();
    return written;
}

TEST_F(ReplacedFilesKeptTest, EveryCommandKeepsWhatItReplacesOrSaysItIsLost) {
    ASSERT_TRUE(RegSettings().SaveSetting2(kHiveLocalMachine, "AddIns", "Zudazidiziroroziro",
                                           "P10Addin|Supply reliability|1"));
    const fs::path calculated = calculated_ = test::CalculatedSample("kept-results");
    // The user's settings folder as the sweep found it, put back however it ends: the tests
    // after it start from it.
    struct SettingsPutBack {
        fs::path folder;
        Files was;
        ~SettingsPutBack() {
            for (const fs::directory_entry& e : fs::directory_iterator(folder)) fs::remove_all(e.path());
            for (const auto& [key, bytes] : was)
                test::WriteFileBytes(folder / key.substr(key.find('/') + 1), bytes);
        }
    } putBack{settings_, {}};
    for (const auto& [key, bytes] : Folders())
        if (key.rfind("settings/", 0) == 0) putBack.was[key] = bytes;
    int planted = 0;
    for (const Command& c : Commands()) {
        SCOPED_TRACE(c.what);
        // The names it writes each time: a name it picks anew at random on every run (a
        // temporary file's) is no name a file of the user's can stand under when it is picked.
        const std::set<std::string> first = RunJudged(c, calculated, {}),
                                    second = RunJudged(c, calculated, {});
        std::set<std::string> written;
        std::set_intersection(first.begin(), first.end(), second.begin(), second.end(),
                              std::inserter(written, written.end()));
        // Left out: the name of a whole-file write's temporary file before its six random
        // characters are chosen, which the test of whether a file can be made there takes
        // (only where no file has it) and removes again. A file of the user's of that form is
        // one the open removes as what a write cut short left, and tells afterwards
        // (shell/leftovers.cpp): not this sweep's to judge.
        std::erase_if(written, [](const std::string& key) {
            return key.find("/.~") != std::string::npos && key.size() > 7 &&
                   key.compare(key.size() - 7, 7, ".XXXXXX") == 0;
        });
        SCOPED_TRACE("again, a file of the user's under each name it wrote");
        RunJudged(c, calculated, written);
        planted += int(written.size());
    }
    RecordProperty("planted", planted);
}

}  // namespace

namespace {

// A name too long for the disk is refused by Save As as the project dialog refuses it, before
// anything is written: the message names the box and says the name is too long; no journal.
TEST_F(ReplacedFilesKeptTest, SaveAsRefusesANameTooLongAsTheProjectDialogDoes) {
    StartOn(dir_ / "TOWN.PRO");
    ProjectTitle = "Changed before the command";
    ProjectModified = true;
    const Files before = Folders();
    for (const std::size_t length : {std::size_t(300), std::size_t(250)}) {
        SCOPED_TRACE(length);
        messages_.clear();
        const std::string name(length, 'N');
        ModalScript::Push([this, name](QDialog* d) {
            auto* form = qobject_cast<ProjectOutForm*>(d);
            ASSERT_NE(form, nullptr);
            ModalScript::PushMsgBoxAnswer(vbYes);
            form->ProjectBox->setText(ToQ(name));
            AnswerMessage(vbOK);
            form->OK_Click();
            if (form->isVisible()) form->Cancel_Click();
        });
        Choose("mnuFile", "mnuFileSaveAs");
        ASSERT_EQ(messages_.size(), 1u) << Messages();
        EXPECT_NE(messages_[0].find(Str(2606)), std::string::npos) << messages_[0];
        EXPECT_EQ(messages_[0].find("journal"), std::string::npos) << messages_[0];
        EXPECT_EQ(Folders(), before);
        EXPECT_TRUE(ProjectModified);
    }
}

}  // namespace

namespace {

// Ends the test program, failing, should a test not end by itself within its time (a dialog
// nothing answers, a calculation waited on): the suite never hangs on it.
class Deadline {
public:
    explicit Deadline(std::chrono::seconds limit)
        : thread_([this, limit] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (ended_.wait_for(lock, limit * test::kBuildSlowdown, [this] { return done_; })) return;
              std::fprintf(stderr, "The test did not end within its time: stopped.\n");
              std::_Exit(3);
          }) {}
    ~Deadline() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;
};

// The calculation dialog's results file named after the results of another project of the
// folder (TWO.OUT, calculated from TWO.PRO): the question says whose results they are and that
// no copy is kept; Yes replaces them with this project's, No leaves every byte of them.
TEST_F(ReplacedFilesKeptTest, ResultsOfAnotherProjectAreAskedForSayingTheyAreLost) {
    const Deadline deadline(std::chrono::seconds(30));
    // TWO: the sample's files under its own names, beside TOWN, and its results.
    for (const fs::directory_entry& e : fs::directory_iterator(dir_)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("TOWN.", 0) != 0) continue;
        std::string bytes = test::ReadFileBytes(e.path());
        if (name == "TOWN.PRO")
            for (std::size_t at = bytes.find("TOWN."); at != std::string::npos; at = bytes.find("TOWN.", at))
                bytes.replace(at, 4, "TWO");
        test::WriteFileBytes(dir_ / ("TWO" + name.substr(4)), bytes);
    }
    const std::string settings = test::ReadFileBytes(dir_ / "QORSIM.INI");
    test::WriteFileBytes(dir_ / "QORSIM.INI", test::EngineSettings("TWO.OUT"));
    ASSERT_EQ(test::RunEngine(dir_ / "TWO.PRO"), 0);
    test::WriteFileBytes(dir_ / "QORSIM.INI", settings);
    const std::string theirs = test::ReadFileBytes(dir_ / "TWO.OUT");
    ASSERT_EQ(ResultsProjectFile((dir_ / "TWO.OUT").string()), "TWO.PRO");

    for (const int32_t answer : {vbNo, vbYes}) {
        SCOPED_TRACE(answer == vbYes ? "Yes" : "No");
        StartOn(dir_ / "TOWN.PRO");
        ASSERT_EQ(AppObject().Status, 1);
        std::vector<std::string> questions;
        int dialogs = 0;
        ModalScript::SetStandingAnswer([&](QDialog* d) {
            if (auto* form = dynamic_cast<HydrForm*>(d)) {
                ++dialogs;
                form->Option1[0]->click();
                form->HStart->setText("0");
                form->HFinish->setText("24");
                form->Boutput->setText("TWO");
                form->OK->click();
                if (form->isVisible()) form->Cancel->click();
                return;
            }
            auto* box = qobject_cast<QMessageBox*>(d);
            questions.push_back(box ? FromQ(box->text())
                                    : std::string("a dialog: ") + d->metaObject()->className());
            // Only the question is answered so; anything else is closed as Cancel.
            const bool question = box && TellsLoss(questions.back(), "TWO.OUT");
            if (box)
                for (QAbstractButton* b : box->buttons())
                    if (question &&
                        box->buttonRole(b) == (answer == vbYes ? QMessageBox::YesRole : QMessageBox::NoRole))
                        return b->click();
            d->reject();
        });
        Choose("mnuCalc", "mnuCalcStandard");
        QCoreApplication::processEvents();
        ModalScript::SetStandingAnswer(nullptr);
        EXPECT_EQ(dialogs, 1);
        ASSERT_EQ(questions.size(), 1u) << ::testing::PrintToString(questions);
        const std::string& q = questions[0];
        // Whose results they are, and that the run keeps no copy of them.
        EXPECT_TRUE(TellsLoss(q, "TWO.OUT")) << q;
        EXPECT_NE(q.find("another project"), std::string::npos) << q;
        EXPECT_NE(q.find("TWO.PRO"), std::string::npos) << q;
        EXPECT_NE(Lower(q).find("not kept"), std::string::npos) << q;
        if (answer == vbNo) {
            EXPECT_TRUE(test::ReadFileBytes(dir_ / "TWO.OUT") == theirs) << "No changed TWO.OUT";
            EXPECT_EQ(AppObject().Status, 1);
        } else {
            EXPECT_FALSE(test::ReadFileBytes(dir_ / "TWO.OUT") == theirs) << "Yes left TWO.OUT as it was";
            EXPECT_EQ(ResultsProjectFile((dir_ / "TWO.OUT").string()), "TOWN.PRO");
            EXPECT_EQ(AppObject().Status, 2);
        }
        main_.reset();
    }
}

}  // namespace
