// Printing the map and saving and opening its view, on the sample project opened through
// the real start-up: the page by its pixels, File > Print to the PDF printer through the
// page set-up, File > Save/Open Workspace through the file dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "map/map_macro.h"
#include "map/map_state.h"
#include "map/print_layout.h"
#include "map/qt/draw_target.h"
#include "map/qt/map_form.h"
#include "map/qt/map_print.h"
#include "map/qt/map_render.h"
#include "map/workspace_file.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/local_cfg.h"
#include "model/model_state.h"
#include "model/ranges.h"
#include "platform/common_dialog.h"
#include "platform/qt/printer_port.h"
#include "platform/qt/qtext.h"
#include "platform/qt/units.h"
#include "shell/project_printer.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/page_setup_form.h"
#include "shell/shell_state.h"
#include "support/test_env.h"
#include "support/workbench_test.h"

namespace fs = std::filesystem;

namespace pelmo {
namespace {

int32_t ColourOf(QRgb c) {
    return qRed(c) + 256 * qGreen(c) + 65536 * qBlue(c);
}

// A black pixel within two pixels of (x, y), looking across x or across y (a line's edge).
bool BlackNear(const QImage& image, int x, int y, bool acrossX) {
    for (int d = -2; d <= 2; ++d)
        if (ColourOf(image.pixel(acrossX ? x + d : x, acrossX ? y : y + d)) == 0) return true;
    return false;
}

class MapPrintTest : public test::WorkbenchTest {
protected:
    void SetUp() override {
        WorkbenchTest::SetUp();
        MapServices() = MapServiceHooks();
        dir_ = SampleCopy("mapprint");
        StartOn(dir_ / "TOWN.PRO");
        form_ = TheMapForm();
        ASSERT_TRUE(form_);
        ASSERT_TRUE(PrinterPort::Current().SelectPrinter(PrinterPort::kPdfPrinterName));
    }
    void TearDown() override {
        WorkbenchTest::TearDown();
        MapServices() = MapServiceHooks();
        PrinterPort::Current().SetOutputFileName("");
    }
    void Menu(const char* menu, const char* item) {
        main_->ApplyMenuState(menu);
        QAction* a = main_->Item(item);
        ASSERT_TRUE(a);
        ASSERT_TRUE(a->isEnabled()) << item;
        a->trigger();
        QCoreApplication::processEvents();
    }
    // The next message box: its text and title are kept, OK is pressed.
    void CaptureMessage() {
        ModalScript::Push([this](QDialog* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            ASSERT_NE(box, nullptr);
            message_ = FromQ(box->text());
            title_ = FromQ(box->windowTitle());
            box->reject();
        });
    }
    // A square view around the middle of the network, so that the page is the worked example's.
    void SquareView() {
        MapWindow& v = form_->View.view;
        const double cx = (v.xmin + v.xmax) / 2, cy = (v.ymin + v.ymax) / 2;
        const double h = std::max(v.xmax - v.xmin, v.ymax - v.ymin) / 2;
        v = {cx - h, cx + h, cy - h, cy + h};
    }

    QPointer<MapForm> form_;
    std::string message_, title_;
};

TEST_F(MapPrintTest, PageByItsPixels) {
    SquareView();
    ASSERT_TRUE(form_->LegendBoxes[0]->isVisible());
    ASSERT_TRUE(form_->LegendBoxes[1]->isVisible());
    const int32_t scheme = MapColorScheme;
    std::array<int32_t, 10> nodeColours{}, linkColours{};
    for (int32_t i = 0; i <= 9; ++i) nodeColours[std::size_t(i)] = NodeLegendColors(i);
    for (int32_t i = 0; i <= 9; ++i) linkColours[std::size_t(i)] = LinkLegendColors(i);
    // 8 x 10 inches at 100 pixels an inch, margins 0.1.
    auto render = [this](bool colour) {
        QImage page(800, 1000, QImage::Format_RGB32);
        page.fill(Qt::white);
        page.setDotsPerMeterX(3937);
        page.setDotsPerMeterY(3937);
        MapPageOptions o;
        o.header = "Town";
        o.marginLeft = o.marginRight = o.marginTop = o.marginBottom = 0.1f;
        o.colour = colour;
        DrawTarget t(&page, true);
        const PrintedPage printed = DrawMapPage(*form_, t, 8, 10, o);
        // The node legend's frame stands q inside its box's corner; the link legend's box
        // lies where the node legend prints, so it goes below it. Both frames are drawn where
        // the page says, inside the map's frame and apart.
        t.FontName = "Arial";
        t.FontSize = 8;
        const double q = std::fabs(t.TextHeight("I")) / 4;
        EXPECT_EQ(printed.legends.size(), 2u);
        double left = 0, top = 0;
        form_->MapPointOf(QPointF(form_->LegendBoxes[0]->pos()), left, top);
        if (!printed.legends.empty()) {
            EXPECT_NEAR(printed.legends[0].xmin, left + q, 1e-9 * std::fabs(left));
            EXPECT_NEAR(printed.legends[0].ymax, top - q, 1e-9 * std::fabs(top));
        }
        for (std::size_t i = 0; i < printed.legends.size(); ++i) {
            const MapWindow& l = printed.legends[i];
            const QPoint corner(int(std::lround(t.PxX(l.xmin))), int(std::lround(t.PxY(l.ymax))));
            EXPECT_TRUE(BlackNear(page, corner.x() + 4, corner.y(), false)) << "legend " << i;
            EXPECT_TRUE(BlackNear(page, corner.x(), corner.y() + 4, true)) << "legend " << i;
            EXPECT_TRUE(l.xmin >= printed.frame.xmin && l.xmax <= printed.frame.xmax &&
                        l.ymin >= printed.frame.ymin && l.ymax <= printed.frame.ymax)
                << "legend " << i;
        }
        if (printed.legends.size() == 2) {
            EXPECT_LT(printed.legends[1].ymax, printed.legends[0].ymin);  // below, apart
            // The link legend's rows end inside its frame: nothing of it just below.
            const MapWindow& l = printed.legends[1];
            int ink = 0;
            for (int y = int(t.PxY(l.ymin)) + 3; y < int(t.PxY(l.ymin)) + 15; ++y)
                for (int x = int(t.PxX(l.xmin)) + 2; x < int(t.PxX(l.xmax)) - 2; ++x)
                    if (ColourOf(page.pixel(x, y)) != 0xFFFFFF) ++ink;
            EXPECT_EQ(ink, 0);
        }
        return page;
    };
    const QImage grey = render(false);
    if (const char* out = std::getenv("PELMO_MAP_PNG_DIR")) grey.save(QString(out) + "/printed_page.png");
    // The frame: the view's square, 6.4 inches wide, 1.8 inches below the top and 0.8
    // inch in from the left.
    auto blackNear = [&grey](int x, int y, bool acrossX) { return BlackNear(grey, x, y, acrossX); };
    for (int x : {300, 400, 500}) {
        EXPECT_TRUE(blackNear(x, 180, false)) << x;  // top edge
        EXPECT_TRUE(blackNear(x, 820, false)) << x;  // bottom edge
        EXPECT_EQ(ColourOf(grey.pixel(x, 170)), 0xFFFFFF) << x;
    }
    for (int y : {400, 500, 600}) {
        EXPECT_TRUE(blackNear(80, y, true)) << y;
        EXPECT_TRUE(blackNear(720, y, true)) << y;
        EXPECT_EQ(ColourOf(grey.pixel(70, y)), 0xFFFFFF) << y;
    }
    // In black and white the classes print in the grey ramp; no class colour shows.
    std::set<int32_t> seen;
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) seen.insert(ColourOf(grey.pixel(x, y)));
    for (int32_t k : {0, 5, 8}) EXPECT_TRUE(seen.count(GreyLegendColors(k))) << k;
    for (int32_t k = 0; k <= 9; ++k) {
        const int32_t c = nodeColours[std::size_t(k)];
        const bool isGrey = (c & 0xFF) == ((c >> 8) & 0xFF) && (c & 0xFF) == ((c >> 16) & 0xFF);
        if (!isGrey) {
            EXPECT_FALSE(seen.count(c)) << k;
        }
    }
    // The screen's colours and scheme are back.
    EXPECT_EQ(MapColorScheme, scheme);
    for (int32_t i = 0; i <= 9; ++i) {
        EXPECT_EQ(NodeLegendColors(i), nodeColours[std::size_t(i)]);
        EXPECT_EQ(LinkLegendColors(i), linkColours[std::size_t(i)]);
    }
    // In colour the legends carry the class colours.
    const QImage colour = render(true);
    seen.clear();
    for (int y = 0; y < colour.height(); ++y)
        for (int x = 0; x < colour.width(); ++x) seen.insert(ColourOf(colour.pixel(x, y)));
    EXPECT_TRUE(seen.count(NodeLegendColors(9)));
    EXPECT_TRUE(seen.count(LinkLegendColors(0)));
    // Quantities the unit tables have no entry for print their legends without a unit.
    NodeMapParameter = 15;
    LinkMapParameter = 7;
    EXPECT_NO_THROW(render(true));
}

// The legends of a printed page lie inside the map's frame and apart.
void ExpectLegendsInsideAndApart(const PrintedPage& page, std::size_t count) {
    ASSERT_EQ(page.legends.size(), count);
    const MapWindow& f = page.frame;
    for (const MapWindow& l : page.legends)
        EXPECT_TRUE(l.xmin >= f.xmin && l.xmax <= f.xmax && l.ymin >= f.ymin && l.ymax <= f.ymax)
            << l.xmin << " " << l.xmax << " " << l.ymin << " " << l.ymax << " in " << f.xmin << " " << f.xmax
            << " " << f.ymin << " " << f.ymax;
    for (std::size_t i = 0; i < page.legends.size(); ++i)
        for (std::size_t j = i + 1; j < page.legends.size(); ++j) {
            const MapWindow &a = page.legends[i], &b = page.legends[j];
            EXPECT_FALSE(a.xmin < b.xmax && b.xmin < a.xmax && a.ymin < b.ymax && b.ymin < a.ymax)
                << i << " " << j;
        }
}

// The page draws the nodes' circles in runs of one colour; what it prints is what circles
// drawn one by one show: each node's centre in its class colour, the same nodes on top where
// they overlap, a difference at most along the circles' rims. With demand nodes shown hollow,
// those are drawn one by one as before.
TEST_F(MapPrintTest, PrintedNodesShowAsCirclesDrawnOneByOne) {
    SquareView();
    LinkSymbolSize = 0;
    MapRenderer& r = form_->Renderer;
    const MapWindow v = form_->View.view;
    PrintPage g;
    ASSERT_TRUE(ComputePrintPage(v, 8, 10, 0.1f, 0.1f, 0.1f, 0.1f, 1, g));
    auto page = [&](bool oneByOne) {
        QImage image(800, 1000, QImage::Format_RGB32);
        image.fill(Qt::white);
        DrawTarget t(&image, true);
        r.BeginPass();
        r.PrintWindow = g.page;
        t.SetScale(g.page.xmin, g.page.ymax, g.page.xmax, g.page.ymin);
        if (!oneByOne) {
            EXPECT_TRUE(DrawPageNetwork(r, t, v));
            return image;
        }
        for (int32_t i = 1; i <= LinkCount; ++i) r.DrawLinkOfPass(t, i);
        for (int32_t i = NodeMapParameter == 0 ? JunctionCount + 1 : 1; i <= NodeCount; ++i)
            if (!IsPointOutsideView(v, NodeX(i), NodeY(i))) r.DrawNode(t, i, ColorElements(i, nullptr));
        return image;
    };
    for (bool hollow : {false, true}) {
        SCOPED_TRACE(hollow ? "demand nodes shown" : "plain");
        ShowDemandNodes = hollow;
        const QImage runs = page(false), single = page(true);
        int32_t nodes = 0, differ = 0;
        QImage same(runs.size(), runs.format());  // a target of the page's size, for its scale
        DrawTarget scale(&same, true);
        scale.SetScale(g.page.xmin, g.page.ymax, g.page.xmax, g.page.ymin);
        for (int32_t i = 1; i <= NodeCount; ++i) {
            if (IsPointOutsideView(v, NodeX(i), NodeY(i))) continue;
            ++nodes;
            const QPoint c(int(scale.PxX(NodeX(i))), int(scale.PxY(NodeY(i))));
            EXPECT_EQ(runs.pixel(c), single.pixel(c)) << NodeNames(i);
        }
        for (int y = 0; y < runs.height(); ++y)
            for (int x = 0; x < runs.width(); ++x) differ += runs.pixel(x, y) != single.pixel(x, y);
        ASSERT_GT(nodes, 20);
        const double rim = 2 * 3.1416 * (r.NodeDrawSize * 8 + 1);
        EXPECT_LT(differ, nodes * rim) << nodes << " nodes";
    }
    ShowDemandNodes = false;
}

TEST_F(MapPrintTest, PrintedLegendsStayInsideTheFrameAndApart) {
    PrinterPort::Current().SetOutputFileName((dir_ / "legends.pdf").string());
    auto print = [this] {
        ModalScript::Push([](QDialog* d) {
            auto* page = qobject_cast<PageForm*>(d);
            ASSERT_NE(page, nullptr);
            page->txtNumCopies->setText("1");
            page->cmdOK_Click();
        });
        Menu("mnuFile", "mnuFilePrint");
        EXPECT_EQ(ModalScript::Pending(), 0);
    };
    // The boxes where the map opens them, the link legend's box below the node legend's.
    print();
    ExpectLegendsInsideAndApart(form_->LastPrintedPage, 2);
    // The node legend dragged to the bottom right corner of the map, the link legend onto it.
    auto drag = [this](int index, QPoint to) {
        QWidget* box = form_->LegendBoxes[std::size_t(index)];
        const QPointF grab(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, grab, box->mapToGlobal(grab), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &press);
        const QPointF there = box->mapFromParent(QPointF(to) + grab);
        QMouseEvent move(QEvent::MouseMove, there, box->mapToGlobal(there), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(box, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, there, box->mapToGlobal(there), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &release);
    };
    const QPoint corner(form_->Map->width() - 30, form_->Map->height() - 30);
    drag(0, corner);
    drag(1, corner - QPoint(20, 20));
    ASSERT_EQ(form_->LegendBoxes[0]->pos(), corner);
    print();
    ExpectLegendsInsideAndApart(form_->LastPrintedPage, 2);
    // One legend alone keeps to the frame as well.
    Menu("mnuView", "mnuViewLegendLink");
    ASSERT_TRUE(form_->LegendBoxes[1]->isHidden());
    print();
    ExpectLegendsInsideAndApart(form_->LastPrintedPage, 1);
}

TEST_F(MapPrintTest, FilePrintWritesAOnePagePdf) {
    const fs::path pdf = dir_ / "map.pdf";
    PrinterPort::Current().SetOutputFileName(pdf.string());
    PrintTextLines(3) = "left from an earlier print";
    ModalScript::Push([](QDialog* d) {
        auto* page = qobject_cast<PageForm*>(d);
        ASSERT_NE(page, nullptr);
        page->Text1[0]->setText("Town by night");
        page->txtNumCopies->setText("1");
        page->cmdOK_Click();
    });
    Menu("mnuFile", "mnuFilePrint");
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0)
        << (ModalScript::Shown().empty() ? "" : ModalScript::Shown().back());
    ASSERT_TRUE(fs::exists(pdf));
    const std::string bytes = test::ReadFileBytes(pdf);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    EXPECT_NE(bytes.rfind("%%EOF"), std::string::npos);
    EXPECT_EQ(test::PdfPageCount(bytes), 1);
    // After the command the extra lines are cleared and the page set-up is gone.
    EXPECT_EQ(PrintTextLines(3).str(), std::string(80, '\0'));
    EXPECT_EQ(PageFormInstance(), nullptr);
    ASSERT_TRUE(PrinterSettings);
    EXPECT_EQ(PrinterSettings->PrintTitle, "Town by night");

    // Cancelled: no print job, the lines are cleared all the same.
    fs::remove(pdf);
    PrintTextLines(3) = "again";
    ModalScript::Push([](QDialog* d) { qobject_cast<PageForm*>(d)->cmdCancel_Click(); });
    Menu("mnuFile", "mnuFilePrint");
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_EQ(PrintTextLines(3).str(), std::string(80, '\0'));

    // The print options go with the map window, kept in printer.cfg.
    Shell().askSaveChanges = [](bool) { return int32_t(vbNo); };
    Menu("mnuFile", "mnuFileClose");
    EXPECT_FALSE(form_);
    EXPECT_FALSE(PrinterSettings);
    EXPECT_EQ(ReadLocalCfg("Printer", "DeviceName", "", "printer.cfg"), PrinterPort::kPdfPrinterName);
}

// File > Print with a number of copies no Integer holds: OK says what is wrong with the
// number and keeps the dialog and the text; a number it takes then prints.
TEST_F(MapPrintTest, FilePrintRefusesANumberOfCopiesItCannotHoldAndSaysWhy) {
    const fs::path pdf = dir_ / "copies.pdf";
    PrinterPort::Current().SetOutputFileName(pdf.string());
    std::vector<std::string> messages;
    std::string kept;
    bool stayed = false;
    ModalScript::Push([&](QDialog* d) {
        auto* page = qobject_cast<PageForm*>(d);
        ASSERT_NE(page, nullptr);
        for (const char* copies : {"40000", "2,5", "99999999999999999999999999999999999999999"}) {
            page->txtNumCopies->setText(copies);
            test::PushMessageAnswer(messages);
            page->cmdOK->click();
        }
        stayed = page->isVisible();
        kept = FromQ(page->txtNumCopies->text());
        page->txtNumCopies->setText("2");
        page->cmdOK->click();
    });
    Menu("mnuFile", "mnuFilePrint");
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "Number of Copies: \"40000\" is not a whole number from 1 to 32767.");
    EXPECT_EQ(messages[1], "Number of Copies: \"2,5\" is not a whole number from 1 to 32767.");
    EXPECT_EQ(messages[2].rfind("Number of Copies: \"999", 0), 0u) << messages[2];
    EXPECT_TRUE(stayed);
    EXPECT_EQ(kept, "99999999999999999999999999999999999999999");
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(test::PdfPageCount(test::ReadFileBytes(pdf)), 2);
    ASSERT_TRUE(PrinterSettings);
    EXPECT_EQ(PrinterSettings->Copies, 2);
}

// File > Print with margins that leave nothing of the page's width or height to print on
// (together exactly the printable side, or all but a little of it): OK says what they may
// hold together and keeps the dialog and the typed margins; margins that leave an inch
// print the map.
TEST_F(MapPrintTest, FilePrintRefusesMarginsThatLeaveNoRoomAndSaysWhy) {
    const fs::path pdf = dir_ / "margins.pdf";
    PrinterPort::Current().SetOutputFileName(pdf.string());
    std::vector<std::string> messages, kept;
    bool stayed = false;
    double w = 0, h = 0;
    ModalScript::Push([&](QDialog* d) {
        auto* page = qobject_cast<PageForm*>(d);
        ASSERT_NE(page, nullptr);
        page->Units[0]->click();  // inches
        w = PrinterPort::Current().PrintableWidthInches();
        h = PrinterPort::Current().PrintableHeightInches();
        const std::string half = RegionalNumberText(w / 2), most = RegionalNumberText(h - 1.5);
        // (left, right, top, bottom)
        const std::array<std::string, 4> cases[] = {{half, half, "0", "0"}, {"0", "0", most, "1"}};
        for (const auto& margins : cases) {
            for (int i = 0; i < 4; ++i)
                page->Text1[std::size_t(i + 1)]->setText(ToQ(margins[std::size_t(i)]));
            test::PushMessageAnswer(messages);
            page->cmdOK->click();
        }
        stayed = page->isVisible();
        for (int i = 1; i <= 4; ++i) kept.push_back(FromQ(page->Text1[std::size_t(i)]->text()));
        for (int i = 1; i <= 4; ++i) page->Text1[std::size_t(i)]->setText("0.5");
        page->txtNumCopies->setText("1");
        page->cmdOK->click();
    });
    Menu("mnuFile", "mnuFilePrint");
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_EQ(messages.size(), 2u);
    auto limit = [](double side) { return RegionalNumberText(std::floor((side - 1) * 100 + 1e-9) / 100); };
    EXPECT_EQ(messages[0],
              "Invalid page margins\nLeft and Right together: at most " + limit(w) +
                  " inches, so that 1 inches of the printable width of the page is left to print on.");
    EXPECT_EQ(messages[1],
              "Invalid page margins\nTop and Bottom together: at most " + limit(h) +
                  " inches, so that 1 inches of the printable height of the page is left to print on.");
    EXPECT_TRUE(stayed);
    EXPECT_EQ(kept, (std::vector<std::string>{"0", "0", RegionalNumberText(h - 1.5), "1"}));
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(test::PdfPageCount(test::ReadFileBytes(pdf)), 1);
    ASSERT_TRUE(PrinterSettings);
    EXPECT_FLOAT_EQ(PrinterSettings->MarginLeft, 0.5f);
}

TEST_F(MapPrintTest, PageSetupLabelsShowTheirAccessKeysNotAmpersands) {
    // A label without a buddy shows "Si&ze" as typed; each one's key goes to its own field.
    std::vector<std::string> bare;
    std::set<QWidget*> fields;
    int marked = 0;
    ModalScript::Push([&](QDialog* d) {
        auto* page = qobject_cast<PageForm*>(d);
        ASSERT_NE(page, nullptr);
        for (auto* label : page->findChildren<QLabel*>()) {
            if (!label->text().contains('&')) continue;
            ++marked;
            if (label->buddy() == nullptr)
                bare.push_back(FromQ(label->text()));
            else
                fields.insert(label->buddy());
        }
        page->cmdCancel_Click();
    });
    Menu("mnuFile", "mnuFilePrint");
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_GE(marked, 8);
    EXPECT_TRUE(bare.empty()) << bare.front();
    EXPECT_EQ(int(fields.size()), marked);
}

TEST_F(MapPrintTest, PrintFollowsTheMapWindowBeforeTheFileMenuIsOpened) {
    // Ctrl+P works as soon as the map is shown (the PDF printer is always there), and goes
    // once the map window is closed.
    QAction* print = main_->Item("mnuFilePrint");
    ASSERT_TRUE(print);
    EXPECT_TRUE(print->isEnabled());
    Shell().askSaveChanges = [](bool) { return int32_t(vbNo); };
    qobject_cast<QMdiSubWindow*>(form_->parentWidget())->close();
    QCoreApplication::processEvents();
    ASSERT_FALSE(form_);
    EXPECT_FALSE(print->isEnabled());
}

TEST_F(MapPrintTest, AFailedPageIsReportedAndTheColoursComeBack) {
    const fs::path pdf = dir_ / "failed.pdf";
    PrinterPort::Current().SetOutputFileName(pdf.string());
    const int32_t first = NodeLegendColors(0), scheme = MapColorScheme;
    MapPageOptions o;
    o.marginLeft = o.marginRight = 0.5f;  // no room across
    o.colour = false;
    CaptureMessage();
    EXPECT_FALSE(PrintMap(*form_, o));
    EXPECT_EQ(message_, "Cannot print to PDF file.");
    EXPECT_EQ(title_, "Error printing");
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_FALSE(PrinterPort::Current().Printing());
    EXPECT_EQ(NodeLegendColors(0), first);
    EXPECT_EQ(MapColorScheme, scheme);

    auto printThreeCopies = [this](const std::string& pdfName = "") {
        ModalScript::ClearShown();
        ModalScript::Push([](QDialog* d) {
            auto* page = qobject_cast<PageForm*>(d);
            ASSERT_NE(page, nullptr) << d->metaObject()->className() << " " << FromQ(d->windowTitle());
            page->txtNumCopies->setText("3");
            page->cmdOK_Click();
        });
        if (!pdfName.empty()) ModalScript::PushFileName(pdfName);
        Menu("mnuFile", "mnuFilePrint");
    };
    auto shownCount = [](const std::string& title) {
        int n = 0;
        for (const std::string& shown : ModalScript::Shown()) n += shown == title;
        return n;
    };
    // Three copies are the pages of one job: a printer that fails fails once, and a PDF
    // file's name is asked once for all three.
    PrinterPort::Current().SetOutputFileName((dir_ / "no such folder" / "map.pdf").string());
    printThreeCopies();
    EXPECT_EQ(shownCount("Error printing"), 1);
    EXPECT_EQ(NodeLegendColors(0), first);
    PrinterPort::Current().SetOutputFileName("");
    const fs::path copies = dir_ / "copies.pdf";
    printThreeCopies(copies.string());
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_EQ(shownCount(Str(2970)), 1);
    ASSERT_TRUE(fs::exists(copies));
    const std::string bytes = test::ReadFileBytes(copies);
    int pages = 0;
    for (std::size_t at = bytes.find("/Type /Page"); at != std::string::npos;
         at = bytes.find("/Type /Page", at + 1))
        pages += bytes.compare(at, 12, "/Type /Pages") != 0;
    EXPECT_EQ(pages, 3);

    // Cancelling the PDF file name is no failure: nothing is said, nothing more is asked.
    PrinterPort::Current().SetOutputFileName("");
    printThreeCopies();
    EXPECT_EQ(shownCount("Error printing"), 0);
    EXPECT_EQ(shownCount(Str(2970)), 1);
    EXPECT_FALSE(PrinterPort::Current().Printing());
    EXPECT_EQ(NodeLegendColors(0), first);
    EXPECT_EQ(MapColorScheme, scheme);
}

TEST_F(MapPrintTest, WorkspaceSavedAndOpenedThroughTheFileMenu) {
    QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(form_->parentWidget());
    ASSERT_TRUE(sub);
    sub->showNormal();
    sub->setGeometry(20, 10, 600, 400);
    QCoreApplication::processEvents();
    const QRect placed = sub->geometry();
    NodeInfoFlags(1) = 0x0001;
    LinkInfoFlags(2) = 0x0004;
    const MapWindow full = form_->View.view;
    form_->ZoomOnArea(full.xmin, full.ymin, (full.xmin + full.xmax) / 2, (full.ymin + full.ymax) / 2);
    const MapWindow zoomed = form_->View.view;
    const QSize mapSize = form_->Map->size();

    const fs::path macro = dir_ / "view.mci";
    ModalScript::PushFileName(macro.string());
    Menu("mnuFile", "mnuFileWorkSpaceSave");
    ASSERT_TRUE(fs::exists(macro));
    EXPECT_EQ(fs::file_size(macro), std::uintmax_t(436 + 20 * (NodeCount + LinkCount)));
    // The project's map is the one window open: its record alone, with its place.
    Workspace saved;
    int32_t error = 0;
    ASSERT_EQ(ParseWorkspaceFile(test::ReadFileBytes(dir_ / "view.wci"), NodeCount, LinkCount, saved, error),
              WorkspaceRead::Read);
    ASSERT_EQ(saved.records.size(), 1u);
    EXPECT_EQ(saved.records[0].kind, WorkspaceRecord::Map);
    EXPECT_EQ(saved.records[0].placement.state, 0);
    EXPECT_FLOAT_EQ(saved.records[0].placement.width, float(placed.width() * TwipsPerPixelX(sub)));

    // Another view, other labels, another place.
    NodeInfoFlags(1) = 0;
    LinkInfoFlags(2) = 0;
    Menu("mnuView", "mnuViewRedraw");
    sub->setGeometry(100, 100, 300, 200);
    ModalScript::PushFileName(macro.string());
    Menu("mnuFile", "mnuFileWorkSpaceOpen");
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0);
    EXPECT_EQ(NodeInfoFlags(1), 0x0001);
    EXPECT_EQ(LinkInfoFlags(2), 0x0004);
    EXPECT_EQ(sub->geometry(), placed);
    EXPECT_EQ(form_->Map->size(), mapSize);
    EXPECT_NEAR(form_->View.view.xmin, zoomed.xmin, 1e-6 * (full.xmax - full.xmin));
    EXPECT_NEAR(form_->View.view.ymax, zoomed.ymax, 1e-6 * (full.ymax - full.ymin));

    // A damaged file: the message, and the map as it was.
    std::string bytes = test::ReadFileBytes(macro);
    const fs::path bad = dir_ / "bad.mci";
    {
        std::ofstream out(bad, std::ios::binary);
        out << bytes.substr(0, 400) << bytes.substr(bytes.size() - 4);
    }
    NodeInfoFlags(1) = 0x0002;
    const MapWindow before = form_->View.view;
    const int draws = form_->DrawCount;
    ModalScript::PushFileName(bad.string());
    CaptureMessage();
    Menu("mnuFile", "mnuFileWorkSpaceOpen");
    EXPECT_EQ(message_, "Map macro " + bad.string() + " cannot be read: it names " +
                            std::to_string(NodeCount) + " nodes and " + std::to_string(LinkCount) +
                            " links, which its 404 bytes do not hold. The map stays as it was.");
    EXPECT_EQ(title_, "Error reading macro file");
    EXPECT_EQ(NodeInfoFlags(1), 0x0002);
    EXPECT_EQ(form_->View.view, before);
    EXPECT_EQ(form_->DrawCount, draws);

    // A cancelled open changes nothing either.
    ModalScript::PushReject();
    Menu("mnuFile", "mnuFileWorkSpaceOpen");
    EXPECT_TRUE(DialogCancelled);
    EXPECT_EQ(NodeInfoFlags(1), 0x0002);
}

TEST_F(MapPrintTest, ADamagedWorkspaceBesideAGoodMacroLeavesTheWindowAsItWasAndIsNamed) {
    const fs::path macro = dir_ / "kept.mci";
    ModalScript::PushFileName(macro.string());
    Menu("mnuFile", "mnuFileWorkSpaceSave");
    ASSERT_TRUE(fs::exists(dir_ / "kept.wci"));
    const std::string good = test::ReadFileBytes(dir_ / "kept.wci");
    // A graph record of a node the network does not have, after the map's record.
    Workspace far;
    WorkspaceRecord map, graph;
    map.placement = {0, 100, 100, 2000, 3000};
    graph.kind = WorkspaceRecord::Graph;
    graph.graphKind = 8;
    graph.item = NodeCount + 1;
    far.records = {map, graph};
    struct Case {
        const char* what;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"cut short", good.substr(0, 20), "Input past end of file"},
        {"an element the network has not", WorkspaceFileBytes(far), "Subscript out of range"},
    };
    QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(form_->parentWidget());
    ASSERT_TRUE(sub);
    for (const Case& c : cases) {
        test::WriteFileBytes(dir_ / "kept.wci", c.bytes);
        sub->showMaximized();
        QCoreApplication::processEvents();
        ASSERT_TRUE(sub->isMaximized());
        ModalScript::PushFileName(macro.string());
        CaptureMessage();
        Menu("mnuFile", "mnuFileWorkSpaceOpen");
        EXPECT_EQ(ModalScript::Pending(), 0) << c.what;
        EXPECT_TRUE(sub->isMaximized()) << c.what;
        EXPECT_NE(message_.find("kept.wci"), std::string::npos) << c.what << ": " << message_;
        EXPECT_NE(message_.find(c.why), std::string::npos) << c.what << ": " << message_;
    }
}

TEST_F(MapPrintTest, WorkspaceThatCannotBeWrittenIsReportedAndLeavesNothing) {
    const fs::path macro = dir_ / "no such folder" / "view.mci";
    ModalScript::PushFileName(macro.string());
    CaptureMessage();
    Menu("mnuFile", "mnuFileWorkSpaceSave");
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0);
    EXPECT_FALSE(message_.empty());
    EXPECT_FALSE(fs::exists(macro));
    EXPECT_FALSE(fs::exists(dir_ / "no such folder" / "view.wci"));
}

}  // namespace
}  // namespace pelmo
