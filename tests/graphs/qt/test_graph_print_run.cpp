// A graph printed through File > Print to the PDF printer names what it shows and the run it
// comes from (the results file and when it was written), under the header, and prints its
// grid as the screen shows it: light dotted lines, never heavy black ones.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "graphs/qt/graph_window_test.h"
#include "graphs/qt/graph_windows.h"
#include "model/app_objects.h"
#include "platform/qt/printer_port.h"
#include "shell/qt/page_setup_form.h"
#include "support/pdf_content.h"
#include "support/test_env.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

// The time of the file's last change as a printout gives it: local, to the minute.
std::string WrittenAt(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return "?";
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

// A dashed stroke of the page: its colour (red, green, blue from 0 to 1), pen width and
// dash pattern.
struct DashedStroke {
    double red = 0, green = 0, blue = 0;
    double width = 0, on = 0, off = 0;
    bool Is(int r, int g, int b) const {
        return std::abs(red * 255 - r) < 1 && std::abs(green * 255 - g) < 1 && std::abs(blue * 255 - b) < 1;
    }
};
std::vector<DashedStroke> DashedStrokes(const std::string& pdf) {
    std::vector<DashedStroke> found;
    static const std::regex stroke(
        R"(([\d.]+) ([\d.]+) ([\d.]+) SCN\s+([\d.]+) w \d J \d j \[([\d.]+) ([\d.]+) ?\]\s*0\s+d)");
    for (const std::string& stream : PdfStreams(pdf))
        for (std::sregex_iterator m(stream.begin(), stream.end(), stroke), e; m != e; ++m) {
            DashedStroke s;
            s.red = std::stod((*m)[1]);
            s.green = std::stod((*m)[2]);
            s.blue = std::stod((*m)[3]);
            s.width = std::stod((*m)[4]);
            s.on = std::stod((*m)[5]);
            s.off = std::stod((*m)[6]);
            found.push_back(s);
        }
    return found;
}

class GraphPrintRunTest : public GraphWindowTest {
protected:
    // File > Print of the active graph to a PDF file, with a header, in colour or not.
    std::string PrintToPdf(const std::string& name, bool colour) {
        const fs::path pdf = MakeTempDir("graphrun") / name;
        PrinterPort::Current().SetOutputFileName(pdf.string());
        Answer<PageForm>([colour](PageForm& page) {
            page.Text1[0]->setText("Town flows");
            page.ColorPrint->setChecked(colour);
            page.txtNumCopies->setText("1");
            page.cmdOK_Click();
        });
        Menu("mnuFile", "mnuFilePrint");
        EXPECT_EQ(ModalScript::Pending(), 0);
        EXPECT_EQ(ModalScript::UnscriptedCount(), 0);
        PrinterPort::Current().SetOutputFileName("");
        return fs::exists(pdf) ? ReadFileBytes(pdf) : std::string();
    }
};

TEST_F(GraphPrintRunTest, APrintedGraphNamesItsRunAndPrintsTheGridAsShown) {
    OpenResults();
    ASSERT_TRUE(PrinterPort::Current().SelectPrinter(PrinterPort::kPdfPrinterName));
    ShowLinkGraph({FindLinkIndex("P01"), FindLinkIndex("P02")}, 2);
    GraphForm* g = LastGraph();
    ASSERT_TRUE(g);
    main_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(g->parentWidget()));
    ASSERT_TRUE(g->Data().Xaxis.ShowGrid && g->Data().Yaxis.ShowGrid);

    const std::string pdf = PrintToPdf("colour.pdf", true);
    ASSERT_EQ(PdfPageCount(pdf), 1);
    // Under the header: what the graph shows, then the run, as the printed table names it.
    const std::vector<std::string> lines = PdfTextLines(pdf);
    const auto header = std::find(lines.begin(), lines.end(), "Town flows");
    ASSERT_NE(header, lines.end()) << ::testing::PrintToString(lines);
    ASSERT_GE(lines.end() - header, 3);
    EXPECT_EQ(header[1], g->Data().Caption);
    const fs::path out = Calculated() / "TOWN.OUT";
    EXPECT_EQ(header[2], "Results " + out.string() + ", written " + WrittenAt(out));

    // The grid: dotted in the screen's grid colour with the thin pen, each dot as long as a
    // screen pixel at least (a dash pattern in widths of the 1/600 inch pen would print as a
    // solid line). In colour every series line is solid, so the dashed strokes are the grid.
    std::vector<DashedStroke> dashed = DashedStrokes(pdf);
    ASSERT_FALSE(dashed.empty());
    for (const DashedStroke& s : dashed) {
        EXPECT_TRUE(s.Is(128, 128, 0)) << s.red << " " << s.green << " " << s.blue;
        EXPECT_GE(s.on, 5 * s.width);
        EXPECT_GE(s.off, s.on);
    }

    // In black and white the grid is grey, never black; the series and their legend samples
    // (the thicker pens) are told apart by their line styles.
    const double gridWidth = dashed.front().width;
    const std::string black = PrintToPdf("black.pdf", false);
    dashed = DashedStrokes(black);
    int thin = 0;
    for (const DashedStroke& s : dashed) {
        if (s.width > gridWidth) continue;
        ++thin;
        EXPECT_TRUE(s.Is(128, 128, 128)) << s.red << " " << s.green << " " << s.blue;
    }
    EXPECT_GE(thin, 1);
}

}  // namespace
}  // namespace pelmo::test
