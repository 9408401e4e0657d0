// Window utilities on real widgets: placement through pelmo.cfg, captions from tags,
// containers, key filters and validation on line edits, fading and the screen copy.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "model/app_objects.h"
#include "model/local_cfg.h"
#include "model/qt/window_utils.h"
#include "model/setting_values.h"
#include "platform/qt/units.h"
#include "platform/recording_ui.h"
#include "platform/regional.h"
#include "resources/string_table.h"

namespace pelmo {
namespace {

// Real widgets go through the window utilities, and their geometry, captions, text and opacity are
// read back. Type delivers a key press synchronously, so the text can be checked right after it
// without an event loop. The placement test passes its data through the settings file, each step
// overwriting keys that an earlier one left. The language offset, the regional symbols and the
// main window are process-wide, so the tests that change them reset them at their end.
void Type(QWidget* target, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
}

TEST(WindowUtilsQt, PlacementIsSavedAndRestored) {
    ScopedRecordingUi ui;
    QWidget main;
    main.setGeometry(100, 80, 640, 480);
    SaveAppWindow(&main);
    const double t = TwipsPerPixelX(&main);
    const std::string stored = ReadLocalCfg("StartUp", "AppWindowPosition", "", kConfigFileName);
    // The stored order is left, top, height, width, in twips, with the height before the width. At
    // 15 twips a pixel the text is 1500,1200,7200,9600.
    EXPECT_EQ(stored, std::to_string(int(100 * t)) + "," + std::to_string(int(80 * t)) + "," +
                          std::to_string(int(480 * t)) + "," + std::to_string(int(640 * t)));
    EXPECT_EQ(ReadLocalCfg("StartUp", "AppWindowsState", "", kConfigFileName), "0");

    QWidget restored;
    RestoreAppWindow(&restored);
    EXPECT_TRUE(restored.isVisible());
    EXPECT_FALSE(restored.isMaximized());
    EXPECT_EQ(restored.geometry().size(), QSize(640, 480));
    EXPECT_TRUE(ui.messages.empty());

    // A position that is not a number: told, naming the file and the key, and the window
    // shown with its own placement.
    WriteLocalCfg("StartUp", "AppWindowPosition", "10,x,20,30", kConfigFileName);
    QWidget broken;
    AppObject().Name = "Pelmo 1.0";
    // Settings already told are remembered, so a report from earlier in the run could keep this
    // one silent.
    ForgetToldSettings();
    RestoreAppWindow(&broken);
    EXPECT_TRUE(broken.isVisible());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].style, vbExclamation);
    EXPECT_EQ(ui.messages[0].title, "Pelmo 1.0");
    // The message names only the part that cannot be read, x, and not the whole stored text. A
    // result of 0 from rfind means that the prompt starts with it.
    EXPECT_EQ(ui.messages[0].prompt.rfind("pelmo.cfg: [StartUp] AppWindowPosition = x\r\n", 0), 0u)
        << ui.messages[0].prompt;

    // State 2: maximised.
    WriteLocalCfg("StartUp", "AppWindowPosition", "1500,1200,7200,9600", kConfigFileName);
    WriteLocalCfg("StartUp", "AppWindowsState", "2", kConfigFileName);
    QWidget big;
    RestoreAppWindow(&big);
    EXPECT_TRUE(big.isVisible());
    // The window state is a set of flags, so the one bit is tested instead of comparing the whole
    // value.
    EXPECT_TRUE(big.windowState() & Qt::WindowMaximized);
}

TEST(WindowUtilsQt, CaptionsAndToolTipsComeFromTheTags) {
    const int32_t saved = LanguageOffset;
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* button = new QPushButton(&form);
    auto* label = new QLabel(&form);
    auto* frame = new QGroupBox(&form);
    // The check box is a child of the group box, not of the form, so its caption shows that nested
    // containers are reached too.
    auto* check = new QCheckBox(frame);
    auto* box = new QLineEdit(&form);
    auto* untagged = new QLabel("as designed", &form);
    auto* odd = new QLabel("odd", &form);
    auto* toolbar = new QToolBar(&form);
    QAction* tool = toolbar->addAction("t");
    for (QWidget* w : std::initializer_list<QWidget*>{button, label, frame, box, untagged, odd, toolbar})
        layout->addWidget(w);
    SetTag(&form, "2970");
    SetTag(button, "2970");
    SetTag(label, "2971");
    SetTag(frame, "2970");
    SetTag(check, "2971");
    SetTag(box, "2970");
    // This tag begins with digits but is no number, so the label must keep its text.
    SetTag(odd, "12x");
    SetTag(tool, "2971");
    // The second pass runs over captions already set: the tags decide, not the current texts.
    for (int32_t offset : {0, 3000}) {
        LanguageOffset = offset;
        ApplyResourceCaptions(&form);
        EXPECT_EQ(form.windowTitle().toStdString(), Str(2970));
        EXPECT_EQ(button->text().toStdString(), Str(2970));
        EXPECT_EQ(label->text().toStdString(), Str(2971));
        EXPECT_EQ(frame->title().toStdString(), Str(2970));
        EXPECT_EQ(check->text().toStdString(), Str(2971));
        // A line edit has no caption, so its tag fills the tool tip.
        EXPECT_EQ(box->toolTip().toStdString(), Str(2970));
        EXPECT_EQ(tool->toolTip().toStdString(), Str(2971));
    }
    EXPECT_EQ(untagged->text(), "as designed");
    EXPECT_EQ(odd->text(), "odd");
    // The offset is still 3000 here. If both texts were equal, the second pass would prove
    // nothing, so the offset is put back only afterwards.
    EXPECT_NE(Str(2970), LoadResString(2970));  // the two languages differ
    LanguageOffset = saved;
}

TEST(WindowUtilsQt, KeyFiltersWorkOnTypedKeys) {
    ScopedRecordingUi ui;
    const RegionalSymbols saved = Regional();
    SetRegional({",", ".", ",", "."});
    QLineEdit box;
    AttachNumericKeyFilter(&box, true, true, false, false);
    Type(&box, Qt::Key_1, "1");
    Type(&box, Qt::Key_2, "2");
    Type(&box, Qt::Key_Period, ".");  // the grouping symbol stays as typed: 12.500 is not 12,5
    Type(&box, Qt::Key_5, "5");
    Type(&box, Qt::Key_Comma, ",");  // a second mark stays too: the reader refuses the whole text
    Type(&box, Qt::Key_X, "x");      // refused
    EXPECT_EQ(box.text(), "12.5,");
    Type(&box, Qt::Key_Minus, "-");  // toggles the sign, the caret moves with the text
    EXPECT_EQ(box.text(), "-12.5,");
    // The text has six characters, so 6 is its end and the next key would follow the comma.
    EXPECT_EQ(box.cursorPosition(), 6);
    EXPECT_EQ(ui.beepCount, 2);

    QLineEdit digits;
    AttachKeyFilter(&digits, FilterDigitKey);
    Type(&digits, Qt::Key_4, "4");
    // Unlike the numeric filter above, this one drops the minus and toggles no sign.
    Type(&digits, Qt::Key_Minus, "-");
    EXPECT_EQ(digits.text(), "4");

    SetRegional(saved);
}

TEST(WindowUtilsQt, CentringAndFading) {
    QWidget main;
    main.setGeometry(200, 150, 800, 600);
    SetAppMainWindow(&main);
    QWidget dialog;
    dialog.resize(200, 100);
    CenterForm(&dialog);
    // Centred on the main window: (800 - 200) / 2 = 300 across and (600 - 100) / 2 = 250 down,
    // with one pixel allowed for rounding.
    EXPECT_NEAR(dialog.x(), 200 + 300, 1);
    EXPECT_NEAR(dialog.y(), 150 + 250, 1);
    // The main window is a local widget, so its registration must end before it is destroyed.
    SetAppMainWindow(nullptr);

    EnumMonitors();
    EXPECT_TRUE(PrimaryMonitor.found);
    EXPECT_GT(PrimaryMonitor.width, 0);
    CenterFormOnMonitor(&dialog);
    // 100 is half the dialog's width, so this compares the two centres.
    EXPECT_NEAR(dialog.x() + 100, PrimaryMonitor.left + PrimaryMonitor.width / 2, 1);

    QWidget splash;
    splash.show();
    EXPECT_TRUE(SetFormAlpha(&splash, 128));
    // Alpha runs to 255 and Qt's opacity to 1, so 128 gives about 0.502.
    EXPECT_NEAR(splash.windowOpacity(), 128 / 255.0, 0.01);
    FadeOutForm(&splash);
    // The opacity is read right after the call, so the fade must be complete when FadeOutForm
    // returns.
    EXPECT_NEAR(splash.windowOpacity(), 0.0, 0.01);
}

}  // namespace
}  // namespace pelmo
