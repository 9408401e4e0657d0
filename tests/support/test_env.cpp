/*
 * Keeps the state a test program shares across its files and gives its tests their file,
 * permission and timing helpers. The temporary root is made on the first call that needs it, and
 * the folders handed to tests are built below it. Startup and end hooks wait in two separate lists
 * until the runner calls for them. The permission guard uses the same folder and file helpers to
 * probe whether its change took effect.
 */
#include "test_env.h"

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace pelmo::test {
namespace {
// The list is built on first use, so a static initialiser in another file can add a hook whatever
// the order in which files are initialised.
std::vector<std::function<void()>>& Hooks() {
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
std::vector<std::function<void()>>& EndHooks() {
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
}  // namespace

const fs::path& TempRoot() {
    static const fs::path root = [] {
        std::string tmpl = (fs::temp_directory_path() / "pelmo-test-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        // mkdtemp overwrites the X's in place, so it needs a writable buffer ending in a null.
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) throw std::runtime_error("cannot make a temporary folder");
        return fs::path(buf.data());
    }();
    return root;
}

fs::path MakeTempDir(const std::string& hint) {
    static std::atomic<int> counter{0};
    // The counter keeps folders with the same hint apart: two calls with "t" as the first ones
    // give t-1 and t-2.
    fs::path dir = TempRoot() / "work" / (hint + "-" + std::to_string(++counter));
    fs::create_directories(dir);
    return dir;
}

void AddStartupHook(std::function<void()> hook) {
    Hooks().push_back(std::move(hook));
}
void RunStartupHooks() {
    for (auto& hook : Hooks()) hook();
}
void AddEndHook(std::function<void()> hook) {
    EndHooks().push_back(std::move(hook));
}
void RunEndHooks() {
    // Last added runs first, so a hook can still use what an earlier one set up.
    for (auto it = EndHooks().rbegin(); it != EndHooks().rend(); ++it) (*it)();
}

std::string ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

double ThreadSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::string GiveToAnotherUser(const fs::path& path) {
    const uid_t self = ::geteuid();
    // Two users the system keeps for nobody: whichever the tests do not run as.
    const uid_t other = self == 65534 ? 65533 : 65534;
    struct stat st;
    // The owner is read back, so a chown that reports success without changing it does not count.
    if (::chown(path.c_str(), other, other) == 0 && ::stat(path.c_str(), &st) == 0 && st.st_uid != self)
        return "";
    return "a file cannot be given to another user here: only the administrator can, and the tests run as "
           "user " +
           std::to_string(self);
}

namespace {

// The rights that let the administrator read and write past a file's permissions.
constexpr unsigned kPastPermissions = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// Version 3 of the call takes two 32-bit words per set, hence the array of two; pid 0 means the
// calling thread.
bool ThreadRights(__user_cap_data_struct (&data)[2], bool set) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(set ? SYS_capset : SYS_capget, &header, &data[0]) == 0;
}

}  // namespace

PermissionsHeld::PermissionsHeld() {
    __user_cap_data_struct data[2]{};
    if (!ThreadRights(data, false)) {
        reason_ = "the rights of this thread cannot be read here";
        return;
    }
    if (data[0].effective & kPastPermissions) {
        // Only the effective set loses the bits. They stay in the permitted set, without which the
        // destructor could not raise them again.
        data[0].effective &= ~kPastPermissions;
        if (!ThreadRights(data, true)) {
            reason_ = "the administrator's rights to read past a file's permissions cannot be laid down here";
            return;
        }
        laidDown_ = true;
    }
    // Looked at, not assumed: a file of mode 0 of this user's cannot be opened now.
    const fs::path probe = MakeTempDir("unreadable-probe") / "probe";
    WriteFileBytes(probe, "x");
    fs::permissions(probe, fs::perms::none);
    if (std::ifstream(probe))
        reason_ = "a file of mode 0 can still be read here (user " + std::to_string(::geteuid()) + ")";
    fs::permissions(probe, fs::perms::owner_all);
}

// Must run on the thread that constructed the object, as the rights belong to a thread. A nested
// guard finds the bits already cleared and leaves restoring them to the outer one.
PermissionsHeld::~PermissionsHeld() {
    if (!laidDown_) return;
    __user_cap_data_struct data[2]{};
    if (ThreadRights(data, false)) {
        data[0].effective |= kPastPermissions & data[0].permitted;
        ThreadRights(data, true);
    }
}

int32_t PdfPageCount(const std::string& pdf) {
    int32_t pages = 0;
    // The search also hits the page tree's "/Type /Pages" nodes, so those are left out: one such
    // node and two pages count as 2.
    for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos;
         at = pdf.find("/Type /Page", at + 1))
        if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
    return pages;
}

void WriteFileBytes(const fs::path& path, const std::string& bytes) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

fs::path FixturesDir() {
    return PELMO_FIXTURES_DIR;
}
fs::path NetworksDir() {
    // A worktree beside the clone's own folders can name the networks itself.
    if (const char* dir = std::getenv("PELMO_NETWORKS_DIR"); dir && *dir) return dir;
    // Also reached when the variable is set but empty.
    return PELMO_NETWORKS_DIR;
}

bool SharedRequired() {
    const char* required = std::getenv("PELMO_REQUIRE_SHARED");
    if (required && std::string(required) == "1") return true;
    std::error_code ec;
    // Any value but "1" ends up here, so setting 0 does not lift the requirement while the folder
    // exists. With the error code, a failed lookup gives false instead of throwing.
    return fs::is_directory(NetworksDir(), ec);
}

}  // namespace pelmo::test
