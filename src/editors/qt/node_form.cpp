/*
 * Runs the dialog in which one node of the map, a junction or a reservoir, is added or edited. The
 * constructor builds four tab pages and enters their number boxes in fieldOf_; ConnectFields hangs
 * the key filters and the checks of pasting and of leaving a box on that map, so the pages must
 * exist first. The node's texts come in through ShowFields before loading_ is cleared, and go out
 * through Fields() to the store functions on OK. A refusal from there is led back to its box by
 * BoxOf and FocusField. DialogCancelled tells the caller whether the map needs redrawing.
 */
#include "editors/qt/node_form.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "editors/control_rules_check.h"
#include "editors/curve_tables.h"
#include "editors/grid_refusals.h"
#include "editors/node_edit.h"
#include "editors/qt/curve_form.h"
#include "editors/qt/editor_widgets.h"
#include "files/file_keywords.h"
#include "files/phf_file.h"
#include "map/map_state.h"
#include "mapedit/map_interaction.h"
#include "mapedit/qt/map_edit_qt.h"
#include "model/app_objects.h"
#include "model/control_rules.h"
#include "model/conversions.h"
#include "model/fixed_string.h"
#include "model/model_state.h"
#include "model/qt/number_rows.h"
#include "model/qt/window_utils.h"
#include "platform/qt/key_press.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"
#include "shell/unit_labels.h"

namespace pelmo {

namespace {

// These are tab positions, so they hold only as long as the constructor builds the pages in this
// same order.
enum : int32_t { kTabGeneral = 0, kTabDemand = 1, kTabReservoir = 2, kTabQuality = 3 };

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text = {}) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QLineEdit* NewBox(QWidget* parent, const std::string& name, const char* text = "0") {
    auto* b = new QLineEdit(QString::fromLatin1(text), parent);
    b->setObjectName(ToQ(name));
    return b;
}

std::string Caption(int32_t id) {
    return Str(id);
}

// Empty when the unit table has no entry 12; a caption put together from it then starts with the
// blank that separates the two parts.
std::string HeadUnit() {
    return UnitLabels.InRange(12) ? UnitLabels(12) : std::string();
}

int32_t Qualflag() {
    return AppObject().Settings().Qualflag;
}

void SetText(QLineEdit* box, const std::string& text) {
    box->setText(ToQ(text));
}

// Labels, buttons (push and radio alike) and group boxes each take their text through a different
// setter, so the kind is tried in turn. This lets SetCaptions keep them all in one table; a widget
// of another kind is left as it is.
void SetCaption(QWidget* w, const std::string& text) {
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(ToQ(text));
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(ToQ(text));
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(ToQ(text));
}

void Enable(std::initializer_list<QWidget*> widgets, bool enabled) {
    for (QWidget* w : widgets) w->setEnabled(enabled);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Building

NodeForm::NodeForm(QWidget* parent, bool addMode) : QDialog(parent), addMode_(addMode) {
    setObjectName("NodeForm");
    // The index is copied once at opening, so the form stays with its node if CurrentNodeIndex
    // changes later. In add mode there is no node yet, and the methods test addMode_ before they
    // use node_.
    if (!addMode_) node_ = CurrentNodeIndex;
    auto* layout = new QVBoxLayout(this);
    tabKnoop = new QTabWidget(this);
    tabKnoop->setObjectName("tabKnoop");
    layout->addWidget(tabKnoop);
    // The order of these four calls gives the pages their tab positions, and they fill fieldOf_,
    // which ConnectFields walks through further down.
    BuildGeneralTab();
    BuildDemandTab();
    BuildReservoirTab();
    BuildQualityTab();

    auto* bottom = new QGridLayout;
    Label4 = NewLabel(this, "Label4");
    Comment = NewBox(this, "Comment", "");
    Comment->setMaxLength(Fixed80::kWidth);
    Label4->setBuddy(Comment);
    bottom->addWidget(Label4, 0, 0);
    bottom->addWidget(Comment, 0, 1);
    layout->addLayout(bottom);
    layout->addLayout(NewOkCancelRow(this, OK, Cancel));
    ConnectFields();

    // Load: the General tab, the pattern boxes limited to 3 characters, the node or the new
    // node shown.
    tabKnoop->setCurrentIndex(kTabGeneral);
    // QLineEdit cuts a longer text down to its limit, also one set by code, so the values shown
    // below have to fit: 1000 would appear as 100.
    for (int32_t i = 0; i < 5; ++i)
        for (QLineEdit* b : {Hrs[i], Days[i], Leak[i], Corr[i], Growth[i]}) b->setMaxLength(3);
    if (addMode_)
        ShowNewNode();
    else
        ShowNodeForEdit();
    // Comes last: the handlers of TypeBox, DemandNum and the Option1 buttons do nothing until this
    // is false, so filling the form does not count as the user changing it.
    loading_ = false;
}

void NodeForm::BuildGeneralTab() {
    auto* page = new QWidget;
    page->setObjectName("tabGeneral");
    auto* v = new QVBoxLayout(page);
    fraGeneral = new QGroupBox(page);
    fraGeneral->setObjectName("fraGeneral");
    auto* g = new QGridLayout(fraGeneral);
    Label1 = NewLabel(fraGeneral, "Label1");
    NodeName = NewBox(fraGeneral, "NodeName", "");
    NodeName->setMaxLength(kNodeNameChars);
    Label18 = NewLabel(fraGeneral, "Label18");
    TypeBox = new QComboBox(fraGeneral);
    TypeBox->setObjectName("TypeBox");
    Label5 = NewLabel(fraGeneral, "Label5");
    NdMV = NewBox(fraGeneral, "NdMV");
    NdMVUnit = NewLabel(fraGeneral, "NdMVUnit");
    Label6 = NewLabel(fraGeneral, "Label6");
    NdX = NewBox(fraGeneral, "NdX");
    Label7 = NewLabel(fraGeneral, "Label7");
    NdY = NewBox(fraGeneral, "NdY");
    int row = 0;
    for (auto [label, box] : std::initializer_list<std::pair<QLabel*, QWidget*>>{
             {Label1, NodeName}, {Label18, TypeBox}, {Label5, NdMV}, {Label6, NdX}, {Label7, NdY}}) {
        label->setBuddy(box);
        g->addWidget(label, row, 0);
        g->addWidget(box, row, 1);
        ++row;
    }
    // Row 2 is that of NdMV, the third pair in the list above. A pair put in before it moves the
    // box, and this row has to move along.
    g->addWidget(NdMVUnit, 2, 2);
    v->addWidget(fraGeneral);
    fraPressThreshold = new QGroupBox(page);
    fraPressThreshold->setObjectName("fraPressThreshold");
    auto* p = new QGridLayout(fraPressThreshold);
    PressSetLabel = NewLabel(fraPressThreshold, "PressSetLabel");
    PressSet = NewBox(fraPressThreshold, "PressSet");
    PressSetUnit = NewLabel(fraPressThreshold, "PressSetUnit");
    PressSetLabel->setBuddy(PressSet);
    p->addWidget(PressSetLabel, 0, 0);
    p->addWidget(PressSet, 0, 1);
    p->addWidget(PressSetUnit, 0, 2);
    v->addWidget(fraPressThreshold);
    v->addStretch(1);
    tabKnoop->addTab(page, QString());
    // Each entry gives a box its field and its row, -1 for a field that has one box only. Being in
    // this map is what brings a box its key filter, paste check and check on leaving, and lets
    // BoxOf find it. NodeName is kept out, since its rules are applied apart.
    fieldOf_[NdMV] = {NodeField::kGroundLevel, -1};
    fieldOf_[NdX] = {NodeField::kX, -1};
    fieldOf_[NdY] = {NodeField::kY, -1};
    fieldOf_[PressSet] = {NodeField::kPressure, -1};
}

void NodeForm::BuildDemandTab() {
    auto* page = new QWidget;
    page->setObjectName("tabDemand");
    auto* v = new QVBoxLayout(page);
    fraDemand = new QGroupBox(page);
    fraDemand->setObjectName("fraDemand");
    auto* g = new QGridLayout(fraDemand);
    Label2 = NewLabel(fraDemand, "Label2");
    DemandNum = NewBox(fraDemand, "DemandNum");
    DemandNum->setMaxLength(1);
    DemandNum->setMaximumWidth(48);
    Label2->setBuddy(DemandNum);
    g->addWidget(Label2, 0, 0, 1, 4);
    g->addWidget(DemandNum, 0, 4);
    Label3 = NewLabel(fraDemand, "Label3");
    Label8 = NewLabel(fraDemand, "Label8");
    Label9 = NewLabel(fraDemand, "Label9");
    Label10 = NewLabel(fraDemand, "Label10");
    Label11 = NewLabel(fraDemand, "Label11");
    Label12 = NewLabel(fraDemand, "Label12");
    g->addWidget(Label3, 1, 1);
    // Columns 0 to 2 hold the row's number, the demand and its unit, so the five narrow columns
    // start at 3, here and again in each row below.
    int col = 3;
    // The heads must stand in the order of the boxes in the inner loop below: hour, day, leak,
    // correction, growth.
    for (QLabel* head : {Label8, Label9, Label10, Label11, Label12}) g->addWidget(head, 1, col++);
    fieldOf_[DemandNum] = {NodeField::kDemandCount, -1};
    for (int32_t i = 0; i < 5; ++i) {
        const std::string n = "_" + std::to_string(i);
        // The ampersand makes the digit a shortcut: with the buddy set below, Alt+1 goes to
        // Demand[0] and Alt+5 to Demand[4].
        lblNumDem[i] = NewLabel(fraDemand, ("lblNumDem" + n).c_str(), ToQ("&" + std::to_string(i + 1)));
        Demand[i] = NewBox(fraDemand, "Demand" + n);
        DemandUnit[i] = NewLabel(fraDemand, ("DemandUnit" + n).c_str());
        Hrs[i] = NewBox(fraDemand, "Hrs" + n);
        Days[i] = NewBox(fraDemand, "Days" + n);
        Leak[i] = NewBox(fraDemand, "Leak" + n);
        Corr[i] = NewBox(fraDemand, "Corr" + n);
        Growth[i] = NewBox(fraDemand, "Growth" + n);
        lblNumDem[i]->setBuddy(Demand[i]);
        // Rows 0 and 1 of the grid are taken by the number of demands and the column heads, so
        // category i goes in row i + 2.
        g->addWidget(lblNumDem[i], i + 2, 0);
        g->addWidget(Demand[i], i + 2, 1);
        g->addWidget(DemandUnit[i], i + 2, 2);
        col = 3;
        for (QLineEdit* b : {Hrs[i], Days[i], Leak[i], Corr[i], Growth[i]}) {
            b->setMaximumWidth(48);
            g->addWidget(b, i + 2, col++);
        }
        // The row kept here is the category's index from 0, the same one Fields() uses for its
        // categories and a refusal passes back to BoxOf.
        fieldOf_[Demand[i]] = {NodeField::kDemand, i};
        fieldOf_[Hrs[i]] = {NodeField::kHour, i};
        fieldOf_[Days[i]] = {NodeField::kDay, i};
        fieldOf_[Leak[i]] = {NodeField::kLeak, i};
        fieldOf_[Corr[i]] = {NodeField::kCorr, i};
        fieldOf_[Growth[i]] = {NodeField::kGrowth, i};
    }
    g->setColumnStretch(1, 1);
    v->addWidget(fraDemand);
    v->addStretch(1);
    tabKnoop->addTab(page, QString());
}

void NodeForm::BuildReservoirTab() {
    auto* page = new QWidget;
    page->setObjectName("tabReservoir");
    auto* v = new QVBoxLayout(page);
    fraType = new QGroupBox(page);
    fraType->setObjectName("fraType");
    auto* t = new QGridLayout(fraType);
    // Radio buttons with the same parent exclude one another, so checking one of the three by code
    // or by hand unchecks the one before.
    for (int32_t i = 0; i < 3; ++i) {
        Option1[i] = new QRadioButton(fraType);
        Option1[i]->setObjectName(ToQ("Option1_" + std::to_string(i)));
        t->addWidget(Option1[i], i, 0);
    }
    // One button is on from the start, so SelectedTankType and EnableTankTypeFields find a choice
    // even before a node is shown.
    Option1[0]->setChecked(true);
    PatNr = new QComboBox(fraType);
    PatNr->setObjectName("PatNr");
    PatNr->setEditable(true);
    // A number may be typed that is not in the list, but Enter must not add it: Fields() hands the
    // list's items over as curveItems, next to the text typed.
    PatNr->setInsertPolicy(QComboBox::NoInsert);
    // Row 2 puts the curve list beside Option1[2], the only choice for which EnableTankTypeFields
    // enables it.
    t->addWidget(PatNr, 2, 1);
    cmdCurves = new QPushButton(fraType);
    cmdCurves->setObjectName("cmdCurves");
    cmdCurves->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    // In a QDialog a push button is otherwise autoDefault, and Enter in a text box could then open
    // the curve editor instead of pressing OK.
    cmdCurves->setAutoDefault(false);
    cmdCurves->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    t->addWidget(cmdCurves, 2, 2);
    v->addWidget(fraType);
    fraLevel = new QGroupBox(page);
    fraLevel->setObjectName("fraLevel");
    auto* l = new QGridLayout(fraLevel);
    Label17 = NewLabel(fraLevel, "Label17");
    InitialP = NewBox(fraLevel, "InitialP");
    InitialPUnit = NewLabel(fraLevel, "InitialPUnit");
    MinLabel = NewLabel(fraLevel, "MinLabel");
    Min = NewBox(fraLevel, "Min");
    MinUnitLabel = NewLabel(fraLevel, "MinUnitLabel");
    MaxLabel = NewLabel(fraLevel, "MaxLabel");
    Max = NewBox(fraLevel, "Max");
    MaxUnitLabel = NewLabel(fraLevel, "MaxUnitLabel");
    DiamLabel = NewLabel(fraLevel, "DiamLabel");
    Diam = NewBox(fraLevel, "Diam");
    DiamUnitLabel = NewLabel(fraLevel, "DiamUnitLabel");
    MinVolLabel = NewLabel(fraLevel, "MinVolLabel");
    MinVol = NewBox(fraLevel, "MinVol");
    MinVolUnitLabel = NewLabel(fraLevel, "MinVolUnitLabel");
    int row = 0;
    for (auto [label, box, unit] : std::initializer_list<std::tuple<QLabel*, QLineEdit*, QLabel*>>{
             {Label17, InitialP, InitialPUnit},
             {MinLabel, Min, MinUnitLabel},
             {MaxLabel, Max, MaxUnitLabel},
             {DiamLabel, Diam, DiamUnitLabel},
             {MinVolLabel, MinVol, MinVolUnitLabel}}) {
        label->setBuddy(box);
        l->addWidget(label, row, 0);
        l->addWidget(box, row, 1);
        l->addWidget(unit, row, 2);
        ++row;
    }
    v->addWidget(fraLevel);
    v->addStretch(1);
    tabKnoop->addTab(page, QString());
    fieldOf_[InitialP] = {NodeField::kInitLevel, -1};
    fieldOf_[Min] = {NodeField::kMinLevel, -1};
    fieldOf_[Max] = {NodeField::kMaxLevel, -1};
    fieldOf_[Diam] = {NodeField::kDiameter, -1};
    fieldOf_[MinVol] = {NodeField::kMinVolume, -1};
}

void NodeForm::BuildQualityTab() {
    auto* page = new QWidget;
    page->setObjectName("tabQuality");
    auto* h = new QHBoxLayout(page);
    fraWQual = new QGroupBox(page);
    fraWQual->setObjectName("fraWQual");
    auto* g = new QGridLayout(fraWQual);
    // This text stays only when Qualflag is none of 1, 2 and 3; for those SetCaptions puts the
    // caption of the chosen quality in its place.
    IniQuaLabel = NewLabel(fraWQual, "IniQuaLabel", QString::fromLatin1("&Initiele concentratie"));
    IniQua = NewBox(fraWQual, "IniQua");
    IniQuaUnit = NewLabel(fraWQual, "IniQuaUnit");
    IniQuaCom = NewBox(fraWQual, "IniQuaCom", "");
    ComLabel = NewLabel(fraWQual, "ComLabel");
    SourceConcLabel = NewLabel(fraWQual, "SourceConcLabel");
    SourceConc = NewBox(fraWQual, "SourceConc");
    SourceConcUnit = NewLabel(fraWQual, "SourceConcUnit");
    SourceConcCom = NewBox(fraWQual, "SourceConcCom", "");
    PatrLabel = NewLabel(fraWQual, "PatrLabel");
    SourceConcPatr = NewBox(fraWQual, "SourceConcPatr");
    SourceConcPatr->setMaxLength(2);
    SourceConcPatr->setMaximumWidth(48);
    TankRcoefLabel = NewLabel(fraWQual, "TankRcoefLabel");
    TankRcoef = NewBox(fraWQual, "TankRcoef");
    TankRcoefUnit = NewLabel(fraWQual, "TankRcoefUnit");
    TankRcoefCom = NewBox(fraWQual, "TankRcoefCom", "");
    TankRcoefCom->setMaxLength(Fixed80::kWidth);
    IniQuaLabel->setBuddy(IniQua);
    SourceConcLabel->setBuddy(SourceConc);
    PatrLabel->setBuddy(SourceConcPatr);
    TankRcoefLabel->setBuddy(TankRcoef);
    ComLabel->setBuddy(IniQuaCom);
    // What the values are (concentration, age or trace) heads their column, as the comment's
    // caption heads its own.
    IniQuaSrt = NewLabel(fraWQual, "IniQuaSrt");
    g->addWidget(IniQuaSrt, 0, 1);
    g->addWidget(ComLabel, 0, 3);
    g->addWidget(IniQuaLabel, 1, 0);
    g->addWidget(IniQua, 1, 1);
    g->addWidget(IniQuaUnit, 1, 2);
    g->addWidget(IniQuaCom, 1, 3);
    g->addWidget(SourceConcLabel, 2, 0);
    g->addWidget(SourceConc, 2, 1);
    g->addWidget(SourceConcUnit, 2, 2);
    g->addWidget(SourceConcCom, 2, 3);
    g->addWidget(PatrLabel, 3, 0);
    g->addWidget(SourceConcPatr, 3, 1);
    g->addWidget(TankRcoefLabel, 4, 0);
    g->addWidget(TankRcoef, 4, 1);
    g->addWidget(TankRcoefUnit, 4, 2);
    g->addWidget(TankRcoefCom, 4, 3);
    g->setRowStretch(5, 1);
    h->addWidget(fraWQual);
    tabKnoop->addTab(page, QString());
    // Only the number boxes are entered; the comment boxes of this page are listed in
    // CommentBoxes(), as they take free text and have no number rule.
    fieldOf_[IniQua] = {NodeField::kInitQuality, -1};
    fieldOf_[SourceConc] = {NodeField::kSourceConc, -1};
    fieldOf_[SourceConcPatr] = {NodeField::kSourcePattern, -1};
    fieldOf_[TankRcoef] = {NodeField::kTankReaction, -1};
}

void NodeForm::ConnectFields() {
    OnKeyPress(NodeName, [this](int16_t& key) {
        // Codes outside 1 to 255 pass unchanged. The cast through unsigned char keeps the upper
        // half positive: 201 held in a signed char would come back as -55.
        if (key > 0 && key < 256)
            key = int16_t(static_cast<unsigned char>(UCase(std::string(1, char(key)))[0]));
        // Taken after the change to capitals, so typed and key can differ only by what the filter
        // did; a small letter made a capital is not told as a refused key.
        const int16_t typed = key;
        FilterNumericKey(NodeName, key, false, false, false, true);
        TellRefusedKey(NodeName, typed, key, kNameKeys);
    });
    // The name box needs this for the selection or the caret on entering it. On leaving, Validate
    // does not find it in fieldOf_ and lets it go.
    NodeName->installEventFilter(this);
    for (auto& [box, field] : fieldOf_) {
        auto* b = const_cast<QLineEdit*>(box);
        // The field's rule picks one of three key filters: the single digit of the demand count,
        // digits only for kind 0, and for the rest a number whose decimal sign and exponent depend
        // on the rule.
        const NodeFieldRule& rule = RuleOfNodeField(field.first);
        if (field.first == NodeField::kDemandCount)
            // One character: a digit typed takes the place of the one there.
            OnKeyPress(b, [b](int16_t& key) {
                const int16_t typed = key;
                FilterDigitKey(key);
                TellRefusedKey(b, typed, key, kWholeNumberKeys);
                // The box holds one character at most, so with a 3 in it a typed 4 would be
                // dropped. Selecting the 3 just before the key goes in makes the 4 replace it.
                if (key >= '0' && key <= '9') b->selectAll();
            });
        else if (rule.kind == 0)
            AttachKeyFilter(b, FilterDigitKey);
        else
            // The minus goes in as typed also where the field takes no negative number: the
            // check refuses the whole text, naming the field, rather than keep the number
            // without its sign.
            AttachNumericKeyFilter(b, rule.decimal, true, rule.exponent, false);
        SetNumberRow(b, rule.limits);
        b->installEventFilter(this);
    }
    // These boxes are not in fieldOf_, so the filter gives them the selection on entry, while
    // Validate finds no rule for them and never holds the focus back.
    for (QLineEdit* b : {Comment, IniQuaCom, SourceConcCom, TankRcoefCom}) b->installEventFilter(this);
    // The combo box has a line edit only because BuildReservoirTab made it editable; without that
    // lineEdit() is null.
    OnKeyPress(PatNr->lineEdit(), [this](int16_t& key) {
        const int16_t typed = key;
        FilterDigitKey(key);
        TellRefusedKey(PatNr->lineEdit(), typed, key, kWholeNumberKeys);
    });
    SetNumberRow(PatNr->lineEdit(), ValueField::kCurveNumber);
    // A paste goes through the checks of leaving the box (the key filters see no paste key),
    // and no character the files cannot hold gets in, typed or pasted.
    GuardTextBox(NodeName, NodeFieldCaption(NodeField::kName), [](const std::string& text) {
        // The text is judged in capitals and cleaned. One that is empty after cleaning is not
        // refused at this point.
        const std::string name = CleanString(UCase(text), false);
        return name.empty() ? std::string() : ElementNameRefusal(name, true);
    });
    for (auto& [box, field] : fieldOf_)
        GuardTextBox(const_cast<QLineEdit*>(box), NodeFieldCaption(field.first),
                     [f = field](const std::string& text) {
                         // The check takes its text by reference and may rewrite it, as Validate
                         // uses it to do. Here only the verdict counts, so it works on a copy.
                         std::string copy = text;
                         return CheckNodeFieldText(f.first, f.second, copy);
                     });
    for (const auto& [b, field] : CommentBoxes()) {
        // Each comment is kept in a field of 80 characters, from its first character that is
        // no blank.
        b->setMaxLength(Fixed80::kWidth);
        GuardTextBox(b, NodeFieldCaption(field), [field = field](const std::string& text) {
            return CommentRefusal(NodeFieldCaption(field), text);
        });
    }
    // This signal, like textChanged and toggled below, is also sent when code changes the widget,
    // which is why these three handlers test loading_ first.
    connect(TypeBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading_) TypeBox_Click();
    });
    connect(DemandNum, &QLineEdit::textChanged, this, [this] {
        if (!loading_) DemandNum_Change();
    });
    for (int32_t i = 0; i < 3; ++i)
        connect(Option1[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // A change of choice sends toggled twice, once from the button going off and once from
            // the one going on; only the second is acted on. A setChecked by code comes through
            // here too, as when EnableTankTypeFields falls back to Option1[0].
            if (on && !loading_) Option1_Click(i);
        });
    // Unlike currentIndexChanged, activated is sent only when the user picks an item, so refilling
    // the list does not touch CurveToShow and no test of loading_ is needed.
    connect(PatNr, &QComboBox::activated, this, [this] { PatNr_Click(); });
    connect(cmdCurves, &QPushButton::clicked, this, [this] { EditTankCurves(); });
    connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });
    auto* nextTab = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    // With this context the keys work whichever box in the form has the focus. The pair 9 and 2 is
    // the only one Form_KeyDown acts on.
    nextTab->setContext(Qt::WidgetWithChildrenShortcut);
    connect(nextTab, &QShortcut::activated, this, [this] { Form_KeyDown(9, 2); });
}

// ---------------------------------------------------------------------------------------
// Captions and layout

void NodeForm::SetCaptions() {
    tabKnoop->setTabText(kTabGeneral, ToQ(Caption(800)));
    tabKnoop->setTabText(kTabDemand, ToQ(Caption(801)));
    tabKnoop->setTabText(kTabReservoir, ToQ(Caption(1901)));
    tabKnoop->setTabText(kTabQuality, ToQ(Caption(802)));
    // MinUnitLabel and MaxUnitLabel get a plain caption here that SetUnitCaptions later replaces
    // with one that names the head unit, so that method has to run after this one.
    const std::pair<QWidget*, int32_t> captions[] = {
        {fraGeneral, 803},
        {fraDemand, 804},
        {fraType, 805},
        {fraLevel, 806},
        {fraWQual, 807},
        {fraPressThreshold, 808},
        {OK, 10},
        {Cancel, 3},
        {Label2, 350},
        {SourceConcLabel, 352},
        {Label4, 353},
        {ComLabel, 354},
        {Option1[1], 355},
        {Label11, 356},
        {DiamLabel, 358},
        {PressSetLabel, 359},
        {Label12, 360},
        {Label17, 362},
        {Label10, 364},
        {Label5, 315},
        {MinUnitLabel, 366},
        {MaxUnitLabel, 366},
        {MaxLabel, 367},
        {MinLabel, 368},
        {MinVolLabel, 369},
        {Label1, 230},
        {PatrLabel, 372},
        {Option1[2], 373},
        {TankRcoefUnit, 233},
        {TankRcoefLabel, 375},
        {Option1[0], 377},
        {Label3, 378},
        {Label18, 379},
        {Label6, 380},
        {Label7, 381},
        {SourceConcUnit, 92},
    };
    for (auto [w, id] : captions) SetCaption(w, Caption(id));
    const int32_t q = Qualflag();
    if (q >= 1 && q <= 3) SetCaption(IniQuaLabel, Caption(q == 1 ? 361 : q == 2 ? 382 : 383));
    Label9->setText(ToQ(TimeUnitDay));
    Label8->setText(ToQ(TimeUnitHour));
    // All five rows start with the same unit caption; ShowNodeForEdit then overwrites it for the
    // categories a junction has in use.
    for (QLabel* u : DemandUnit) u->setText(ToQ(Caption(371)));
}

void NodeForm::SetUnitCaptions() {
    const std::string head = HeadUnit();
    InitialPUnit->setText(ToQ(head + " " + Caption(1747)));
    PressSetUnit->setText(ToQ(head + " " + Caption(1745)));
    // A ground level is a height above the reference, for a new node as for one stored.
    NdMVUnit->setText(ToQ(Caption(390) + " " + Caption(1747)));
    MinUnitLabel->setText(ToQ(head + " " + Caption(1747)));
    MaxUnitLabel->setText(ToQ(head + " " + Caption(1747)));
    DiamUnitLabel->setText(ToQ(Caption(390)));
    MinVolUnitLabel->setText(ToQ(Caption(392)));
}

// QTabWidget disables the page together with its tab, so isEnabled() of every box on it turns
// false as well. FocusField relies on that when it decides whether a box can take the focus.
void NodeForm::SetTabAvailable(int32_t tab, bool available) {
    tabKnoop->setTabEnabled(tab, available);
}

// Without a quality calculation the tab is closed and its widgets are left alone. Otherwise the
// source fields are open only for Qualflag 1, and the tank coefficient only for 1 together with a
// reservoir: a reservoir under Qualflag 2 keeps just the initial value and its comment.
void NodeForm::SetQualityLayout(bool reservoir) {
    const int32_t q = Qualflag();
    SetTabAvailable(kTabQuality, q != 0);
    if (q == 0) return;
    SetCaption(IniQuaSrt, Caption(q == 1 ? 1472 : q == 2 ? 1473 : 1474));
    IniQuaUnit->setText(ToQ(q == 1 ? Caption(92) : q == 2 ? TimeUnitHour : Caption(120)));
    ComLabel->setEnabled(true);
    SetCaption(ComLabel, Caption(354));
    Enable({SourceConcLabel, SourceConc, PatrLabel, SourceConcUnit, SourceConcPatr, SourceConcCom}, q == 1);
    Enable({TankRcoefLabel, TankRcoef, TankRcoefUnit, TankRcoefCom}, q == 1 && reservoir);
    // An empty coefficient box stands for the global bulk coefficient, which it shows.
    const std::string global = RegionalNumberText(GlobalBulkCoeff, 7);
    TankRcoef->setPlaceholderText(ToQ(StrFilled(2326, {global})));
    TankRcoef->setToolTip(ToQ(StrFilled(2327, {global})));
}

// Rows below count are opened and the rest closed: a count of 2 opens rows 0 and 1. The texts of
// closed rows are kept, so raising the count again shows what was typed before.
void NodeForm::EnableRows(int32_t count) {
    for (int32_t i = 0; i < 5; ++i)
        Enable({lblNumDem[i], Demand[i], Hrs[i], Days[i], Leak[i], Corr[i], Growth[i], DemandUnit[i]},
               i < count);
}

// The demand and reservoir tabs exclude each other. DemandNum must already hold its text when this
// runs for a junction, because the open rows are worked out from it.
void NodeForm::SetKindLayout(bool reservoir) {
    SetQualityLayout(reservoir);
    SetTabAvailable(kTabDemand, !reservoir);
    SetTabAvailable(kTabReservoir, reservoir);
    if (reservoir) {
        InitialPUnit->setText(ToQ(HeadUnit() + " " + Caption(1747)));
        fraPressThreshold->setEnabled(false);
    } else {
        // The pressure threshold can be used only for a junction and only while ControlsLoaded is
        // set; Fields() passes this state on as pressureInUse.
        fraPressThreshold->setEnabled(ControlsLoaded);
        int32_t count = 0;
        ReadTypedWhole(FromQ(DemandNum->text()), count);
        // The count is forced into the number of rows there are, so a 7 left in the box opens all
        // five instead of going out of range.
        EnableRows(std::clamp(count, 0, 5));
    }
}

// The type counts from 1 while the buttons count from 0: Option1[0] gives 1 and Option1[2] gives
// 3. ShowFields makes the opposite step, and the two must stay in line.
int32_t NodeForm::SelectedTankType() const {
    for (int32_t i = 0; i < 3; ++i)
        if (Option1[i]->isChecked()) return i + 1;
    return kTankVolumeCurve;
}

// ---------------------------------------------------------------------------------------
// Showing

void NodeForm::ShowFields(const NodeFields& f) {
    SetText(NodeName, f.name);
    SetText(NdMV, f.groundLevel);
    SetText(NdX, f.x);
    SetText(NdY, f.y);
    SetText(Comment, f.comment);
    TypeBox->clear();
    for (int32_t i = 0; i <= 1; ++i) TypeBox->addItem(ToQ(NodeKindNames(i)));
    // A kind that matches neither name leaves nothing chosen, and Fields() then gives an empty
    // kind rather than a guess.
    TypeBox->setCurrentIndex(f.kind == NodeKindNames(1) ? 1 : f.kind == NodeKindNames(0) ? 0 : -1);
    SetText(DemandNum, f.demandCount);
    for (int32_t i = 0; i < 5; ++i) {
        const NodeCategoryTexts& c = f.categories[std::size_t(i)];
        SetText(Demand[i], c.demand);
        SetText(Hrs[i], c.hour);
        SetText(Days[i], c.day);
        SetText(Leak[i], c.leak);
        SetText(Corr[i], c.corr);
        SetText(Growth[i], c.growth);
    }
    // The list must be filled before SetTankValues, which can only choose a curve that is already
    // among the items.
    FillTankPatternList();
    SetTankValues(f);
    // A type outside 1 to 3 is brought to the nearest end: 0 checks the first button and 4 the
    // third. During loading this does not run Option1_Click, so ShowNodeForEdit enables the fields
    // itself.
    Option1[std::size_t(std::clamp(f.tankType, 1, 3) - 1)]->setChecked(true);
    SetText(IniQua, f.initQuality);
    SetText(IniQuaCom, f.initQualityComment);
    SetText(SourceConc, f.sourceConc);
    SetText(SourceConcPatr, f.sourcePattern);
    SetText(SourceConcCom, f.sourceComment);
    SetText(TankRcoef, f.tankReaction);
    SetText(TankRcoefCom, f.tankReactionComment);
    SetText(PressSet, f.pressure);
}

void NodeForm::SetTankValues(const NodeFields& f) {
    SetText(InitialP, f.initLevel);
    SetText(Min, f.minLevel);
    SetText(Max, f.maxLevel);
    SetText(Diam, f.diameter);
    SetText(MinVol, f.minVolume);
    // Emptied first, because SelectTankPattern leaves the box alone when the curve is empty or not
    // in the list; the text of an earlier curve would otherwise stay.
    PatNr->setEditText(QString());
    SelectTankPattern(f.curve);
}

void NodeForm::ShowNodeForEdit() {
    SetStatusText(Caption(1460), 0);
    CenterFormOnMonitor(this);
    SetCaptions();
    EnableTankTypeFields();
    const NodeFields f = NodeFieldsOf(node_);
    // Every kind but a junction is shown with the reservoir's tabs and title.
    const bool reservoir = NodeKinds(node_) != kNodeJunction;
    ShowFields(f);
    SetUnitCaptions();
    SetKindLayout(reservoir);
    setWindowTitle(ToQ(Caption(reservoir ? 1476 : 1475)));
    if (reservoir) {
        // Needed a second time: the call above still saw the button set when the page was built,
        // and ShowFields has since checked the node's own type with the handler held back.
        EnableTankTypeFields();
    } else {
        const int32_t count = std::clamp(NodeDemandCounts(node_), 0, 5);
        // Category i takes unit label i + 1, so the first row shows UnitLabels(1). Rows beyond the
        // node's count keep the caption SetCaptions gave them, as does a row whose label is out of
        // range.
        for (int32_t i = 0; i < count; ++i)
            if (UnitLabels.InRange(i + 1)) DemandUnit[i]->setText(ToQ(UnitLabels(i + 1)));
    }
}

void NodeForm::ShowNewNode() {
    CenterFormOnMonitor(this);
    SetCaptions();
    EnableTankTypeFields();
    ShowFields(NewNodeFields(NewNodeX, NewNodeY));
    SetUnitCaptions();
    // A new node is laid out as a junction first. TypeBox_Click changes the layout when another
    // kind is chosen.
    SetKindLayout(false);
    setWindowTitle(ToQ(Caption(1481)));
}

// ---------------------------------------------------------------------------------------
// Handlers

void NodeForm::EnableTankTypeFields() {
    // The type counts from 0 here, unlike the one SelectedTankType returns, and stays 0 when no
    // button is on.
    int32_t type = 0;
    for (int32_t i = 0; i < 3; ++i)
        if (Option1[i]->isChecked()) {
            type = i;
            break;
        }
    // Lowest and highest level, diameter and smallest volume belong to the second choice only.
    // InitialP is not in this list and stays open for all three.
    Enable({Min, MinLabel, MinUnitLabel, Max, MaxLabel, MaxUnitLabel, Diam, DiamLabel, DiamUnitLabel, MinVol,
            MinVolLabel, MinVolUnitLabel},
           type == 1);
    PatNr->setEnabled(false);
    if (type != 2) return;
    // The library is asked for only when no file is loaded yet, and a result of 0 counts as
    // success. Until one of the two holds, the curve list stays disabled.
    if (PhfFileLoaded || EnsurePumpLibrary() == 0) {
        PatNr->setEnabled(true);
        return;
    }
    // No library to hold a curve: the reservoir stays at a fixed head.
    Option1[0]->setChecked(true);
    // Once loading is over, the setChecked above has already run this method again through
    // Option1_Click, then with type 0, which leaves the same fields closed.
    Option1[0]->setFocus();
}

// The index is not needed, as the method called reads the state of the buttons itself.
void NodeForm::Option1_Click(int32_t) {
    EnableTankTypeFields();
}

void NodeForm::DemandNum_Change() {
    int32_t n = -1;
    // Only 0 to 5 is taken, as there are five rows. A 7 beeps, hides OK and leaves the rows as
    // they were; a 3 typed next brings OK back and opens rows 0 to 2.
    if (ReadTypedWhole(FromQ(DemandNum->text()), n) && n >= 0 && n <= 5) {
        OK->setVisible(true);
        EnableRows(n);
        return;
    }
    Beep();
    // Hidden before the message, so the form cannot be confirmed with this count; only a later
    // valid number shows the button again.
    OK->setVisible(false);
    MsgBox(Caption(1470), vbExclamation, AppObject().Name);
}

void NodeForm::TypeBox_Click() {
    const bool reservoir = IsReservoirKindText(FromQ(TypeBox->currentText()));
    if (addMode_) {
        // A new node: the window is laid out for the kind; what was typed stays.
        SetKindLayout(reservoir);
        return;
    }
    // The lines below read the model at node_, so an index outside the node list must stop here.
    if (node_ < 1 || node_ > NodeCount) return;
    setWindowTitle(ToQ(Caption(reservoir ? 1480 : 1479)));
    // The number of demand categories typed for a junction comes back with the junction.
    if (reservoir) typedCategories_ = DemandNum->text();
    // Filled only once the user has switched to reservoir in this form. With 2 stored and 4 typed,
    // going to reservoir and back shows 4; a node that was stored as a reservoir takes the stored
    // count further down.
    if (!reservoir && typedCategories_) {
        DemandNum->setText(*typedCategories_);
        SetKindLayout(reservoir);
        return;
    }
    if (reservoir) {
        FillTankPatternList();
        // The node's own reservoir data, or nothing for a junction that has none.
        NodeFields stored;
        // NodeKinds still gives the kind from before the form was opened, whatever TypeBox shows
        // now. For a junction, stored stays as constructed and its texts go into the boxes.
        if (NodeKinds(node_) != kNodeJunction) stored = NodeFieldsOf(node_);
        SetTankValues(stored);
        SetText(TankRcoef, stored.tankReaction);
        SetText(TankRcoefCom, stored.tankReactionComment);
    } else {
        SetText(DemandNum, std::to_string(NodeDemandCounts(node_)));
    }
    // Runs after the boxes are filled, because for a junction it opens the rows by the text of
    // DemandNum.
    SetKindLayout(reservoir);
}

void NodeForm::FillTankPatternList() {
    // Position and text are both read before clear(), which empties them.
    const int32_t position = PatNr->currentIndex();
    const QString typed = PatNr->currentText();
    PatNr->clear();
    for (const std::string& item : TankCurveItems()) PatNr->addItem(ToQ(item));
    // The same position again (the curve editor may have put another number there); a
    // position that is gone leaves nothing chosen.
    if (position >= 0 && position < PatNr->count()) {
        PatNr->setCurrentIndex(position);
    } else {
        // Adding the first item to an empty combo box makes that item the current one, so the
        // choice has to be taken off explicitly. This also empties the text, which is why a number
        // typed outside the list is put back afterwards.
        PatNr->setCurrentIndex(-1);
        if (position < 0) PatNr->setEditText(typed);
    }
}

// The item must match in full; an empty or unlisted one changes nothing in the box.
void NodeForm::SelectTankPattern(const std::string& item) {
    if (item.empty()) return;
    const int32_t i = PatNr->findText(ToQ(item));
    if (i >= 0) PatNr->setCurrentIndex(i);
}

void NodeForm::EditTankCurves() {
    ShowCurveForm(3);
    // The numbers may differ after the editor, so the list is read again: with the third of three
    // items chosen and two left, nothing stays chosen.
    FillTankPatternList();
}

void NodeForm::PatNr_Click() {
    // Zeroed first, so the number of an earlier choice does not stay behind when the text cannot
    // be read as one.
    CurveToShow = 0;
    ReadTypedWhole(FromQ(PatNr->currentText()), CurveToShow);
}

void NodeForm::Form_KeyDown(int16_t keyCode, int16_t shift) {
    if (keyCode != 9 || shift != 2) return;
    const int32_t count = tabKnoop->count();
    // The next tab that can be shown, from the one after the current, round.
    for (int32_t step = 1; step <= count; ++step) {
        // From tab 3 of four, step 1 gives (3 + 1) % 4 = 0. From tab 0 with tab 1 closed, step 1
        // is passed over and step 2 shows tab 2. The last step comes back to the current tab, so
        // the loop ends when no other tab is open.
        const int32_t tab = (tabKnoop->currentIndex() + step) % count;
        if (tabKnoop->isTabEnabled(tab)) {
            tabKnoop->setCurrentIndex(tab);
            return;
        }
    }
}

// Returns true when the text is refused, which eventFilter takes as the sign to put the focus
// back. A box without an entry in fieldOf_ counts as accepted.
bool NodeForm::Validate(QLineEdit* box) {
    // The name is checked by OK, which says why a name cannot be kept.
    const auto it = fieldOf_.find(box);
    if (it == fieldOf_.end()) return false;
    std::string text = FromQ(box->text());
    const std::string why = CheckNodeFieldText(it->second.first, it->second.second, text);
    // A refused text stays as typed, on red, and the status bar says why.
    TextBoxState state = TextBoxStateOf(box);
    // The check may have rewritten the text, and an accepted one is shown in that form.
    if (why.empty()) state.text = text;
    // The rewritten text can be shorter than the typed one: a caret at 5 goes to 3 when three
    // characters are left.
    state.selStart = std::min<int32_t>(state.selStart, int32_t(state.text.size()));
    state.selLength = 0;
    state.backColor = why.empty() ? kTextBoxWhite : kTextBoxRed;
    ApplyTextBoxState(box, state);
    if (!why.empty()) SetStatusText(why, 0);
    return !why.empty();
}

bool NodeForm::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box) return QDialog::eventFilter(watched, event);
    // The selection waits until this event is over, because the line edit still handles the focus,
    // and the mouse press that may have caused it, and would set its own caret. With the box as
    // the timer's context the call lapses if the box is destroyed first.
    if (event->type() == QEvent::FocusIn) {
        // The whole text is selected; a name that is only the prefix keeps the caret at its end.
        QTimer::singleShot(0, box, [box, this] {
            if (box == NodeName && FromQ(box->text()) == AppObject().Settings().PrefixNode)
                box->setCursorPosition(int(box->text().size()));
            else
                box->selectAll();
        });
    } else if (event->type() == QEvent::FocusOut) {
        // A change of active window or a popup menu is not among the reasons below, so switching
        // to another program or opening the box's own menu checks nothing.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool leaving = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                             reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason ||
                             reason == Qt::OtherFocusReason;
        // Cancel leaves without a check; OK checks every box itself and says in a message
        // which one it refused (a check here would take the focus back before the button is
        // released, and the click with it).
        const QWidget* next = QApplication::focusWidget();
        // Validate stands last, so it colours the box and writes the status bar only when the user
        // really leaves for another field of a visible form. The focus goes back through a timer
        // because the present change of focus is still under way.
        if (leaving && isVisible() && next != Cancel && next != OK && Validate(box))
            QTimer::singleShot(0, box, [box] { box->setFocus(); });
    }
    // The event goes on to the box in each case; the filter only adds to what the box does itself.
    return QDialog::eventFilter(watched, event);
}

// The texts are handed over as typed, without any conversion; checking them is left to the store
// functions that OK_Click calls.
NodeFields NodeForm::Fields() const {
    NodeFields f;
    f.name = FromQ(NodeName->text());
    f.kind = TypeBox->currentIndex() >= 0 ? FromQ(TypeBox->currentText()) : std::string();
    f.x = FromQ(NdX->text());
    f.y = FromQ(NdY->text());
    f.groundLevel = FromQ(NdMV->text());
    f.comment = FromQ(Comment->text());
    f.tankType = SelectedTankType();
    f.curve = FromQ(PatNr->currentText());
    // The listed numbers go along with the chosen text, since a number typed by hand need not be
    // one of them.
    for (int32_t i = 0; i < PatNr->count(); ++i) f.curveItems.push_back(FromQ(PatNr->itemText(i)));
    f.initLevel = FromQ(InitialP->text());
    f.minLevel = FromQ(Min->text());
    f.maxLevel = FromQ(Max->text());
    f.diameter = FromQ(Diam->text());
    f.minVolume = FromQ(MinVol->text());
    f.demandCount = FromQ(DemandNum->text());
    // All five rows are read, closed ones included; demandCount, passed as text, says how many the
    // user asked for.
    for (int32_t i = 0; i < 5; ++i) {
        NodeCategoryTexts& c = f.categories[std::size_t(i)];
        c.demand = FromQ(Demand[i]->text());
        c.hour = FromQ(Hrs[i]->text());
        c.day = FromQ(Days[i]->text());
        c.leak = FromQ(Leak[i]->text());
        c.corr = FromQ(Corr[i]->text());
        c.growth = FromQ(Growth[i]->text());
    }
    f.tankReaction = FromQ(TankRcoef->text());
    f.tankReactionComment = FromQ(TankRcoefCom->text());
    f.initQuality = FromQ(IniQua->text());
    f.initQualityComment = FromQ(IniQuaCom->text());
    f.sourceConc = FromQ(SourceConc->text());
    f.sourcePattern = FromQ(SourceConcPatr->text());
    f.sourceComment = FromQ(SourceConcCom->text());
    f.pressure = FromQ(PressSet->text());
    f.pressureInUse = fraPressThreshold->isEnabled() && PressSet->isEnabled();
    return f;
}

std::vector<std::pair<QLineEdit*, NodeField>> NodeForm::CommentBoxes() const {
    return {{Comment, NodeField::kComment},
            {IniQuaCom, NodeField::kInitQualityComment},
            {SourceConcCom, NodeField::kSourceComment},
            {TankRcoefCom, NodeField::kTankReactionComment}};
}

// A comment box is found whatever the row, but a number box only with the exact row it was entered
// with: kLeak with row 2 gives Leak[2], with row -1 nullptr. The kind and the curve have combo
// boxes and also give nullptr, so FocusField picks those itself.
QLineEdit* NodeForm::BoxOf(NodeField field, int32_t row) const {
    if (field == NodeField::kName) return NodeName;
    for (const auto& [box, f] : CommentBoxes())
        if (f == field) return box;
    for (const auto& [box, f] : fieldOf_)
        if (f.first == field && f.second == row) return const_cast<QLineEdit*>(box);
    return nullptr;
}

void NodeForm::FocusField(NodeField field, int32_t row) {
    QWidget* w = field == NodeField::kKind    ? static_cast<QWidget*>(TypeBox)
                 : field == NodeField::kCurve ? static_cast<QWidget*>(PatNr)
                                              : BoxOf(field, row);
    if (!w) return;
    // The tab that holds the field is shown, so the user sees what to mend.
    for (int32_t tab = 0; tab < tabKnoop->count(); ++tab)
        if (tabKnoop->widget(tab)->isAncestorOf(w) && tabKnoop->isTabEnabled(tab))
            tabKnoop->setCurrentIndex(tab);
    // On a closed tab the box counts as disabled, so neither the tab nor the focus moves. The
    // Comment box lies below the tabs and takes the focus without a change of tab.
    if (w->isEnabled()) w->setFocus();
}

void NodeForm::OK_Click() {
    const NodeFields f = Fields();
    // The questions come before any change: the node still has its old name then.
    const std::string oldName = addMode_ ? std::string() : CleanString(NodeNames(node_), false);
    // Taken before anything is stored, so the call at the end can tell rules that already named a
    // missing element from those this change has left without one.
    const std::vector<std::string> danglingBefore = RulesNamingMissingElements();
    const NodeCommit r =
        addMode_ ? StoreNewNode(f) : StoreModifiedNode(node_, f, [&oldName](int32_t question) {
            const std::string text =
                question == 1199 ? ControlFileQuestion(RulesUsingInControls(oldName, 0)) : Caption(question);
            return MsgBox(text, vbYesNo + vbQuestion, AppObject().Name) == vbYes;
        });
    // A refused OK leaves the form open with the typed texts in place. The message comes first,
    // then the name and the curve list are brought up to date, and the focus goes last so that
    // nothing after it moves it away.
    if (r.refusal) {
        const NodeRefusal& no = *r.refusal;
        MsgBox(no.message, vbExclamation, AppObject().Name);
        if (!no.nameShown.empty()) SetText(NodeName, no.nameShown);
        if (no.openCurveEditor) EditTankCurves();
        // Marks the refused box red as on leaving it. BoxOf gives nullptr for the kind and the
        // curve, and those are only given the focus.
        if (QLineEdit* box = BoxOf(no.field, no.row); box && no.field != NodeField::kName) Validate(box);
        FocusField(no.field, no.row);
        return;
    }
    accept();
    SetStatusText(Caption(1440), 0);
    // Rules kept under the old name by a No name a node that is gone.
    TellRulesNamingMissingElements(danglingBefore);
}

void NodeForm::Cancel_Click() {
    reject();
}

// QDialog also calls this for Escape and the close box, so every way of cancelling sets the flag
// here and restores the status bar.
void NodeForm::reject() {
    DialogCancelled = true;
    QDialog::reject();
    SetStatusText(Caption(1440), 0);
}

// ---------------------------------------------------------------------------------------

void ShowNodeForm(bool addMode) {
    // Set before the test below, so a caller that gets no form because of a bad index sees the
    // same result as after Cancel.
    DialogCancelled = true;
    if (!addMode && (CurrentNodeIndex < 1 || CurrentNodeIndex > NodeCount)) return;
    // The form lives only for this call. What the user entered has to be in the model by the time
    // ExecModal returns, as the boxes are gone after it.
    NodeForm form(MainWindow(), addMode);
    ExecModal(&form);
}

void mnuPopEN_Click() {
    // A node of a project of one's own, raised on the map: in results or with no node, nothing.
    if (AppObject().Status != 1 || HighlightNodeIndex < 1 || HighlightNodeIndex > NodeCount) return;
    // Must be set before the form opens, since the constructor takes its node from here.
    CurrentNodeIndex = HighlightNodeIndex;
    ShowNodeForm(false);
    if (!DialogCancelled) {
        // Set before the draw call, and only when the form was not cancelled. The drawing function
        // may not have been set, so it is tested first.
        FullRedrawNeeded = true;
        if (Shell().drawMap) Shell().drawMap();
    }
    // Cleared after a cancel as well, and before HiliteNode runs, so the highlighted node of this
    // click is no longer set at that point.
    HighlightNodeIndex = 0;
    if (MapEditController* edit = TheMapEdit()) edit->HiliteNode();
}

}  // namespace pelmo
