// The sample project and the largest shared network drawn whole into PNG files, as the map
// window shows them after opening (legend limits from the automatic classes). The files go
// to $PELMO_MAP_PNG_DIR when it is set, else to the test's temporary folder.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "files/project.h"
#include "map/map_logic.h"
#include "map/map_state.h"
#include "map/qt/map_image.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/ranges.h"
#include "platform/recording_ui.h"
#include "platform/ui_port.h"
#include "shell/main_logic.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace pelmo {
namespace {

fs::path OutputDir() {
    const char* dir = std::getenv("PELMO_MAP_PNG_DIR");
    fs::path out = dir && *dir ? fs::path(dir) : test::MakeTempDir("png");
    fs::create_directories(out);
    return out;
}

// Opens a copy of the project and shows it as the map window does for a project.
bool OpenCopy(const fs::path& folder, const std::string& proName) {
    const fs::path copy = test::MakeTempDir("proj");
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), copy / entry.path().filename());
    ResetModelState();
    ResetAppObject();
    InitDefaultColors();
    EnsureMapTables();
    if (!OpenProjectFile((copy / proName).string())) return false;
    ReadMapSettings();
    NodeParamChoice = NodeInputParam;
    LinkParamChoice = LinkInputParam;
    InitMapParameter();
    FillLinkParamValues();
    UseAutoLimitsWhenEmpty(true);
    UseAutoLimitsWhenEmpty(false);
    SchemeNoClassColors.ReDim(0, 3);
    for (int32_t s = 0; s <= 3; ++s) SchemeForeColors(s) = s == 0 ? 0xFFFFFF : 0;
    return true;
}

// The number of distinct colours and of pixels that are not the background.
std::pair<int, int> Census(const QImage& image) {
    std::set<QRgb> colours;
    int drawn = 0;
    const QRgb back = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            colours.insert(c);
            if (c != back) ++drawn;
        }
    return {int(colours.size()), drawn};
}

TEST(MapImageTest, SampleProject) {
    RecordingUi ui;
    InstallUi(&ui);
    const fs::path sample = test::FixturesDir().parent_path().parent_path() / "samples" / "Town";
    ASSERT_TRUE(OpenCopy(sample, "TOWN.PRO")) << ui.AllPrompts();
    const QImage image = RenderWholeMap(1200, 800);
    ASSERT_TRUE(image.save(QString::fromStdString((OutputDir() / "town_map.png").string())));
    const auto [colours, drawn] = Census(image);
    EXPECT_GE(colours, 6);   // background, outlines and several classes
    EXPECT_GT(drawn, 5000);  // the network covers a fair part of the picture
    InstallUi(nullptr);
}

TEST(MapImageTest, LargestSharedNetwork) {
    const fs::path folder = test::NetworksDir() / "BWSN_Network_2";
    if (!fs::exists(folder / "BWSN2.PRO")) PELMO_SHARED_MISSING("BWSN_Network_2/BWSN2.PRO");
    RecordingUi ui;
    InstallUi(&ui);
    ASSERT_TRUE(OpenCopy(folder, "BWSN2.PRO")) << ui.AllPrompts();
    const QImage image = RenderWholeMap(1600, 1000);
    ASSERT_TRUE(image.save(QString::fromStdString((OutputDir() / "bwsn2_map.png").string())));
    EXPECT_GT(Census(image).second, 50000);
    InstallUi(nullptr);
}

}  // namespace
}  // namespace pelmo
