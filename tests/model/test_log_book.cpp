/*
 * Takes log books through create, write and close on temporary files, then compares the file
 * bytes, the NewEvents flag and the failures reported through the ErrorWriting callback. Create
 * empties the file, each non-empty event adds a line, and close decides whether the file stays.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "model/log_book.h"
#include "support/test_env.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

// The callback holds a pointer to this object, so it must stay in place and alive while the book
// can still report.
struct Recorder {
    std::vector<std::pair<int32_t, std::string>> errors;
    void Attach(CLogBook& book) {
        book.ErrorWriting = [this](int32_t n, const std::string& a) { errors.emplace_back(n, a); };
    }
};

TEST(LogBookTest, EventsAreLinesAndTheFileStays) {
    fs::path file = test::MakeTempDir("log") / "paste.log";
    test::WriteFileBytes(file, "old content\r\n");
    CLogBook book;
    Recorder r;
    r.Attach(book);
    book.CreateBook(file.string());
    EXPECT_EQ(book.Filename(), file.string());
    EXPECT_FALSE(book.NewEvents());
    book.WriteEvent("");  // nothing
    EXPECT_FALSE(book.NewEvents());
    book.WriteEvent("- Node N1 exists");
    // A single byte above 127 must reach the file unchanged, not as a two-byte UTF-8 sequence.
    book.WriteEvent("- Link \xE9");
    book.CloseBook();
    // The flag outlives CloseBook, so a caller can ask after closing whether there is anything to
    // show.
    EXPECT_TRUE(book.NewEvents());
    EXPECT_EQ(test::ReadFileBytes(file), "- Node N1 exists\r\n- Link \xE9\r\n");
    EXPECT_TRUE(r.errors.empty());
}

TEST(LogBookTest, ABookWithoutEventsLeavesNoFile) {
    fs::path file = test::MakeTempDir("log") / "x.log";
    test::WriteFileBytes(file, "old content");  // replaced, even without events
    CLogBook book;
    book.CreateBook(file.string());
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 0u);
    // No event was written, so closing deletes the empty file that CreateBook left.
    book.CloseBook();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(book.NewEvents());
}

TEST(LogBookTest, FailuresGoToErrorWritingOnly) {
    CLogBook book;
    Recorder r;
    r.Attach(book);
    book.CreateBook("");  // opens no file
    book.WriteEvent("x");
    book.CloseBook();
    EXPECT_FALSE(book.NewEvents());
    // The empty name itself is no failure; the write and the close that follow report one each, in
    // call order.
    ASSERT_EQ(r.errors.size(), 2u);
    EXPECT_EQ(r.errors[0].second, "WriteEvent");
    EXPECT_EQ(r.errors[1].second, "Closebook");

    CLogBook missing;
    Recorder m;
    m.Attach(missing);
    // Here CreateBook fails at once, since it does not make the missing parent folder.
    missing.CreateBook((test::MakeTempDir("log") / "no such folder" / "a.log").string());
    ASSERT_EQ(m.errors.size(), 1u);
    EXPECT_EQ(m.errors[0], std::make_pair(int32_t(76), std::string("Create")));
    // Nobody listening: failures pass silently.
    CLogBook silent;
    silent.CreateBook("");
    silent.WriteEvent("x");
    silent.CloseBook();
}

}  // namespace
}  // namespace pelmo
