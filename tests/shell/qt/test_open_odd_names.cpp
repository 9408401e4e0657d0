// Names of a project folder that are no plain file of their own, met as a user meets them:
// File > Open through the file dialog and the project dialog, an edit, File > Save. A file
// with a second name elsewhere (a hard link) is named at the open, and the save gives it a file
// of its own while the other name keeps its bytes; a project settings file that is a FIFO is
// named at the open, never waited on, and left a FIFO by the save.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/qt/modal_script.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/project_windows_test.h"
#include "support/test_env.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

class OpenOddNamesTest : public test::ProjectWindowsTest {
protected:
    void SetUp() override {
        ProjectWindowsTest::SetUp();
        main_ = StartWorkbench("");
        ASSERT_TRUE(main_);
    }
    // File > Open of the sample; each message after the project dialog answered OK and kept.
    void OpenSample(int messages) {
        messages_.clear();
        ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
        ModalScript::Push(ProjectDialog());
        for (int i = 0; i < messages; ++i) AnswerMessage(vbOK);
        Choose("mnuFile", "mnuFileOpen");
    }
    // An edit of the water-quality file, then File > Save; each message answered OK.
    void EditAndSave(int messages) {
        ChangeQualityKind();
        messages_.clear();
        for (int i = 0; i < messages; ++i) AnswerMessage(vbOK);
        Choose("mnuFile", "mnuFileSave");
    }
};

TEST_F(OpenOddNamesTest, AFileWithASecondNameIsToldAtTheOpenAndTheSaveLeavesTheOtherNameAsItWas) {
    // The project file, a section file the save writes, and one it does not.
    const char* linked[] = {"TOWN.PRO", "TOWN.WQI", "TOWN.PHF"};
    const fs::path elsewhere = test::MakeTempDir("elsewhere");
    std::map<std::string, std::string> held;
    for (const char* name : linked) {
        fs::create_hard_link(dir_ / name, elsewhere / name);
        held[name] = test::ReadFileBytes(elsewhere / name);
    }
    OpenSample(2);
    ASSERT_EQ(AppObject().Status, 1) << Messages();
    EXPECT_EQ(ModalScript::Pending(), 1) << Messages();
    ModalScript::Clear();
    EXPECT_EQ(Messages(),
              "These files of the project folder have a second name (a hard link), which may stand outside "
              "the folder. A save or a calculation gives each a file of its own; the other name keeps what "
              "it holds now:\n   TOWN.PRO\n   TOWN.WQI\n   TOWN.PHF\n---\n");

    EditAndSave(1);
    EXPECT_EQ(ModalScript::Pending(), 1) << Messages();
    ModalScript::Clear();
    EXPECT_TRUE(messages_.empty()) << Messages();
    EXPECT_FALSE(ProjectModified);
    // The edit is saved under the project's name, and nothing reached the other names.
    EXPECT_NE(test::ReadFileBytes(dir_ / "TOWN.WQI"), held["TOWN.WQI"]);
    EXPECT_FALSE(fs::equivalent(dir_ / "TOWN.WQI", elsewhere / "TOWN.WQI"));
    for (const char* name : linked) EXPECT_EQ(test::ReadFileBytes(elsewhere / name), held[name]) << name;
}

// Stands in for someone writing into a FIFO: after `patience` it opens the FIFO's other end,
// which lets a reader waiting on it go on, and says so. The test then fails rather than hangs.
class FifoWatch {
public:
    explicit FifoWatch(fs::path fifo) : fifo_(std::move(fifo)), thread_([this] { Run(); }) {}
    ~FifoWatch() { Stop(); }
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;
    // Whether anything waited on the FIFO until the watch let it go.
    bool Waited() {
        Stop();
        return waited_;
    }

private:
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    void Run() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!stop_ && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Past patience: a reader waiting now gets an end of file.
        while (!stop_) {
            const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                waited_ = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    fs::path fifo_;
    std::atomic<bool> stop_{false}, waited_{false};
    std::thread thread_;
};

TEST_F(OpenOddNamesTest, AProjectSettingsFileThatIsAFifoIsToldNeverWaitedOnAndLeftAsItIs) {
    ASSERT_FALSE(fs::exists(dir_ / "TOWN.ini"));
    ASSERT_EQ(::mkfifo((dir_ / "TOWN.ini").c_str(), 0644), 0);
    FifoWatch watch(dir_ / "TOWN.ini");
    OpenSample(2);
    ASSERT_EQ(AppObject().Status, 1) << Messages();
    EXPECT_EQ(ModalScript::Pending(), 1) << Messages();
    ModalScript::Clear();
    EXPECT_EQ(Messages(),
              "TOWN.ini is not a regular file (it is a folder, a device or a pipe).\n"
              "It was not read; a save leaves it as it is.\n---\n");

    EditAndSave(1);
    EXPECT_EQ(ModalScript::Pending(), 1) << Messages();
    ModalScript::Clear();
    EXPECT_TRUE(messages_.empty()) << Messages();
    EXPECT_FALSE(ProjectModified);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir_ / "TOWN.ini")));
    EXPECT_FALSE(watch.Waited());
}

}  // namespace
}  // namespace pelmo
