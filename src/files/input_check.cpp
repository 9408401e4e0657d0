/*
 * Checks a project's node names, node positions and link names, and appends each problem to an
 * error log that the program can later recognise as its own. BeginInputErrorLog comes first in an
 * open and forgets the path kept in LogBegun; the first WriteLogFile then claims the file and
 * stores its path there. InputErrorLogNoted reads that path when it ends. CheckInputData sends its
 * findings through one Reporter, which asks the user and writes the log.
 */
#include "files/input_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "files/section_io.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "platform/fs.h"
#include "platform/partial_file.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {
// The log this open has written to: its first line went to a file of the program's.
std::string& LogBegun() {
    static std::string path;
    return path;
}
}  // namespace

void BeginInputErrorLog(const std::string& path) {
    LogBegun().clear();
    RemoveOwnFile(path);
}

InputErrorLogNoted::~InputErrorLogNoted() {
    if (LogBegun().empty()) return;
    // A destructor is noexcept by default, so an exception leaving it would end the program.
    try {
        NoteOwnFile(LogBegun());
    } catch (...) {
        // Unnoted, the log is kept as the user's at the next open: nothing is lost.
    }
}

void WriteLogFile(const std::string& fileName, const std::string& text) {
    if (LogBegun() != fileName) {
        if (!KeepUsersFileAt(fileName)) {
            const int32_t n = ErrorNumberFromErrno(errno);
            throw RunTimeError(n, ErrorDescription(n));
        }
        // Set only once the name is free for the program, so after a failure the next line tries
        // again. Later lines to the same path skip this step.
        LogBegun() = fileName;
    }
    const RegularFile file = OpenRegularFile(fileName, O_WRONLY | O_CREAT | O_APPEND);
    const int fd = file.fd;
    if (fd < 0) {
        const int32_t n = file.notRegular ? 75 : ErrorNumberFromErrno(errno);
        throw RunTimeError(n, ErrorDescription(n));
    }
    std::string line = text + "\r\n";
    std::size_t done = 0;
    // A single write may take fewer bytes than asked, so the loop goes on from done until the
    // whole line is out.
    while (done < line.size()) {
        ssize_t w = ::write(fd, line.data() + done, line.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            // The number is taken before the file is closed, because closing may change errno.
            int32_t n = ErrorNumberFromErrno(errno);
            ::close(fd);
            throw RunTimeError(n, ErrorDescription(n));
        }
        done += std::size_t(w);
    }
    ::close(fd);
}

namespace {

const char* const kCheckTitle = "Fout tijdens controle invoerbestanden";

struct Reporter {
    bool showMessages = true;
    // False when the user cancelled.
    bool Report(const std::string& message) {
        if (showMessages) {
            int32_t answer = MsgBox(message + "\r\n" + Str(185), vbYesNoCancel + vbExclamation, kCheckTitle);
            // Cancel leaves before the log is written, so this message is not logged, though lines
            // from earlier problems stay in the file. No still logs the current message.
            if (answer == vbCancel) {
                InputErrorsLogged = false;
                return false;
            }
            if (answer == vbNo) showMessages = false;
        }
        WriteLogFile(LogFileName, message);
        InputErrorsLogged = true;
        return true;
    }
};

std::string IndexName(const VArray<std::string>& names, const VArray<int32_t>& numbers, int32_t k) {
    return CleanString(names(numbers(k)), false);
}

}  // namespace

int32_t CheckInputData() {
    // Declared first so that it ends on each way out, including Cancel and a log that cannot be
    // written.
    const InputErrorLogNoted noted;
    Reporter reporter;
    InputErrorsLogged = false;
    SetStatusText(Str(148), 0);
    const int32_t n = NodeCount;
    // Nodes on the same spot: sorted by (X, Y, number), equal spots are neighbours; each pair
    // is reported once, in the order of the node numbers.
    std::vector<int32_t> order(std::size_t(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i) order[std::size_t(i)] = i + 1;
    // The number as last key keeps nodes on one spot in ascending order. With nodes 2, 5 and 9
    // together, sameSpot holds 5 and 9 for node 2, and 9 for node 5: three pairs, each once.
    std::sort(order.begin(), order.end(), [](int32_t a, int32_t b) {
        if (NodeX(a) != NodeX(b)) return NodeX(a) < NodeX(b);
        if (NodeY(a) != NodeY(b)) return NodeY(a) < NodeY(b);
        return a < b;
    });
    // For each node, the later nodes on its spot.
    std::vector<std::vector<int32_t>> sameSpot(std::size_t(n + 1));
    for (std::size_t s = 0; s < order.size();) {
        std::size_t e = s + 1;
        while (e < order.size() && NodeX(order[e]) == NodeX(order[s]) && NodeY(order[e]) == NodeY(order[s]))
            ++e;
        for (std::size_t a = s; a < e; ++a)
            for (std::size_t b = a + 1; b < e; ++b) sameSpot[std::size_t(order[a])].push_back(order[b]);
        s = e;
    }
    // With an index shorter than the node count the name test is skipped, as its entries would not
    // reach n; the same-spot test still runs.
    const bool nodeIndexOk = NodeIndexCount >= n;
    const VArray<std::string>& nodeKeys = NodeIndexKeys();
    const VArray<int32_t>& nodeOrder = NodeIndexOrder();
    for (int32_t i = 1; i <= n - 1; ++i) {
        SetProgressValue(i, 2 * n - 1);
        if (nodeIndexOk) {
            // Only neighbours in the index are compared, which relies on its order putting equal
            // names side by side. Three equal names give two reports.
            std::string a = IndexName(nodeKeys, nodeOrder, i);
            std::string b = IndexName(nodeKeys, nodeOrder, i + 1);
            if (EqualsNoCase(a, b) && !reporter.Report(Str(611) + " (" + Str(1241) + ": " + a + ")."))
                return kInputCheckError;
        }
        for (int32_t j : sameSpot[std::size_t(i)])
            if (!reporter.Report(Str(614) + ": " + CleanString(NodeNames(i), false) + " + " +
                                 CleanString(NodeNames(j), false) + "."))
                return kInputCheckError;
    }
    // Checks nothing; it carries the progress on to its end. With 4 nodes the loop above showed 1
    // to 3 of 7 and this one shows 4 to 7.
    for (int32_t i = 1; i <= n; ++i) SetProgressValue(i + n - 1, 2 * n - 1);
    SetStatusText(Str(149), 0);
    const int32_t l = LinkCount;
    if (LinkIndexCount >= l) {
        const VArray<std::string>& linkKeys = LinkIndexKeys();
        const VArray<int32_t>& linkOrder = LinkIndexOrder();
        for (int32_t i = 1; i <= l - 1; ++i) {
            SetProgressValue(i, 2 * l - 1);
            std::string a = IndexName(linkKeys, linkOrder, i);
            std::string b = IndexName(linkKeys, linkOrder, i + 1);
            if (EqualsNoCase(a, b) && !reporter.Report(Str(612) + " (" + Str(1305) + ": " + a + ")."))
                return kInputCheckError;
        }
    }
    for (int32_t i = 1; i <= l; ++i) SetProgressValue(i + l - 1, 2 * l - 1);
    SetStatusText("", 0);
    return 0;
}

}  // namespace pelmo
