// The map window on the offscreen platform: opened with the sample project through the
// real start-up and Open, its commands reached through the main window's menus, its
// dialogs answered by ModalScript.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "app/app_windows.h"
#include "files/project.h"
#include "files/project_settings.h"
#include "map/legend_logic.h"
#include "map/map_logic.h"
#include "map/map_state.h"
#include "map/qt/draw_target.h"
#include "map/qt/map_dialogs.h"
#include "map/qt/map_form.h"
#include "map/qt/map_window_test_util.h"
#include "model/app_objects.h"
#include "model/local_cfg.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "model/name_index.h"
#include "model/setting_values.h"
#include "platform/clipboard.h"
#include "platform/fs.h"
#include "platform/profile.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qt_ui.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "shell/project_commands.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/project_form.h"
#include "shell/qt/startup_qt.h"
#include "shell/shell_state.h"
#include "shell/shell_test_util.h"
#include "support/open_project.h"
#include "support/test_env.h"

// The platform's entry for key events, as the window system delivers them (shortcuts and
// accelerators go through it).
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);
QT_END_NAMESPACE

namespace fs = std::filesystem;

namespace pelmo {
namespace {

using test::MapWindowTest;

TEST_F(MapWindowTest, OpeningAProjectShowsTheWholeNetwork) {
    EXPECT_EQ(FromQ(Sub()->windowTitle()), "Map TOWN.PRO (input)");
    EXPECT_TRUE(form_->isVisible());
    EXPECT_TRUE(form_->LegendBoxes[0]->isVisible());
    EXPECT_TRUE(form_->LegendBoxes[1]->isVisible());
    EXPECT_EQ(form_->Splitter1->width(), 8);  // the side panel starts collapsed
    EXPECT_EQ(form_->Imap.size(), form_->Map->size());
    EXPECT_GT(NonBackgroundPixels(), 500);
    // The view holds the whole network.
    for (int32_t i = 1; i <= NodeCount; ++i)
        EXPECT_FALSE(IsPointOutsideView(form_->View.view, NodeX(i), NodeY(i))) << NodeNames(i);
    // The zoom commands are there.
    main_->ApplyMenuState("mnuView");
    for (const char* item :
         {"mnuViewZoomIn", "mnuViewZoomOut", "mnuViewRedraw", "mnuViewClear", "mnuViewParamColor"})
        EXPECT_TRUE(main_->Item(item)->isEnabled()) << item;
    main_->UpdateToolbarButtons();
    EXPECT_TRUE(main_->ToolbarButton("ZoomIn")->isEnabled());

    // The workbench as the user sees it.
    const char* dir = std::getenv("PELMO_MAP_PNG_DIR");
    Sub()->setGeometry(QRect(QPoint(0, 0), main_->MdiArea()->viewport()->size()));
    QCoreApplication::processEvents();
    if (dir && *dir)
        main_->grab().save(QString::fromStdString((fs::path(dir) / "workbench_offscreen.png").string()));
}

// "Ground Level" in the local sans font is wider than the box: the title must still end
// inside the frame rather than run under it.
// The map window loading a project sets no menu item by rules of its own: each item is as
// its menu's rule gives it (an editor whose file is named but was not read stays offered,
// as the rule offers it), so that opening the menus afterwards changes nothing.
TEST_F(MapWindowTest, LoadingAProjectLeavesEveryMenuItemToItsMenusRule) {
    const char* items[] = {"mnuEditDemand",  "mnuEditControls",    "mnuEditContour",
                           "mnuViewContour", "mnuEditQualOptions", "mnuEditConcPatterns"};
    PatFileLoaded = false;
    ControlsLoaded = false;
    form_->Form_Load();
    std::vector<bool> loaded;
    for (const char* item : items) loaded.push_back(main_->Item(item)->isEnabled());
    EXPECT_TRUE(loaded[0]);  // the patterns file is named
    for (const char* menu : {"mnuEdit", "mnuView"}) main_->ApplyMenuState(menu);
    for (std::size_t i = 0; i < std::size(items); ++i)
        EXPECT_EQ(main_->Item(items[i])->isEnabled(), loaded[i]) << items[i];
}

TEST_F(MapWindowTest, LegendTitleEndsInsideItsBox) {
    QWidget* box = form_->LegendBoxes[0];
    ASSERT_TRUE(box->isVisible());
    const QImage image = box->grab().toImage();
    const QRgb back = image.pixel(image.width() / 2, image.height() - 3);
    int rightmost = -1;
    for (int y = 1; y < 14; ++y)
        for (int x = 1; x < image.width() - 2; ++x)
            if (image.pixel(x, y) != back) rightmost = std::max(rightmost, x);
    EXPECT_GT(rightmost, 20);  // a title was drawn
    EXPECT_LT(rightmost, image.width() - 4);
}

TEST_F(MapWindowTest, PaintingOnlyCopiesTheStoredImage) {
    const int draws = form_->DrawCount;
    form_->Map->repaint();
    Sub()->repaint();
    EXPECT_EQ(form_->DrawCount, draws);
    // A resize draws anew.
    main_->resize(900, 650);
    Sub()->resize(700, 500);
    QCoreApplication::processEvents();
    EXPECT_GT(form_->DrawCount, draws);
    EXPECT_EQ(form_->Imap.size(), form_->Map->size());
}

TEST_F(MapWindowTest, ZoomRectangleHistoryAndZoomAll) {
    const MapWindow first = form_->View.requested;
    Menu("mnuView", "mnuViewZoomIn");
    EXPECT_EQ(form_->View.zoomState, 1);
    // Dragged from lower right to upper left: the corners are ordered.
    const QPointF a = form_->PixelOf(first.xmin + 300, first.ymin + 200);
    const QPointF b = form_->PixelOf(first.xmin + 100, first.ymin + 400);
    form_->Map_MouseDown(Qt::LeftButton, Qt::NoModifier, a);
    form_->Map_MouseMove(b);
    form_->Map_MouseUp(Qt::LeftButton, b);
    EXPECT_EQ(form_->View.zoomState, 0);
    ASSERT_EQ(form_->View.history.size(), 1u);
    EXPECT_NEAR(form_->View.requested.xmin, first.xmin + 100, 2);
    EXPECT_NEAR(form_->View.requested.xmax, first.xmin + 300, 2);
    // The Shift-drag gesture left and up zooms out.
    const QPointF c = form_->PixelOf(form_->View.view.xmax - 1, form_->View.view.ymin + 1);
    const QPointF d = form_->PixelOf(form_->View.view.xmin + 1, form_->View.view.ymax - 1);
    form_->Map_MouseDown(Qt::LeftButton, Qt::ShiftModifier, c);
    form_->Map_MouseUp(Qt::LeftButton, d);
    EXPECT_TRUE(form_->View.history.empty());
    EXPECT_EQ(form_->View.requested, first);
    Menu("mnuView", "mnuViewZoomOut");  // nothing left to go back to
    EXPECT_EQ(form_->View.requested, first);
    ASSERT_TRUE(form_->View.ZoomTo(first.xmin, first.ymin, first.xmin + 50, first.ymin + 50));
    Menu("mnuView", "mnuViewRedraw");
    EXPECT_TRUE(form_->View.history.empty());
    // Scrolling pans the shown window only.
    const MapWindow requested = form_->View.requested;
    const MapWindow shown = form_->View.view;
    form_->MapHScroll->setValue(800);
    EXPECT_GT(form_->View.view.xmin, shown.xmin);
    EXPECT_EQ(form_->View.requested, requested);
}

TEST_F(MapWindowTest, KeyboardTable) {
    ScopedMemoryClipboard clipboard;
    form_->Form_KeyDown(0x43, 3);  // Ctrl+Shift+C copies the image
    ASSERT_TRUE(clipboard.HasImage());
    EXPECT_EQ(clipboard.GetImage().width, form_->Map->width());
    // Edit > Copy presses the same button of the active map window.
    clipboard.SetText("");
    QApplication::setActiveWindow(main_.get());
    main_->MdiArea()->setActiveSubWindow(Sub());
    Menu("mnuEdit", "mnuEditCopy");
    EXPECT_TRUE(clipboard.HasImage());
    int finds = 0;
    MapServices().showFindDialog = [&finds] { ++finds; };
    form_->Form_KeyDown(0x46, 3);  // Ctrl+Shift+F: nothing
    EXPECT_EQ(finds, 0);
    SelectedNodes.Add("J11", "J11");
    form_->Form_KeyDown(0x46, 2);  // Ctrl+F: the one chosen node gets its name
    EXPECT_EQ(finds, 1);
    const int32_t node = FindNodeIndex("J11");
    ASSERT_GT(node, 0);
    EXPECT_EQ(NodeInfoFlags(node) & 1, 1);
    form_->Form_KeyDown(0x12, 4);  // Alt: the open hand
    EXPECT_TRUE(form_->HandCursorShown);
    form_->Form_KeyUp();
    form_->Panning = true;
    form_->Form_KeyDown(0x12, 4);
    EXPECT_FALSE(form_->HandCursorShown);
    form_->Panning = false;
    form_->Form_KeyDown(0x59, 2);  // Ctrl+Y copies the model with a project open
    EXPECT_TRUE(clipboard.HasFormat("PELMO model"));
    EXPECT_EQ(main_->StatusText(), "Model is copied to clipboard");
    const int draws = form_->DrawCount;
    AppObject().Status = 2;
    form_->Form_KeyDown(0x59, 1);  // Shift+Y does nothing with results
    EXPECT_EQ(form_->DrawCount, draws);
    AppObject().Status = 1;
}

TEST_F(MapWindowTest, SidePanelSwitchesRememberTheSizes) {
    ASSERT_EQ(NodeSymbolSize, 3);
    QCheckBox* nodes = form_->Splitter1->chkShowElement[0];
    EXPECT_TRUE(nodes->isChecked());
    nodes->click();
    EXPECT_EQ(NodeSymbolSize, 0);
    EXPECT_EQ(form_->Splitter1->Value(0), 3);
    nodes->click();
    EXPECT_EQ(NodeSymbolSize, 3);
    // The pipes' width and their symbols alike, each its own size.
    const std::pair<int, int32_t*> sizes[] = {{2, &LinkLineWidth}, {4, &LinkSymbolSize}};
    for (auto [box, size] : sizes) {
        *size = 5 + box;
        form_->Splitter1->SetValue(box, float(*size));
        QCheckBox* check = form_->Splitter1->chkShowElement[box];
        if (!check->isChecked()) check->click();
        check->click();
        EXPECT_EQ(*size, 0) << box;
        EXPECT_EQ(form_->Splitter1->Value(box), 5 + box) << box;
        check->click();
        EXPECT_EQ(*size, 5 + box) << box;
    }
    EXPECT_EQ(NodeSymbolSize, 3);
    QCheckBox* valves = form_->Splitter1->chkShowElement[3];
    const bool was = MapOptionFlags(34) != 0;
    valves->click();
    EXPECT_EQ(MapOptionFlags(34) != 0, !was);
    EXPECT_EQ(FromQ(form_->Splitter1->Caption()), "Show");
    // Drag limits for a map window 600 pixels wide.
    const std::pair<int, int> drags[] = {{30, 7}, {42, 42}, {300, 300}, {500, 450}, {560, 593}};
    for (auto [n, w] : drags) EXPECT_EQ(Splitter::DragWidth(n, 600), w) << n;
    // A wider panel moves the map right; Hide collapses it again.
    form_->Splitter1->resize(120, form_->height());
    form_->Splitter1_Resize(true);
    EXPECT_EQ(form_->Map->x(), 120);
    form_->Splitter1->Hide();
    EXPECT_EQ(form_->Map->x(), 8);
}

TEST_F(MapWindowTest, LegendsKeepTheirPlaceOnResizeAndClampAtTheRight) {
    LegendBox* box = form_->LegendBoxes[1];
    box->move(form_->Map->width() / 2, form_->Map->height() / 4);
    const double fx = double(box->x()) / form_->Map->width();
    Sub()->resize(Sub()->width() + 200, Sub()->height() + 100);
    QCoreApplication::processEvents();
    EXPECT_NEAR(double(box->x()) / form_->Map->width(), fx, 0.01);
    box->move(form_->Map->width() - box->width() / 2, 10);
    Sub()->resize(Sub()->width() - 150, Sub()->height());
    QCoreApplication::processEvents();
    EXPECT_EQ(box->x() + box->width(), form_->Map->width());
    // Too small a map area hides the picture; a larger one shows it again.
    Sub()->resize(40, 40);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form_->Map->isVisible());
    Sub()->resize(600, 400);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form_->Map->isVisible());
    // A double click hides a box and clears its menu item; the item shows it again.
    QWidget* box0 = form_->LegendBoxes[0];
    const QPointF inside(box0->width() / 2.0, box0->height() / 2.0);
    QMouseEvent click(QEvent::MouseButtonDblClick, inside, box0->mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box0, &click);
    EXPECT_FALSE(box0->isVisible());
    EXPECT_FALSE(main_->Item("mnuViewLegendNode")->isChecked());
    Menu("mnuView", "mnuViewLegendNode");
    EXPECT_TRUE(main_->Item("mnuViewLegendNode")->isChecked());
    EXPECT_TRUE(form_->LegendBoxes[0]->isVisible());
}

TEST_F(MapWindowTest, LegendDialogPrefillOkAndCancel) {
    NodeMapParameter = 10;
    for (int32_t k = 1; k <= 9; ++k) NodeClassLimits(k, 10) = 10 + 2.5f * (k - 1);
    std::string caption, lower, step, box0;
    ModalScript::Push([&](QDialog* d) {
        auto* form = static_cast<LegendForm*>(d);
        caption = FromQ(form->windowTitle());
        lower = FromQ(form->txtGrens->text());
        step = FromQ(form->txtGrootte->text());
        box0 = FromQ(form->ScaleBox[0]->text());
        form->ScaleBox[8]->setText("99");
        form->SetColour(9, 0x123456);
        form->cmdCancel->click();
    });
    form_->ColorsNode();
    EXPECT_EQ(caption, "Node - ground level");
    EXPECT_EQ(lower, "10.");
    EXPECT_EQ(step, "2.5");
    EXPECT_EQ(box0, "10.");
    EXPECT_EQ(NodeClassLimits(9, 10), 30);  // Cancel stores nothing
    ModalScript::Push([&](QDialog* d) {
        auto* form = static_cast<LegendForm*>(d);
        form->txtGrootte->setText("5");  // the generator keeps the first limit
        form->SetColour(9, 0x123456);
        form->cmdOK->click();
    });
    const int draws = form_->DrawCount;
    form_->ColorsNode();
    EXPECT_EQ(NodeClassLimits(2, 10), 15);
    EXPECT_EQ(NodeClassLimits(9, 10), 50);
    EXPECT_EQ(NodeScaleLimits(9, 10), 50);
    EXPECT_EQ(NodeLegendColors(9), 0x123456);
    EXPECT_GT(form_->DrawCount, draws);
    // The dialog kept the legend in the "Custom" preset of the presets file.
    int32_t index = -1;
    EXPECT_EQ(LoadPresetNames(1, index).front(), "Custom...");
    EXPECT_EQ(LoadPreset(1, 0).limits.at(8), 50);
}

// The node legend's right click, its limits typed and pasted: a class limit and the lower
// limit of 39 nines are refused saying why (the program goes on), a word pasted is refused at
// the paste, a limit pasted in the other notation is read as pasted under either decimal
// symbol; the limits taken are kept in the project's settings file and read back when the
// project opens again.
TEST_F(MapWindowTest, LegendLimitsAreReadAsTypedAndOnesNoClassLimitHoldsAreRefusedWithWhy) {
    const std::string nines(39, '9');
    struct Case {
        bool comma;
        const char* pasted;
        float value;
    } cases[] = {{true, "3.5", 3.5f}, {false, "4,5", 4.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comma ? "decimal comma" : "decimal point");
        test::ScopedRegional regional(c.comma ? test::CommaSymbols() : test::PointSymbols());
        ASSERT_EQ(NodeMapParameter, 10);
        std::vector<std::string> messages;
        bool shown = false;
        ModalScript::Push([&](QDialog* d) {
            auto* form = dynamic_cast<LegendForm*>(d);
            ASSERT_TRUE(form);
            shown = true;
            auto typeOver = [](QLineEdit* box, const std::string& text) {
                box->setFocus();
                box->selectAll();
                TypeText(box, text);
            };
            auto paste = [](QLineEdit* box, const std::string& text) {
                QGuiApplication::clipboard()->setText(ToQ(text));
                box->setFocus();
                box->selectAll();
                PressKey(box, Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
            };
            // The lower limit makes the limits while it holds one; 39 nines hold none.
            typeOver(form->txtGrens, nines);
            test::PushMessageAnswer(messages);
            form->cmdOK->click();
            EXPECT_TRUE(form->isVisible());
            EXPECT_EQ(form->focusWidget(), form->txtGrens);
            EXPECT_EQ(FromQ(form->txtGrens->text()), nines);
            typeOver(form->txtGrens, "0");
            EXPECT_EQ(FromQ(form->ScaleBox[0]->text()), "0" + Regional().decimal);
            QLineEdit* limit = form->ScaleBox[3];
            typeOver(limit, nines);
            EXPECT_EQ(FromQ(limit->text()), nines);
            test::PushMessageAnswer(messages);
            form->cmdOK->click();
            EXPECT_TRUE(form->isVisible());
            EXPECT_EQ(form->focusWidget(), limit);
            EXPECT_EQ(FromQ(limit->text()), nines);
            test::PushMessageAnswer(messages);
            paste(limit, "fluoride");
            EXPECT_EQ(FromQ(limit->text()), nines);
            paste(limit, c.pasted);
            EXPECT_EQ(FromQ(limit->text()), c.pasted);
            form->cmdOK->click();
            EXPECT_FALSE(form->isVisible());
        });
        QWidget* box = form_->LegendBoxes[0];
        const QPointF p(10, 10);
        QMouseEvent release(QEvent::MouseButtonRelease, p, box->mapToGlobal(p), Qt::RightButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(box, &release);
        ASSERT_TRUE(shown);
        ASSERT_EQ(messages.size(), 3u);
        EXPECT_EQ(messages[0], "Lower limit: \"" + nines + "\" is too large a number.");
        EXPECT_EQ(messages[1], "Class limit 4: \"" + nines + "\" is too large a number.");
        EXPECT_EQ(messages[2], "Class limit 4: \"fluoride\" is not a number.");
        EXPECT_FLOAT_EQ(NodeClassLimits(4, 10), c.value);
        const std::string ini = test::ReadFileBytes(ProjectSettingsPath());
        const std::size_t at = ini.find("NodeScaleElevation=");
        ASSERT_NE(at, std::string::npos) << ini;
        EXPECT_NE(ini.find(std::string(", ") + (c.comma ? "3.5" : "4.5") + ","), std::string::npos)
            << ini.substr(at, 80);
        OpenGivenFile((dir_ / "TOWN.PRO").string());
        form_ = TheMapForm();
        ASSERT_TRUE(form_);
        EXPECT_FLOAT_EQ(NodeScaleLimits(4, 10), c.value);
    }
}

TEST_F(MapWindowTest, LegendPresetsItCannotHoldAreToldOnceAndTheDialogOpens) {
    ForgetToldSettings();
    const std::string presets = JoinPath(GetLocalAppDir(), "LegendPresets.cfg");
    profile::WriteString(presets, "NodePresets", "PresetName0", "Custom...");
    profile::WriteString(presets, "NodePresets", "PresetIndex", "99999999999");
    profile::WriteString(presets, "NodePresets", "RangePreset0", "1e400, 12.5");
    profile::WriteString(presets, "NodePresets", "ColorPreset0", "99999999999, 255");
    std::vector<std::string> messages;
    for (int i = 0; i < 3; ++i) test::PushMessageAnswer(messages);
    bool shown = false;
    ModalScript::Push([&](QDialog* d) {
        shown = true;
        static_cast<LegendForm*>(d)->cmdCancel->click();
    });
    form_->ColorsNode();
    EXPECT_EQ(ModalScript::Pending(), 0);
    // Each value named with its file and key, the default taken, the rest of the preset read.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].rfind("LegendPresets.cfg: [NodePresets] PresetIndex = 99999999999\n", 0), 0u)
        << messages[0];
    EXPECT_EQ(messages[1].rfind("LegendPresets.cfg: [NodePresets] RangePreset0 = 1e400\n", 0), 0u)
        << messages[1];
    EXPECT_EQ(messages[2].rfind("LegendPresets.cfg: [NodePresets] ColorPreset0 = 99999999999\n", 0), 0u)
        << messages[2];
    EXPECT_TRUE(shown);
    // The dialog kept the legend shown in its "Custom" preset: opened again, it says nothing.
    messages.clear();
    ModalScript::Push([](QDialog* d) { static_cast<LegendForm*>(d)->cmdCancel->click(); });
    form_->ColorsNode();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(LoadPreset(1, 0).colours.size(), 10u);
    ModalScript::Clear();
    std::filesystem::remove(presets);
}

TEST_F(MapWindowTest, LegendDialogShowsItsColoursAndItsAccelerators) {
    QString focusAfterL, focusAfterP;          // the field that has the keys after Alt+L, Alt+P
    std::vector<std::pair<QRgb, QRgb>> shown;  // each box: its colour on the screen, its class's
    ModalScript::Push([&](QDialog* d) {
        auto* form = static_cast<LegendForm*>(d);
        QCoreApplication::processEvents();
        const QImage picture = form->grab().toImage();
        for (int k = 0; k < 10; ++k) {
            const QWidget* bar = form->colorbar[std::size_t(k)];
            const QPoint centre = bar->mapTo(form, bar->rect().center());
            shown.emplace_back(picture.pixel(centre), MapColor(NodeLegendColors(k)).rgb());
        }
        // The labels' accelerators take the keys to their fields.
        EXPECT_EQ(form->Label2->buddy(), form->txtGrens);
        EXPECT_EQ(form->Label1->buddy(), form->txtGrootte);
        QWindow* w = form->windowHandle();
        EXPECT_TRUE(w);
        if (w) {
            form->activateWindow();
            form->cmdOK->setFocus();
            QCoreApplication::processEvents();
            for (auto [key, text, focus] : {std::tuple{int(Qt::Key_L), "l", &focusAfterL},
                                            std::tuple{int(Qt::Key_P), "p", &focusAfterP}}) {
                qt_handleKeyEvent(w, QEvent::KeyPress, key, Qt::AltModifier, text, false, 1);
                qt_handleKeyEvent(w, QEvent::KeyRelease, key, Qt::AltModifier, text, false, 1);
                QCoreApplication::processEvents();
                if (QWidget* f = QApplication::focusWidget()) *focus = f->objectName();
            }
        }
        form->cmdCancel->click();
    });
    // The right button released over the node legend opens its dialog.
    QWidget* box = form_->LegendBoxes[0];
    const QPointF p(10, 10);
    QMouseEvent release(QEvent::MouseButtonRelease, p, box->mapToGlobal(p), Qt::RightButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(box, &release);
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_EQ(shown.size(), 10u);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(shown[std::size_t(k)].first, shown[std::size_t(k)].second) << k;
    EXPECT_EQ(focusAfterL, "txtGrens");
    EXPECT_EQ(focusAfterP, "txtGrootte");
}

TEST_F(MapWindowTest, AReloadedPresetShowsItsLimitsAsTheLegendDoes) {
    NodeMapParameter = 10;
    struct Case {
        bool comma;
        const char* typed;
        const char* shown;
    } cases[] = {
        {false, "0.78", "0.78"}, {true, "0,78", "0,78"}, {false, "12.5", "12.5"}, {false, "1000", "1000."}};
    for (const Case& c : cases) {
        std::optional<test::ScopedRegional> regional;
        if (c.comma) regional.emplace(test::CommaSymbols());
        // OK keeps the boxes in the selected preset ("Custom").
        ModalScript::Push([&](QDialog* d) {
            auto* form = static_cast<LegendForm*>(d);
            form->ScaleBox[0]->setText(c.typed);
            form->cmdOK->click();
        });
        form_->ColorsNode();
        // The preset chosen again in the list shows the limit as the legend does.
        std::string shown;
        ModalScript::Push([&](QDialog* d) {
            auto* form = static_cast<LegendForm*>(d);
            form->ScaleBox[0]->setText("7");
            form->cboPresets->activated(0);
            shown = FromQ(form->ScaleBox[0]->text());
            form->cmdCancel->click();
        });
        form_->ColorsNode();
        EXPECT_EQ(shown, c.shown) << c.typed;
    }
}

TEST_F(MapWindowTest, ColourCodingDialog) {
    // With only a project the dialog offers what a project can show: ground levels and nodes
    // by their links; diameters, roughnesses, no colour and links by their nodes. No heads.
    const bool nodesOffered[9] = {false, false, true, false, false, false, false, false, true};
    const bool linksOffered[8] = {false, false, true, true, false, true, true, false};
    ModalScript::Push([&](QDialog* d) {
        auto* form = static_cast<ParamForm*>(d);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(form->Option1[std::size_t(i)]->isEnabled(), nodesOffered[i]) << i;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(form->Option2[std::size_t(i)]->isEnabled(), linksOffered[i]) << i;
        EXPECT_FALSE(form->cboShowExtremesNode->isEnabled());  // no steps to take statistics of
        EXPECT_FALSE(form->cboShowExtremesLink->isEnabled());
        form->Option1[2]->setChecked(true);  // ground level
        form->Option2[6]->setChecked(true);  // links follow the nodes
        EXPECT_FALSE(form->cboShowExtremesLink->isEnabled());
        form->cmdOK->click();
    });
    Menu("mnuView", "mnuViewParamColor");
    // The pipes in the classes of their nodes' ground levels.
    std::set<QRgb> pipes;
    for (int32_t l = 1; l <= LinkCount; ++l) {
        if (LinkKinds(l) != kLinkPipe || LinkStatus(l) == kStatusClosed) continue;  // no symbol or mark
        const double x = (NodeX(LinkNode1(l)) + NodeX(LinkNode2(l))) / 2;
        const double y = (NodeY(LinkNode1(l)) + NodeY(LinkNode2(l))) / 2;
        const QPointF p = form_->PixelOf(x, y);
        const QRgb c = form_->Imap.pixel(int(p.x()), int(p.y()));
        if (c != form_->Imap.pixel(0, 0)) pipes.insert(c);
    }
    EXPECT_GE(pipes.size(), 2u);
    EXPECT_EQ(NodeParamChoice, 3);
    EXPECT_EQ(LinkParamChoice, 23);
    EXPECT_FALSE(form_->LegendBoxes[1]->isVisible());  // links in node classes: no link legend
    EXPECT_FALSE(main_->Item("mnuViewLegendLink")->isChecked());
    // The refused pair keeps the dialog open with the earlier choice.
    ModalScript::Push([&](QDialog* d) {
        auto* form = static_cast<ParamForm*>(d);
        form->Option1[8]->setEnabled(true);
        form->Option1[8]->setChecked(true);
        form->Option2[6]->setChecked(true);
        ModalScript::PushMsgBoxAnswer(vbOK);
        form->OK_Click();
        EXPECT_TRUE(form->isVisible());
        form->cmdCancel->click();
    });
    Menu("mnuView", "mnuViewParamColor");
    EXPECT_EQ(NodeParamChoice, 3);
    EXPECT_EQ(LinkParamChoice, 23);
}

TEST_F(MapWindowTest, AnnotationOptionsSwitchLabelsOnEveryElement) {
    ModalScript::Push([](QDialog* d) {
        auto* form = static_cast<MapOptions2*>(d);
        EXPECT_FALSE(form->Check1[2]->isEnabled());  // heads need results
        form->Check1[0]->setChecked(true);
        form->Check2[8]->setChecked(true);
        form->cmdOK->click();
    });
    Menu("mnuInfo", "mnuInfoNodesLinks");
    EXPECT_EQ(MapOptionFlags(0), 1);
    EXPECT_EQ(MapOptionFlags(29), 1);
    for (int32_t i = 1; i <= NodeCount; ++i) EXPECT_EQ(NodeInfoFlags(i), 1);
    for (int32_t i = 1; i <= LinkCount; ++i) EXPECT_EQ(LinkInfoFlags(i), 0x200);
    // Cancel changes nothing; View > Clear removes every label.
    ModalScript::Push([](QDialog* d) {
        static_cast<MapOptions2*>(d)->Check1[0]->setChecked(false);
        static_cast<MapOptions2*>(d)->cmdCancel->click();
    });
    Menu("mnuInfo", "mnuInfoNodesLinks");
    EXPECT_EQ(MapOptionFlags(0), 1);
    Menu("mnuView", "mnuViewClear");
    EXPECT_EQ(MapOptionFlags(0), 0);
    for (int32_t i = 1; i <= NodeCount; ++i) EXPECT_EQ(NodeInfoFlags(i), 0);
}

TEST_F(MapWindowTest, CaptionOfAResultsFile) {
    AppObject().Status = 2;
    AppObject().Files().OUTfile = "RUN1.OUT";
    form_->SetMapCaption();
    EXPECT_EQ(FromQ(Sub()->windowTitle()), "Map RUN1.OUT (Output)");
    LanguageOffset = 0;
    form_->SetMapCaption();
    EXPECT_EQ(FromQ(Sub()->windowTitle()), "Kaart RUN1.OUT (Uitvoer)");
    LanguageOffset = 3000;
    AppObject().Status = 1;
}

TEST_F(MapWindowTest, ClosingAsksToSaveAndCancelKeepsTheWindow) {
    int asked = 0;
    Shell().askSaveChanges = [&asked](bool withCancel) {
        ++asked;
        EXPECT_TRUE(withCancel);
        return int32_t(vbCancel);
    };
    Sub()->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(form_);
    EXPECT_EQ(AppObject().Status, 1);
    // No: the window goes, the display settings and the start-up folder are written.
    Shell().askSaveChanges = [](bool) { return int32_t(vbNo); };
    Sub()->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(TheMapForm());
    EXPECT_EQ(AppObject().Status, 0);
    EXPECT_TRUE(fs::exists(dir_ / "TOWN.ini"));
    EXPECT_FALSE(ReadLocalCfg("StartUp", "AppStartupPath", "", "pelmo.cfg").empty());
}

TEST_F(MapWindowTest, LegendChoicesTravelWithTheProject) {
    // The link legend switched off is stored with the project and comes back with it.
    Menu("mnuView", "mnuViewLegendLink");
    EXPECT_FALSE(form_->LegendBoxes[1]->isVisible());
    Shell().askSaveChanges = [](bool) { return int32_t(vbNo); };
    Sub()->close();
    QCoreApplication::processEvents();
    ASSERT_FALSE(TheMapForm());
    main_->Item("mnuViewLegendLink")->setChecked(true);
    ASSERT_TRUE(OpenProjectFile((dir_ / "TOWN.PRO").string()));
    form_ = TheMapForm();
    ASSERT_TRUE(form_);
    EXPECT_FALSE(main_->Item("mnuViewLegendLink")->isChecked());
    EXPECT_FALSE(form_->LegendBoxes[1]->isVisible());
    EXPECT_TRUE(form_->LegendBoxes[0]->isVisible());
}

// The user's class limits: the legend dialog reached by releasing the right button over
// the node legend, File > Close writing the project's settings, File > Open reading them
// back (and a restart likewise); another project never takes them over.
TEST_F(MapWindowTest, LimitsEditedInTheLegendDialogComeBackWithTheProject) {
    const int32_t q = NodeMapParameter;
    ASSERT_EQ(q, 10);  // ground level, stored under "NodeScaleElevation"
    ASSERT_TRUE(form_->LegendBoxes[0]->isVisible());
    ModalScript::Push([](QDialog* d) {
        auto* form = static_cast<LegendForm*>(d);
        for (int k = 0; k < 9; ++k) form->ScaleBox[std::size_t(k)]->setText(ToQ(std::to_string(11 + 3 * k)));
        form->cmdOK->click();
    });
    const QPointF at(20, 20);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at, form_->LegendBoxes[0]->mapToGlobal(at), Qt::RightButton,
                      type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(form_->LegendBoxes[0], &e);
    }
    EXPECT_EQ(ModalScript::Pending(), 0);
    auto expectEdited = [q](const char* when) {
        for (int32_t k = 1; k <= 9; ++k) {
            EXPECT_EQ(NodeClassLimits(k, q), float(11 + 3 * (k - 1))) << when << " " << k;
            EXPECT_EQ(NodeScaleLimits(k, q), float(11 + 3 * (k - 1))) << when << " " << k;
        }
    };
    expectEdited("edited");

    Shell().askSaveChanges = [](bool) { return int32_t(vbNo); };
    Menu("mnuFile", "mnuFileClose");
    ASSERT_EQ(AppObject().Status, 0);
    auto elevationLimits = [](const fs::path& ini) {
        const std::string text = test::ReadFileBytes(ini);
        const std::size_t at = text.find("NodeScaleElevation=");
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
    };
    const std::string edited = "11, 14, 17, 20, 23, 26, 29, 32, 35";
    EXPECT_NE(elevationLimits(dir_ / "TOWN.ini").find(edited), std::string::npos)
        << elevationLimits(dir_ / "TOWN.ini");
    for (int32_t k = 1; k <= 9; ++k) NodeClassLimits(k, q) = NodeScaleLimits(k, q) = 0;
    // File > Open, the file dialog and the project dialog's Open.
    auto open = [this](const fs::path& pro) {
        ModalScript::PushFileName(pro.string());
        test::AnswerProjectDialogOpen();
        Menu("mnuFile", "mnuFileOpen");
        form_ = TheMapForm();
    };
    open(dir_ / "TOWN.PRO");
    ASSERT_TRUE(form_);
    ASSERT_EQ(NodeMapParameter, q);
    expectEdited("reopened");

    // A project without settings of its own shows the automatic limits, and closing it
    // stores those, not the other project's.
    const fs::path other = test::MakeTempDir("other");
    for (const auto& e : fs::directory_iterator(dir_))
        if (e.path().extension() != ".ini") fs::copy_file(e.path(), other / e.path().filename());
    Menu("mnuFile", "mnuFileClose");
    open(other / "TOWN.PRO");
    ASSERT_TRUE(form_);
    for (int32_t k = 1; k <= 9; ++k) EXPECT_EQ(NodeClassLimits(k, q), NodeAutoClassLimits(k, q)) << k;
    Menu("mnuFile", "mnuFileClose");
    EXPECT_FALSE(elevationLimits(other / "TOWN.ini").empty());
    EXPECT_EQ(elevationLimits(other / "TOWN.ini").find(edited), std::string::npos);

    // After a restart the project's limits are in use again.
    main_.reset();
    main_ = StartWorkbench((dir_ / "TOWN.PRO").string());
    ASSERT_TRUE(main_);
    form_ = TheMapForm();
    ASSERT_TRUE(form_);
    expectEdited("restarted");
}

TEST_F(MapWindowTest, ResultsFileOpensWithItsTimeBar) {
    // The results readers answer nothing here; the window still opens and draws.
    AppObject().Status = 2;
    AppObject().Files().OUTfile = "TOWN.OUT";
    SimulationDuration = 24;
    TimeStepLength = 1;
    ShowMapWindow();
    form_ = TheMapForm();
    ASSERT_TRUE(form_);
    // The caption names the time whose colours the map shows.
    EXPECT_EQ(FromQ(Sub()->windowTitle()), "Map TOWN.OUT (Output) - Time: 00:00 hr");
    EXPECT_TRUE(main_->picTimeScroll()->isVisibleTo(main_.get()));
    EXPECT_EQ(main_->TimeScroll()->maximum(), 24);
    EXPECT_EQ(CurrentNodeIndex, 1);
    EXPECT_EQ(NodeParamChoice, NodeOutputParam);
    const int draws = form_->DrawCount;
    form_->DrawMap();
    EXPECT_EQ(form_->DrawCount, draws + 1);
    AppObject().Status = 1;
}

TEST_F(MapWindowTest, ReadOnlyProjectKeepsItsSettingsFileOnClose) {
    ProjectLockedByOther = true;
    Shell().askSaveChanges = [](bool) { return int32_t(vbNo); };
    Sub()->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(TheMapForm());
    EXPECT_FALSE(fs::exists(dir_ / "TOWN.ini"));
    ProjectLockedByOther = false;
}

// The program started on the copy with large coordinates and long title lines.
class LargeCoordinatesTest : public test::MapWindowTest {
protected:
    void SetUp() override {
        test::WorkbenchTest::SetUp();
        MapServices() = MapServiceHooks();
        dir_ = test::LargeCoordinatesCopy("large");
        StartOn(dir_ / "TOWN.PRO");
        form_ = TheMapForm();
        ASSERT_TRUE(form_);
    }
};

TEST_F(LargeCoordinatesTest, NothingShownWidensTheMainWindowAndTheMapOpensFitted) {
    // The status bar shows the eight title lines.
    ASSERT_NE(main_->StatusText().find("Title line 8"), std::string::npos) << main_->StatusText();
    const int screen = main_->screen()->availableGeometry().width();
    EXPECT_LE(main_->minimumSizeHint().width(), screen);
    // The coordinates of the mouse on the map, in the status bar too.
    const QPointF centre(form_->Map->width() / 2.0, form_->Map->height() / 2.0);
    QMouseEvent move(QEvent::MouseMove, centre, form_->Map->mapToGlobal(centre), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(form_->Map, &move);
    ASSERT_TRUE(main_->lblCoordinates()->isVisible());
    EXPECT_TRUE(main_->lblCoordinates()->text().startsWith("X")) << FromQ(main_->lblCoordinates()->text());
    const int minimum = main_->minimumSizeHint().width();
    EXPECT_LE(minimum, screen);
    // However long the status text, the window keeps the width it is given.
    for (const int width : {screen, 640}) {
        main_->resize(width, 480);
        QCoreApplication::processEvents();
        EXPECT_EQ(main_->width(), std::max(width, minimum)) << width;
    }
    EXPECT_LE(minimum, 640);
    const std::string shown = main_->StatusText();
    SetStatusText(shown + shown, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(main_->minimumSizeHint().width(), minimum);
    EXPECT_EQ(main_->StatusText(), shown + shown);  // elided on the screen only

    // A map window opened again fits the work area and shows the whole network.
    main_->resize(1000, 700);
    QCoreApplication::processEvents();
    ShowMapWindow();
    QCoreApplication::processEvents();
    const QRect area = main_->MdiArea()->viewport()->rect();
    EXPECT_TRUE(area.contains(Sub()->geometry())) << Sub()->geometry().width() << " in " << area.width();
    EXPECT_EQ(form_->Imap.size(), form_->Map->size());
    for (int32_t i = 1; i <= NodeCount; ++i)
        EXPECT_FALSE(IsPointOutsideView(form_->View.view, NodeX(i), NodeY(i))) << NodeNames(i);
    // Fitted: the network's window widened one way only, to the picture's shape.
    const MapWindow& v = form_->View.view;
    const MapWindow& f = form_->View.full;
    const bool widenedAcross = v.ymin == f.ymin && v.ymax == f.ymax;
    const bool widenedUp = v.xmin == f.xmin && v.xmax == f.xmax;
    EXPECT_TRUE(widenedAcross || widenedUp);
    EXPECT_NEAR((v.ymax - v.ymin) / (v.xmax - v.xmin), double(form_->Map->height()) / form_->Map->width(),
                0.01);
}

TEST_F(LargeCoordinatesTest, TheScaleBarSpansAQuarterOfTheViewWithItsUnitInside) {
    Menu("mnuView", "mnuViewRedraw");  // View > Zoom all
    const MapWindow& w = form_->View.view;
    const double l = ScaleBarLength(w.xmax - w.xmin);
    ASSERT_GT(l, (w.xmax - w.xmin) / 8);
    ASSERT_LT(l, (w.xmax - w.xmin) / 2);
    const std::string label = ScaleBarLabel(l);
    EXPECT_EQ(label.substr(label.size() - 2), " m");
    // Where the bar and its label stand, with the label measured as the map measures it.
    QImage scratch = form_->Imap.copy();
    double tw = 0, th = 0;
    {
        DrawTarget t(&scratch);
        form_->Renderer.RestoreScale(t);
        t.FontName = "Arial";
        t.FontSize = 8;
        tw = std::fabs(t.TextWidth(ToQ(label)));
        th = std::fabs(t.TextHeight(ToQ(label)));
    }
    const ScaleBarPlace p = PlaceScaleBar(w.xmin, w.xmax, w.ymin, w.ymax, tw, th);
    auto pixel = [this](double x, double y) {
        const QPointF q = form_->PixelOf(x, y);
        return form_->Imap.pixel(int(q.x()), int(q.y()));
    };
    const double middle = (p.y0 + p.y1) / 2;
    EXPECT_EQ(pixel(p.x0 + l / 8, middle), qRgb(0, 0, 0));  // dark, light, dark, light quarters
    EXPECT_EQ(pixel(p.x0 + 3 * l / 8, middle), form_->Imap.pixel(0, 0));
    EXPECT_EQ(pixel(p.x0 + 5 * l / 8, middle), qRgb(0, 0, 0));
    EXPECT_EQ(pixel(p.x0 + 7 * l / 8, middle), form_->Imap.pixel(0, 0));
    // The label's box lies inside the picture, above the bar, and holds dark text.
    const QPointF topLeft = form_->PixelOf(p.tx, p.yt),
                  bottomRight = form_->PixelOf(p.tx + 1.25 * tw, p.yt - th);
    EXPECT_GE(topLeft.x(), 0);
    EXPECT_LE(bottomRight.x(), form_->Imap.width());
    EXPECT_GE(topLeft.y(), 0);
    EXPECT_LT(bottomRight.y(), form_->PixelOf(p.x0, p.y1).y());
    int dark = 0;
    for (int x = int(topLeft.x()); x < int(bottomRight.x()); ++x)
        for (int y = int(topLeft.y()); y < int(bottomRight.y()); ++y)
            if (qGray(form_->Imap.pixel(x, y)) < 100) ++dark;
    EXPECT_GT(dark, 20);
}

// The farthest coordinate the reader takes (1E10 m): the scale bar still spans about a
// quarter of the view, and its label says its length, never a number that overflowed into
// "-9223372036854775808 m".
TEST_F(MapWindowTest, AFarCoordinateGivesAScaleBarWithASoundLabel) {
    const std::filesystem::path dir = SampleCopy("far");
    std::filesystem::remove(dir / "TOWN.PXY");
    std::string xy = test::ReadFileBytes(dir / "TOWN.XY");
    const std::size_t j01 = xy.find("J01              1000 ");
    ASSERT_NE(j01, std::string::npos);
    xy.replace(j01 + 17, 4, "1e10");
    test::WriteFileBytes(dir / "TOWN.XY", xy);
    main_.reset();
    StartOn(dir / "TOWN.PRO");
    form_ = TheMapForm();
    ASSERT_TRUE(form_);
    EXPECT_FLOAT_EQ(float(NodeX(FindNodeIndex("J01"))), 1e10f);
    Menu("mnuView", "mnuViewRedraw");  // View > Zoom all
    const MapWindow& w = form_->View.view;
    const double l = ScaleBarLength(w.xmax - w.xmin);
    EXPECT_GT(l, (w.xmax - w.xmin) / 8);
    EXPECT_LT(l, (w.xmax - w.xmin) / 2);
    const std::string& g = Regional().grouping;
    EXPECT_EQ(ScaleBarLabel(l), "2" + g + "000" + g + "000" + g + "000 m");
    // The bar is drawn where it stands: its first quarter dark.
    const ScaleBarPlace p = PlaceScaleBar(w.xmin, w.xmax, w.ymin, w.ymax, 0, 0);
    const QPointF q = form_->PixelOf(p.x0 + l / 8, (p.y0 + p.y1) / 2);
    EXPECT_EQ(form_->Imap.pixel(int(q.x()), int(q.y())), qRgb(0, 0, 0));
}

}  // namespace
}  // namespace pelmo
