// The graph windows once open, on the sample calculated by the real engine: the window array's
// slots, a network that changes under a graph, the copy to the clipboard, the options dialog
// and its data sets, printing and the printed page, and the graphs of a large network.
#include <QCheckBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>

#include "graphs/graph_drawing.h"
#include "graphs/graph_printing.h"
#include "graphs/graph_text.h"
#include "graphs/plot_target.h"
#include "graphs/qt/graph_options_form.h"
#include "graphs/qt/graph_window_test.h"
#include "graphs/qt/graph_windows.h"
#include "graphs/qt/painter_plot_target.h"
#include "graphs/recording_target.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/local_cfg.h"
#include "model/model_test_util.h"
#include "model/qt/window_utils.h"
#include "platform/clipboard.h"
#include "platform/qt/combo_control.h"
#include "platform/qt/list_control.h"
#include "platform/qt/printer_port.h"
#include "shell/form_arrays.h"
#include "shell/project_printer.h"
#include "shell/qt/form_windows.h"
#include "shell/qt/page_setup_form.h"
#include "shell/shell_state.h"
#include "support/test_env.h"
#include "tables/qt/result_grid.h"
#include "tables/qt/table_form.h"

namespace pelmo {
namespace {

using test::GraphWindowsTest;

TEST_F(GraphWindowsTest, SlotsAreFreedByTheirOwnWindowsOnly) {
    OpenResults();
    auto open = [] { return ShowNodeGraph({FindNodeIndex("J01")}, 12); };
    auto close = [this](int32_t slot) {
        ASSERT_TRUE(GraphForms.InRange(slot) && GraphForms[slot]);
        GraphForms[slot]->parentWidget()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    };
    const int32_t a = open(), b = open(), c = open();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 2);
    close(a);
    close(b);
    const int32_t d = open(), e = open();
    EXPECT_EQ(d, 0);
    EXPECT_EQ(e, 1);
    close(c);
    EXPECT_EQ(GraphFormUsed[0], -1);
    EXPECT_EQ(GraphFormUsed[1], -1);
    EXPECT_EQ(GraphFormUsed[2], 0);
    for (GraphForm* g : Graphs()) EXPECT_EQ(GraphFormUsed[std::stoi(Tag(g))], -1);
    EXPECT_EQ(Graphs().size(), 2u);
    // Nothing to show: no window and the slot stays free.
    EXPECT_EQ(ShowNodeGraph({}, 12), 0);
    EXPECT_EQ(Graphs().size(), 2u);
    EXPECT_EQ(GraphFormUsed[2], 0);
    // Clearing the model closes them.
    Menu("mnuFile", "mnuFileClose");
    EXPECT_TRUE(Graphs().empty());
}

TEST_F(GraphWindowsTest, AGraphWhoseElementsWentStillPaints) {
    OpenResults();
    ShowLinkGraph({FindLinkIndex("P01"), FindLinkIndex("P02")}, 2);
    AppObject().Files().PHFfile = "TOWN.PHF";
    ShowCurveGraph(FindLinkIndex("PUMP1"));
    ASSERT_EQ(Graphs().size(), 2u);
    const std::string curveTitle = FromQ(LastGraph()->windowTitle());
    // The network loses its links behind the windows' backs.
    LinkCount = 0;
    LinkNames.ReDim(0, 0);
    LinkCurveNumbers.ReDim(0, 0);
    for (GraphForm* g : Graphs()) {
        g->DrawGraph();
        g->picGraph->repaint();
        g->InitPumpCurve2(1);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(Graphs()[0]->Data().ItemNames, (std::vector<std::string>{"P01", "P02"}));
    EXPECT_EQ(FromQ(LastGraph()->windowTitle()), curveTitle);
    EXPECT_EQ(LastGraph()->Data().PointCount, 51);
}

TEST_F(GraphWindowsTest, CopiedToTheClipboardByMenuKeysAndPopup) {
    OpenResults();
    ScopedMemoryClipboard clipboard;
    ShowNodeGraph({FindNodeIndex("J01"), FindNodeIndex("J02")}, 12);
    GraphForm* g = LastGraph();
    ASSERT_TRUE(g);
    main_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(g->parentWidget()));
    QCoreApplication::processEvents();
    auto copied = [&clipboard]() { return clipboard.HasImage() ? clipboard.GetImage().width : 0; };
    Menu("mnuEdit", "mnuEditCopy");
    EXPECT_EQ(copied(), g->picGraph->width());
    {
        // The copy is the picture with the graph's title (the window's caption) written
        // above it: the rows below the title are the picture's, the top rows gain its text.
        const QImage& shown = g->Image();
        const ClipboardImage copy = clipboard.GetImage();
        ASSERT_EQ(copy.height, shown.height());
        auto differing = [&](int32_t from, int32_t to) {
            int32_t n = 0;
            for (int32_t y = from; y < to; ++y)
                for (int32_t x = 0; x < copy.width; ++x) {
                    const uint8_t* px = &copy.rgba[std::size_t(4 * (y * copy.width + x))];
                    const QRgb c = shown.pixel(x, y);
                    if (px[0] != qRed(c) || px[1] != qGreen(c) || px[2] != qBlue(c)) ++n;
                }
            return n;
        };
        const int32_t band = QFontMetrics(g->picGraph->font()).height() * 2;
        EXPECT_GT(differing(0, band), 20);
        EXPECT_EQ(differing(band, copy.height), 0);
        test::RecordingTarget picture;
        DrawGraph(g->Data(), picture, false, g->Data().Caption);
        EXPECT_FALSE(g->Data().Caption.empty());
        EXPECT_TRUE(picture.HasText(g->Data().Caption));
    }
    // Ctrl+C, Ctrl+Insert and Ctrl+Shift+C copy; C alone does not.
    struct Key {
        int key;
        Qt::KeyboardModifiers mods;
        bool copies;
    };
    for (const Key& k : {Key{Qt::Key_C, Qt::NoModifier, false}, Key{Qt::Key_C, Qt::ControlModifier, true},
                         Key{Qt::Key_Insert, Qt::ControlModifier, true},
                         Key{Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, true}}) {
        clipboard.Clear();
        QKeyEvent press(QEvent::KeyPress, k.key, k.mods);
        QApplication::sendEvent(g, &press);
        EXPECT_EQ(copied() > 0, k.copies) << k.key << " " << int(k.mods);
    }
    // A right click on the picture raises the main window's Edit popup for this window.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(20, 20), g->picGraph->mapToGlobal(QPointF(20, 20)),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(g->picGraph, &right);
    EXPECT_EQ(PopupSourceKind, "Picture");
    EXPECT_EQ(PopupSourceForm.data(), g);
    clipboard.Clear();
    main_->Item("mnuPopupEditCopy")->trigger();
    EXPECT_EQ(copied(), g->picGraph->width());
}

TEST_F(GraphWindowsTest, TwentyPipesOpenWithoutAWaitAndEveryOneIsDrawn) {
    OpenResults();
    std::vector<int32_t> links;
    for (int32_t l = 1; l <= 20; ++l) links.push_back(l);
    const auto start = std::chrono::steady_clock::now();
    ShowLinkGraph(links, 2);
    GraphForm* g = LastGraph();
    ASSERT_TRUE(g);
    for (int i = 0; i < 5; ++i) g->picGraph->repaint();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(g->Data().SeriesCount, 20);
    // Every pipe asked for is drawn, each in a look of its own, and the legend either lists
    // every pipe or says how many more the graph holds.
    test::RecordingTarget picture(g->picGraph->width() * 15, g->picGraph->height() * 15);
    DrawGraph(g->Data(), picture, false);
    std::set<std::pair<int32_t, int32_t>> looks;
    int32_t rows = 0;
    for (int32_t s = 1; s <= 20; ++s) {
        const SeriesLook look = SeriesLookOf(s);
        looks.insert({look.colour, look.style});
        int32_t lines = 0;
        for (const auto& l : picture.lines)
            if (l.color == PaletteColor(look.colour) && l.style == look.style) ++lines;
        EXPECT_GE(lines, 2) << "series " << s;  // its sample in the legend and its line
        rows += picture.HasText(FixedField(g->Data().ItemNames[std::size_t(s - 1)], 16)) ? 1 : 0;
    }
    EXPECT_EQ(looks.size(), 20u);
    if (rows < 20) {
        EXPECT_TRUE(picture.HasText("and " + std::to_string(20 - rows) + " more")) << rows;
    }
    EXPECT_LT(took, std::chrono::milliseconds(1000));
}

TEST_F(GraphWindowsTest, OptionsMenuOnlyForAGraphWindow) {
    OpenResults();
    main_->ApplyMenuState("mnuGraph");
    EXPECT_FALSE(main_->Item("mnuGraphOptions")->isEnabled());
    ShowNodeGraph({FindNodeIndex("J01")}, 12);
    main_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(LastGraph()->parentWidget()));
    main_->ApplyMenuState("mnuGraph");
    EXPECT_TRUE(main_->Item("mnuGraphOptions")->isEnabled());
}

TEST_F(GraphWindowsTest, OptionsDialogRefusesWhatItCannotUseAndAppliesTheRest) {
    OpenResults();
    ShowNodeGraph({FindNodeIndex("J05")}, 12);
    GraphForm* g = LastGraph();
    ASSERT_TRUE(g);
    main_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(g->parentWidget()));
    const std::filesystem::path data = dir_ = test::MakeTempDir("graphdata");
    test::WriteFileBytes(data / "measured.dat", "; measured heads\r\n0 30\r\n6 32.5\r\n12 31\r\n");
    const std::string missing = (data / "none.dat").string();
    bool stayedOpen = false;
    std::string keptText;
    Answer<GraphOptions>([&](GraphOptions& f) {
        EXPECT_EQ(FromQ(f.cTitleBox->text()), FromQ(g->windowTitle()));
        EXPECT_TRUE(f.chkYAutoScale->isChecked());
        EXPECT_FALSE(f.chkXAutoScale->isChecked());
        // The automatic scale as last drawn.
        EXPECT_EQ(FromQ(f.MinYBox->text()), FormatGraphNumber(g->Data().Yaxis.Min, "Standard"));
        // A changed scale box clears its axis's automatic box.
        f.MinYBox->setText("abc");
        EXPECT_FALSE(f.chkYAutoScale->isChecked());
        f.MaxYBox->setText("100");
        f.OK->click();
        stayedOpen = f.isVisible();
        keptText = FromQ(f.MinYBox->text());
        EXPECT_EQ(f.tabGraphOptions->currentIndex(), 2);
        f.MinYBox->setText("0");
        f.TicYBox->clear();
        f.FileBox->setText(ToQ(missing));
        f.OK->click();
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.tabGraphOptions->currentIndex(), 3);
        // The browse button puts the chosen file in the box.
        ModalScript::PushFileName((data / "measured.dat").string());
        f.FileButton->click();
        EXPECT_EQ(FromQ(f.FileBox->text()), (data / "measured.dat").string());
        f.cTitleBox->setText("Head at J05");
        f.chkGradient->setChecked(true);
        f.OK->click();
    });
    ExpectMessage();
    ExpectMessage();
    Menu("mnuGraph", "mnuGraphOptions");
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(keptText, "abc");
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0], "Scale Y axis: \"abc\" is not a number.");
    EXPECT_EQ(messages_[1], "Cannot open " + missing + " data file");
    const GraphData& d = g->Data();
    EXPECT_EQ(FromQ(g->windowTitle()), "Head at J05");
    EXPECT_FALSE(d.Yaxis.AutomaticScale);
    EXPECT_EQ(d.Yaxis.Min, 0);
    EXPECT_EQ(d.Yaxis.Max, 100);
    EXPECT_EQ(d.Yaxis.Interval, 50);
    EXPECT_TRUE(d.DataFileLoaded);
    EXPECT_EQ(d.DataPointCount, 3);
    EXPECT_TRUE(d.GradientBackground);
    QCoreApplication::processEvents();
    const QImage image = g->picGraph->grab().toImage();
    EXPECT_EQ(image.pixel(2, 2), qRgb(255, 255, 255));
    EXPECT_NEAR(qBlue(image.pixel(2, image.height() - 2)), 200, 2);
    EXPECT_EQ(g->palette().color(QPalette::Window), QColor(255, 255, 200));

    // Cancel changes nothing.
    Answer<GraphOptions>([](GraphOptions& f) {
        f.cTitleBox->setText("other");
        f.chkYAutoScale->setChecked(true);
        f.FileBox->clear();
        f.Cancel->click();
    });
    Menu("mnuGraph", "mnuGraphOptions");
    EXPECT_EQ(FromQ(g->windowTitle()), "Head at J05");
    EXPECT_FALSE(d.Yaxis.AutomaticScale);
    EXPECT_TRUE(d.DataFileLoaded);
}

// A data set holding numbers beyond a Double (1e400) is read with those lines refused, the
// file and the lines named; a scale limit typed with a point under a decimal comma reads as
// typed. The program goes on with the graph.
TEST_F(GraphWindowsTest, ADataSetBeyondADoubleIsToldByFileAndLineAndTheGraphGoesOn) {
    test::ScopedRegional comma(test::CommaSymbols());
    OpenResults();
    ShowNodeGraph({FindNodeIndex("J05")}, 12);
    GraphForm* g = LastGraph();
    ASSERT_TRUE(g);
    main_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(g->parentWidget()));
    const std::filesystem::path data = test::MakeTempDir("graphbeyond");
    const std::string file = (data / "huge.dat").string();
    test::WriteFileBytes(file, "0 30\r\n6 1e400\r\n12 31\r\n");
    Answer<GraphOptions>([&](GraphOptions& f) {
        f.MinYBox->setText("2.5");
        f.MaxYBox->setText("40");
        f.FileBox->setText(ToQ(file));
        f.OK->click();
    });
    ExpectMessage();
    Menu("mnuGraph", "mnuGraphOptions");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0],
              file +
                  ": 1 line is not a point and was left out (a point is a time or a number, then a "
                  "number):\nline 2: \"1e400\" is too large for a graph\n2 points were read.");
    const GraphData& d = g->Data();
    EXPECT_EQ(d.Yaxis.Min, 2.5f);
    EXPECT_TRUE(d.DataFileLoaded);
    EXPECT_EQ(d.DataPointCount, 2);
    EXPECT_TRUE(g->isVisible());
}

TEST_F(GraphWindowsTest, OptionsRefuseAnIntervalOfNoLabelsAndShowTheDigitsAValueNeeds) {
    OpenResults();
    ShowNodeGraph({FindNodeIndex("J05")}, 12);
    GraphForm* g = LastGraph();
    ASSERT_TRUE(g);
    main_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(g->parentWidget()));
    Answer<GraphOptions>([](GraphOptions& f) {
        f.MinYBox->setText("0");
        f.MaxYBox->setText("0.00001");
        f.TicYBox->setText("0");  // an axis without ticks, labels or grid
        f.OK->click();
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.tabGraphOptions->currentIndex(), 2);
        EXPECT_EQ(FromQ(f.TicYBox->text()), "0");
        f.TicYBox->setText("0.000001");
        f.OK->click();
    });
    ExpectMessage();
    Menu("mnuGraph", "mnuGraphOptions");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Scale Y axis: The tick interval must be greater than 0.");
    const GraphData& d = g->Data();
    EXPECT_FALSE(d.Yaxis.AutomaticScale);
    EXPECT_EQ(float(d.Yaxis.Interval), 0.000001f);
    // Opened again, the boxes show what the axis holds, and OK as it opened changes nothing.
    Answer<GraphOptions>([](GraphOptions& f) {
        EXPECT_EQ(FromQ(f.TicYBox->text()), "0.000001");
        EXPECT_EQ(FromQ(f.MaxYBox->text()), "0.00001");
        EXPECT_EQ(FromQ(f.MinYBox->text()), "0.00");
        f.OK->click();
    });
    Menu("mnuGraph", "mnuGraphOptions");
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_EQ(float(d.Yaxis.Interval), 0.000001f);
    EXPECT_EQ(float(d.Yaxis.Max), 0.00001f);
    // The axis keeps its labels, each with the digits the interval needs.
    test::RecordingTarget picture;
    DrawGraph(g->Data(), picture, false);
    EXPECT_TRUE(picture.HasText("0.000005"));
    EXPECT_TRUE(picture.HasText("0.00001"));
}

// A data set made from the program's own table copy: the times it writes (00:00 ...) are the
// points' x; the heading line is no point and is told with its number.
TEST_F(GraphWindowsTest, ADataSetCopiedFromATableReadsItsTimesAndTellsTheLinesThatAreNoPoints) {
    OpenResults();
    ScopedMemoryClipboard clipboard;
    main_->ApplyMenuState("mnuReport");
    main_->Item("mnuReportTable")->trigger();
    QCoreApplication::processEvents();
    frmTable* table = nullptr;
    for (int32_t s = 0; TableForms.InRange(s); ++s)
        if (TableFormAt(s)) table = TableFormAt(s);
    ASSERT_TRUE(table);
    table->cboTableType->SetListIndex(3);  // node data for period
    table->lstElements->SetListIndex(FindNodeIndex("J05") - 1);
    table->Grid1->selectAll();
    table->ClipButton->click();
    const std::string copied = clipboard.GetText();
    ASSERT_NE(copied.find("\r\n01:00\t"), std::string::npos) << copied.substr(0, 200);
    const std::filesystem::path data = test::MakeTempDir("tablecopy") / "j05.dat";
    test::WriteFileBytes(data, copied + "; measured on site\r\nvalve closed\r\n7\r\n");
    const int32_t steps = TimeScrollMaximum() + 1;

    ShowNodeGraph({FindNodeIndex("J05")}, 12);
    GraphForm* g = LastGraph();
    ASSERT_TRUE(g);
    main_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(g->parentWidget()));
    Answer<GraphOptions>([&data](GraphOptions& f) {
        f.FileBox->setText(ToQ(data.string()));
        f.OK->click();
    });
    ExpectMessage();
    Menu("mnuGraph", "mnuGraphOptions");
    ASSERT_EQ(messages_.size(), 1u);
    const std::string lineAfter = std::to_string(steps + 3);  // the comment is no refusal
    // The message box shows the lines one under the other.
    EXPECT_EQ(messages_[0], data.string() +
                                ": 3 lines are not points and were left out (a point is a time or "
                                "a number, then a number):\nline 1: \"" +
                                table->Grid1->Text(0, 0) + "\" is not a number\nline " + lineAfter +
                                ": \"valve\" is not a number\nline " + std::to_string(steps + 4) +
                                ": only \"7\", a point has two numbers\n" + std::to_string(steps) +
                                " points were read.");
    const GraphData& d = g->Data();
    ASSERT_TRUE(d.DataFileLoaded);
    ASSERT_EQ(d.DataPointCount, steps);
    for (int32_t j = 1; j <= steps; ++j) {
        EXPECT_EQ(d.DataX(j), float(j - 1)) << j;  // hours, as the graph's time axis
        EXPECT_EQ(d.DataY(j), SafeCSng(table->Grid1->Text(1, j))) << j;
    }
}

TEST_F(GraphWindowsTest, FilePrintWritesTheGraphToAPdfAndResetsTheHorizontalAxis) {
    OpenResults();
    ASSERT_TRUE(PrinterPort::Current().SelectPrinter(PrinterPort::kPdfPrinterName));
    const std::filesystem::path pdf = test::MakeTempDir("graphpdf") / "graph.pdf";
    PrinterPort::Current().SetOutputFileName(pdf.string());
    ShowLinkGraph({FindLinkIndex("P01"), FindLinkIndex("P02"), FindLinkIndex("PUMP1")}, 2);
    GraphForm* g = LastGraph();
    main_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(g->parentWidget()));
    g->Data().Xaxis.Min = 5;
    g->Data().Xaxis.Max = 10;

    // Cancelled: nothing printed, nothing changed.
    Answer<PageForm>([](PageForm& page) { page.cmdCancel_Click(); });
    Menu("mnuFile", "mnuFilePrint");
    EXPECT_FALSE(std::filesystem::exists(pdf));
    EXPECT_EQ(g->Data().Xaxis.Min, 5);

    Answer<PageForm>([](PageForm& page) {
        EXPECT_FALSE(page.ColorPrint->isHidden());
        page.Text1[0]->setText("Flows");
        page.txtNumCopies->setText("1");
        page.cmdOK_Click();
    });
    Menu("mnuFile", "mnuFilePrint");
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::string bytes = test::ReadFileBytes(pdf);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    EXPECT_NE(bytes.rfind("%%EOF"), std::string::npos);
    EXPECT_GT(bytes.size(), 2000u);
    EXPECT_EQ(g->Data().Xaxis.Min, g->Data().XMin);
    EXPECT_EQ(g->Data().Xaxis.Max, g->Data().XMax);
    EXPECT_GT(g->Data().PrintLeft, 0);
    EXPECT_EQ(PageFormInstance(), nullptr);

    // Two copies to a PDF file whose name is asked: asked once, both copies in the file.
    const int32_t one = test::PdfPageCount(bytes);
    const std::filesystem::path copies = pdf.parent_path() / "copies.pdf";
    PrinterPort::Current().SetOutputFileName("");
    Answer<PageForm>([](PageForm& page) {
        page.txtNumCopies->setText("2");
        page.cmdOK_Click();
    });
    ModalScript::PushFileName(copies.string());
    Menu("mnuFile", "mnuFilePrint");
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0);
    ASSERT_TRUE(std::filesystem::exists(copies));
    EXPECT_EQ(test::PdfPageCount(test::ReadFileBytes(copies)), 2 * one);
    PrinterPort::Current().SetOutputFileName("");

    // The print options the graph's print made go to printer.cfg when the graph closes, as
    // those of the map and the tables do with theirs.
    ASSERT_TRUE(PrinterSettings);
    const std::filesystem::path cfg = std::filesystem::path(GetLocalAppDir()) / "printer.cfg";
    std::filesystem::remove(cfg);
    qobject_cast<QMdiSubWindow*>(g->parentWidget())->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(PrinterSettings);
    ASSERT_TRUE(std::filesystem::exists(cfg));
    EXPECT_NE(test::ReadFileBytes(cfg).find("DeviceName=" + PrinterPort::Current().DeviceName()),
              std::string::npos)
        << test::ReadFileBytes(cfg);
}

// The printed page drawn on an image of an A4 page (100 dots per inch), as the printer
// gets it; saved to $PELMO_GRAPH_PNG_DIR when that is set, for looking at.
QImage PrintedPage(GraphForm& g, bool colour, const std::string& name) {
    QImage page(827, 1169, QImage::Format_RGB32);
    page.setDotsPerMeterX(3937);
    page.setDotsPerMeterY(3937);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        PainterPlotTarget target(painter);
        GraphPrintOptions options;
        options.header = "Printed graph";
        options.margins = {0, 0.05f, 0.05f, 0.08f, 0.08f};
        options.colour = colour;
        PrintGraphPage(g.Data(), target, options);
    }
    if (const char* dir = std::getenv("PELMO_GRAPH_PNG_DIR"))
        page.save(QString(dir) + "/" + ToQ(name) + ".png");
    return page;
}

class GraphPagesTest : public test::GraphWindowTest {};

TEST_F(GraphPagesTest, PrintedPagesShowSeriesLegendAndFrame) {
    OpenResults();
    ShowLinkGraph({FindLinkIndex("P01"), FindLinkIndex("P02"), FindLinkIndex("P03")}, 2);
    GraphForm* g = LastGraph();
    ASSERT_TRUE(g);
    const QImage colour = PrintedPage(*g, true, "graph-pipes-colour");
    EXPECT_GT(TintedPixels(colour, PaletteColor(2)), 100);
    EXPECT_GT(TintedPixels(colour, PaletteColor(3)), 100);
    const QImage black = PrintedPage(*g, false, "graph-pipes-black");
    EXPECT_EQ(TintedPixels(black, PaletteColor(2)), 0);
    EXPECT_GT(TintedPixels(black, PaletteColor(1)), 100);
    // Nothing is drawn in the margins.
    for (int y = 0; y < black.height(); ++y) {
        ASSERT_EQ(black.pixel(5, y), qRgb(255, 255, 255)) << y;
        ASSERT_EQ(black.pixel(black.width() - 5, y), qRgb(255, 255, 255)) << y;
    }
    ShowDemandGraph(FindNodeIndex("J27"));
    PrintedPage(*LastGraph(), true, "graph-demand");
    AppObject().Files().PHFfile = "TOWN.PHF";
    ShowCurveGraph(FindLinkIndex("PUMP1"));
    const QImage curve = PrintedPage(*LastGraph(), true, "graph-curve");
    EXPECT_GT(TintedPixels(curve, PaletteColor(1)), 100);
}

class LargeNetworkGraphTest : public test::GraphWindowTest {};

// BWSN2 calculated by the engine, its results opened as the user opens them: one node's
// graph reads one value per step, and twenty pipes open and draw at once.
TEST_F(LargeNetworkGraphTest, BwsnGraphsOpenWithoutAWait) {
    const std::filesystem::path folder = test::NetworksDir() / "BWSN_Network_2";
    if (!std::filesystem::exists(folder / "BWSN2.PRO")) PELMO_SHARED_MISSING("BWSN_Network_2/BWSN2.PRO");
    const std::filesystem::path dir = test::CopyFolder(folder, "graphbwsn");
    ASSERT_EQ(test::RunEngine(dir / "BWSN2.PRO"), 0) << test::ReadFileBytes(dir / "$");
    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    main_->resize(1100, 800);
    ModalScript::PushFileName((dir / "BWSN2.OUT").string());
    Menu("mnuFile", "mnuFileOpen");
    ASSERT_EQ(AppObject().Status, 2);
    ASSERT_EQ(TimeScrollMaximum(), 48);

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    ShowNodeGraph({FindNodeIndex("TANK-12525")}, 13);
    const auto one = Clock::now() - start;
    ASSERT_EQ(Graphs().size(), 1u);
    EXPECT_EQ(LastGraph()->Data().PointCount, 49);
    EXPECT_TRUE(LastGraph()->Data().SingleTank);
    std::vector<int32_t> links;
    for (int32_t l = 1; l <= 20; ++l) links.push_back(l);
    const auto before = Clock::now();
    ShowLinkGraph(links, 2);
    LastGraph()->picGraph->repaint();
    const auto twenty = Clock::now() - before;
    EXPECT_EQ(LastGraph()->Data().SeriesCount, 20);
    using ms = std::chrono::milliseconds;
    std::printf("BWSN2: one node %lld ms, twenty pipes drawn %lld ms\n",
                (long long)std::chrono::duration_cast<ms>(one).count(),
                (long long)std::chrono::duration_cast<ms>(twenty).count());
    EXPECT_LT(one, ms(500));
    EXPECT_LT(twenty, ms(1000));
}

}  // namespace
}  // namespace pelmo
