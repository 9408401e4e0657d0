#pragma once
// The map window on the offscreen platform with a copy of the sample project opened through
// the real start-up, and menu commands reached the way a user reaches them.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "map/map_state.h"
#include "map/qt/map_form.h"
#include "support/workbench_test.h"

namespace pelmo::test {

// A copy of the sample made like a network exported on large coordinates (about 4E8, the
// network 1.6E7 units across): every coordinate of the sample moved and stretched 20,000
// times, eight long title lines, no polylines.
inline std::filesystem::path LargeCoordinatesCopy(const std::string& hint) {
    namespace fs = std::filesystem;
    const fs::path dir = CopySample(hint);
    fs::remove(dir / "TOWN.PXY");
    fs::remove(dir / "TOWN.CON");
    std::istringstream xy(ReadFileBytes(dir / "TOWN.XY"));
    std::string out, line;
    while (std::getline(xy, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string name;
        double x = 0, y = 0;
        std::string rest;
        if (line.empty() || line[0] == '[' || line[0] == ';' || !(words >> name >> x >> y)) {
            out += line + "\r\n";
            continue;
        }
        std::getline(words, rest);
        char moved[160];
        std::snprintf(moved, sizeof moved, "%-16s %.1f %.1f%s", name.c_str(), 4.0e8 + (x - 800) * 20000,
                      1.5e8 + (y - 1900) * 20000, rest.c_str());
        out += std::string(moved) + "\r\n";
    }
    WriteFileBytes(dir / "TOWN.XY", out);
    std::string bas = ReadFileBytes(dir / "TOWN.BAS");
    const std::size_t from = bas.find("[TITLE]"), to = bas.find("[CONSUMPTION]");
    std::string title = "[TITLE]\r\n";
    for (int i = 1; i <= 8; ++i)
        title += "Title line " + std::to_string(i) +
                 " of a network exported with every detail of its origin kept\r\n";
    bas.replace(from, to - from, title + "\r\n");
    WriteFileBytes(dir / "TOWN.BAS", bas);
    return dir;
}

class MapWindowTest : public WorkbenchTest {
protected:
    void SetUp() override {
        WorkbenchTest::SetUp();
        MapServices() = MapServiceHooks();
        dir_ = SampleCopy("map");
        StartOn(dir_ / "TOWN.PRO");
        form_ = TheMapForm();
        ASSERT_TRUE(form_);
    }
    void TearDown() override {
        WorkbenchTest::TearDown();
        MapServices() = MapServiceHooks();
    }
    QMdiSubWindow* Sub() const { return qobject_cast<QMdiSubWindow*>(form_->parentWidget()); }
    // A menu command as the user reaches it: the menu is opened first.
    void Menu(const char* menu, const char* item) {
        main_->ApplyMenuState(menu);
        QAction* a = main_->Item(item);
        ASSERT_TRUE(a);
        ASSERT_TRUE(a->isEnabled()) << item;
        a->trigger();
    }
    int NonBackgroundPixels() const {
        int n = 0;
        const QRgb back = form_->Imap.pixel(0, 0);
        for (int y = 0; y < form_->Imap.height(); y += 2)
            for (int x = 0; x < form_->Imap.width(); x += 2)
                if (form_->Imap.pixel(x, y) != back) ++n;
        return n;
    }

    QPointer<MapForm> form_;
};

}  // namespace pelmo::test
