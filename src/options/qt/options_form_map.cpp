// The Map page of Tools > Options: the quantities the map starts with, the labels' font,
// the aspect ratio and the background.
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "editors/qt/editor_widgets.h"
#include "map/qt/draw_target.h"
#include "map/qt/map_form.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/qt/number_rows.h"
#include "model/qt/window_utils.h"
#include "model/value_limits.h"
#include "options/qt/options_form.h"
#include "options/qt/options_form_parts.h"
#include "platform/qt/qtext.h"
#include "resources/string_table.h"

namespace pelmo {

using namespace option_widgets;

namespace {

// Font sizes beyond this (points) are no map font's: the size box leaves them as typed.
constexpr double kLargestFontSize = 1000;

}  // namespace

// The filling order matters: the font is chosen before its size is looked up, and the parameter
// lists get their items before their selections.
ucOptMap::ucOptMap(QWidget* parent) : OptionPage(parent) {
    setObjectName("ucOptMap");
    auto* layout = new QVBoxLayout(this);
    fraMapStartup_ = Frame(this, "fraMapStartup");
    auto* startup = new QGridLayout(fraMapStartup_);
    const char* listNames[] = {"cboNodeInput", "cboNodeOutput", "cboLinkInput", "cboLinkOutput"};
    const char* labelNames[] = {"lblNodeInput", "lblNodeOutput", "lblLinkInput", "lblLinkOutput"};
    for (int i = 0; i < 4; ++i) {
        listLabels_[i] = Label(fraMapStartup_, labelNames[i]);
        lists[i] = new QComboBox(fraMapStartup_);
        lists[i]->setObjectName(listNames[i]);
        startup->addWidget(listLabels_[i], i, 0);
        startup->addWidget(lists[i], i, 1);
    }
    layout->addWidget(fraMapStartup_);

    fraMapSettings_ = Frame(this, "fraMapSettings");
    auto* settings = new QGridLayout(fraMapSettings_);
    lblFontLabels_ = Label(fraMapSettings_, "lblFontLabels");
    lblFontType_ = Label(fraMapSettings_, "lblFontType");
    cboFontType = new QComboBox(fraMapSettings_);
    cboFontType->setObjectName("cboFontType");
    lblFontSize_ = Label(fraMapSettings_, "lblFontSize");
    txtFontSize = Box(fraMapSettings_, "txtFontSize");
    lblRatio_ = Label(fraMapSettings_, "lblRatio");
    AspRat = Box(fraMapSettings_, "AspRat");
    lblMapBackColor_ = Label(fraMapSettings_, "lblMapBackColor");
    settings->addWidget(lblFontLabels_, 0, 0, 1, 2);
    settings->addWidget(lblFontType_, 1, 0);
    settings->addWidget(cboFontType, 1, 1);
    settings->addWidget(lblFontSize_, 2, 0);
    settings->addWidget(txtFontSize, 2, 1);
    settings->addWidget(lblRatio_, 3, 0);
    settings->addWidget(AspRat, 3, 1);
    settings->addWidget(lblMapBackColor_, 0, 2);
    for (int i = 0; i < 3; ++i) {
        MapColor[i] = new QRadioButton(fraMapSettings_);
        MapColor[i]->setObjectName(QString("MapColor%1").arg(i));
        settings->addWidget(MapColor[i], 1 + i, 2);
    }
    layout->addWidget(fraMapSettings_);
    layout->addStretch(1);
    for (QLineEdit* box : {txtFontSize, AspRat}) AttachNumericKeyFilter(box, true, false, false, false);
    GuardNumberBox(txtFontSize, 103);
    GuardNumberBox(AspRat, 272);
    SetNumberRow(txtFontSize, ValueField::kFontSize);
    SetNumberRow(AspRat, ValueField::kAspectRatio);

    // The four lists are still empty here, so SetCaptions leaves them alone; FillParameterLists
    // further down gives them their first items.
    SetCaptions();
    const MapFields f = MapFieldsOfModel();
    // A scheme outside 0 to 2 checks no button, and SaveSettings then hands on MapColorScheme as
    // it is.
    if (f.scheme >= 0 && f.scheme <= 2) MapColor[std::size_t(f.scheme)]->setChecked(true);
    QStringList families = QFontDatabase::families();
    families.sort();
    cboFontType->addItems(families);
    // findText gives -1 for a font that is not installed, so the box shows no choice instead of
    // the first family, and SaveSettings sends no font name.
    cboFontType->setCurrentIndex(f.fontName ? cboFontType->findText(ToQ(*f.fontName), Qt::MatchExactly) : -1);
    txtFontSize->setText(ToQ(f.fontSize));
    ShowInstalledFontSize(MapFontSize);
    // Taken after the size has been fitted to the installed font, since SaveSettings compares the
    // box with this text. If a stored 8.3 were shown as 8.25, an untouched box would still read
    // 8.25 and the stored 8.3 would be kept.
    fontSizeFilled_ = txtFontSize->text();
    txtFontSize->installEventFilter(this);
    AspRat->setText(ToQ(f.aspect));
    FillParameterLists();
    const std::array<int32_t, 4> codes = f.codes;
    // A code is not a row number: StartupItemIndex finds the row for it. A negative code leaves
    // the list without a choice.
    for (int i = 0; i < 4; ++i) lists[i]->setCurrentIndex(codes[i] < 0 ? -1 : StartupItemIndex(i, codes[i]));
}

// Replaces the text of the size box by what InstalledFontSize finds for the chosen font, or for
// MapFontName when none is chosen. Without a map form, or with Status 0, the box keeps its text.
void ucOptMap::ShowInstalledFontSize(float size) {
    MapForm* map = TheMapForm();
    // Written as a negated range so that a NaN, which fails both comparisons, is turned away as
    // well.
    if (!(size > 0 && size <= kLargestFontSize) || AppObject().Status == 0 || !map) return;
    const QString name = cboFontType->currentIndex() >= 0 ? cboFontType->currentText() : ToQ(MapFontName);
    txtFontSize->setText(ToQ(RegionalNumberText(InstalledFontSize(map->Imap, name, size), 7)));
}

bool ucOptMap::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the size box: a size that reads as a number other than 0 becomes the nearest
    // the font offers; anything else stays as typed, for the store to refuse.
    if (watched == txtFontSize && event->type() == QEvent::FocusOut) {
        double size = 0;
        // Zero, negative sizes and those above kLargestFontSize pass by: 1200 stays 1200, while
        // 9.3 is looked up.
        if (ReadTypedNumber(BoxTextOf(txtFontSize), size) && size > 0 && size <= kLargestFontSize)
            ShowInstalledFontSize(float(size));
    }
    return OptionPage::eventFilter(watched, event);
}

void ucOptMap::FillParameterLists() {
    for (int i = 0; i < 4; ++i) {
        // clear() drops the selection, so the row is noted first and set again at the end. On the
        // first fill it is -1, which also undoes the choice of row 0 that Qt makes when an item
        // enters an empty list.
        const int keep = lists[i]->currentIndex();
        lists[i]->clear();
        // The code travels as item data, from where SaveSettings reads it back, so captions can
        // change without touching it.
        for (const StartupItem& item : StartupItems(i)) lists[i]->addItem(S(item.captionId), item.code);
        lists[i]->setCurrentIndex(keep);
    }
}

void ucOptMap::SetCaptions() {
    static_cast<QGroupBox*>(fraMapStartup_)->setTitle(S(1398));
    static_cast<QGroupBox*>(fraMapSettings_)->setTitle(S(270));
    const int32_t ids[] = {1621, 1622, 1623, 1624};
    for (int i = 0; i < 4; ++i) listLabels_[i]->setText(S(ids[i]));
    lblFontLabels_->setText(S(1397) + ":");
    lblFontType_->setText(S(102));
    lblFontSize_->setText(S(103));
    lblRatio_->setText(S(272));
    lblRatio_->setBuddy(AspRat);
    lblMapBackColor_->setText(S(270) + ":");
    MapColor[0]->setText(S(292));
    MapColor[1]->setText(S(278));
    MapColor[2]->setText(S(291));
    if (lists[0]->count()) FillParameterLists();
}

// Gathers the fields as they stand and leaves judging them to StoreMapSettings, which also gets
// checkOnly_. A result other than 0 moves the focus to the field it names.
int32_t ucOptMap::SaveSettings() {
    MapFields f;
    for (int i = 0; i < 4; ++i)
        f.codes[i] = lists[i]->currentIndex() < 0 ? -1 : lists[i]->currentData().toInt();
    if (cboFontType->currentIndex() >= 0) f.fontName = FromQ(cboFontType->currentText());
    // A size nobody changed stays the size stored.
    f.fontSize =
        txtFontSize->text() == fontSizeFilled_ ? RegionalSingleText(MapFontSize) : BoxTextOf(txtFontSize);
    f.scheme = MapColorScheme;
    for (int i = 0; i < 3; ++i)
        if (MapColor[i]->isChecked()) f.scheme = i;
    f.aspect = BoxTextOf(AspRat);
    const PageStore r = StoreMapSettings(f, ConfigWriter(), checkOnly_);
    if (r.result != 0) FocusField(r.focus);
    return r.result;
}

// Codes other than these three move nothing. For the lists the focus goes to the first one without
// a choice, as the code does not say which.
void ucOptMap::FocusField(int32_t field) {
    if (field == kMapFocusAspect) FocusBox(AspRat);
    if (field == kMapFocusFontSize) FocusBox(txtFontSize);
    if (field == kMapFocusLists)
        for (QComboBox* list : lists)
            if (list->currentIndex() < 0) return list->setFocus();
}

}  // namespace pelmo
