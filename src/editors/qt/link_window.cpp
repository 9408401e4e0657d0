// The controls of one link, shared by the add-link dialog and the link editor: built, laid
// out by type, their key rules, and a refusal of OK shown.
#include "editors/qt/link_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "editors/curve_tables.h"
#include "editors/grid_refusals.h"
#include "editors/qt/curve_form.h"
#include "editors/qt/editor_widgets.h"
#include "files/file_keywords.h"
#include "files/phf_file.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/qt/number_rows.h"
#include "model/qt/window_utils.h"
#include "platform/qt/key_press.h"
#include "platform/qt/qtext.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/qt/mdi_main.h"

namespace pelmo {

namespace {

// The parent owns the label, so nothing here deletes it.
QLabel* NewLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    return l;
}

QLineEdit* NewBox(QWidget* parent, const char* name) {
    auto* b = new QLineEdit(parent);
    b->setObjectName(name);
    return b;
}

void SetText(QLineEdit* box, const std::string& text) {
    box->setText(ToQ(text));
}

// A hidden widget takes no room in a grid, which lets fields of different types share the same
// cells.
void Show(std::initializer_list<QWidget*> widgets, bool shown) {
    for (QWidget* w : widgets) w->setVisible(shown);
}

// These two types take a curve number from a library and show no diameter.
bool IsPumpType(int32_t t) {
    return t == kLinkPump || t == kLinkHydrant;
}
// Relies on the valve types having consecutive codes from kLinkPRV to kLinkTCV; a new valve type
// has to lie between them.
bool IsValveType(int32_t t) {
    return t >= kLinkPRV && t <= kLinkTCV;
}

// The character typed, upper-cased.
void UpperKey(int16_t& key) {
    // A key of 0 has been refused already, and one above 255 does not fit a char. The cast to
    // unsigned char keeps upper codes positive: where char is signed, a result of 196 would
    // otherwise come back as -60.
    if (key > 0 && key < 256) key = int16_t(static_cast<unsigned char>(UCase(std::string(1, char(key)))[0]));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Building

LinkWindow::LinkWindow(QWidget* parent, bool addDialog) : QDialog(parent), addDialog_(addDialog) {
    // The frames and buttons have to exist before the tab order and ConnectFields use them.
    // Captions and values are not set here: the derived constructors call SetCaptions, ShowFields
    // and LayOut once their own overrides can be reached.
    auto* layout = new QVBoxLayout(this);
    BuildLinkFrame();
    layout->addWidget(Frame1);
    BuildQualityFrame();
    layout->addWidget(Frame2);
    layout->addLayout(NewOkCancelRow(this, OK, Cancel));
    // The window takes the size of the fields its type shows.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(LinkName, TypeBox);
    QWidget* previous = TypeBox;
    // Each widget is put behind the one before it, so the order of this list is the order of the
    // Tab key. Fields hidden for the present type are passed over, so one chain serves all types.
    for (QWidget* w : std::initializer_list<QWidget*>{Name1, Name2, Diam, Lgth, VSet, Rc, PVc, Vpv, PumpID,
                                                      chkValve, Comment, BulkCoeff, BulkCoeffCom, WallCoeff,
                                                      WallCoeffCom, OK, Cancel, cmdCurves, chkClosed}) {
        setTabOrder(previous, w);
        previous = w;
    }
    ConnectFields();
}

// Boxes wide enough for a name of 15 characters and a number of 8 digits.
int LinkWindow::NameWidth() const {
    // An M is wider than most letters, so two thirds of 15 of them is enough: at 12 pixels an M,
    // 180 becomes 120.
    return fontMetrics().horizontalAdvance(QString(15, QChar('M'))) * 2 / 3;
}

int LinkWindow::NumberWidth() const {
    // The sample is eight digits, a point and a decimal; the 12 pixels more leave room for the
    // frame and margins of the box.
    return fontMetrics().horizontalAdvance(QStringLiteral("00000000.0")) + 12;
}

void LinkWindow::BuildLinkFrame() {
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName("Frame1");
    auto* g = new QGridLayout(Frame1);
    // All three builders fill the same grid: the names take rows 0 and 1, the fields that depend
    // on the type start at row 2.
    BuildNameFields(g);
    BuildPipeFields(g);
    BuildPumpAndValveFields(g);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(4, 1);
    // Column 2 holds the units; its minimum width keeps the columns beside it in place when the
    // units are hidden or short.
    g->setColumnMinimumWidth(2, 48);
    const int nameWidth = NameWidth();
    for (QWidget* w : std::initializer_list<QWidget*>{LinkName, TypeBox, Name1, Name2})
        w->setMinimumWidth(nameWidth);
    const int numberWidth = NumberWidth();
    for (QWidget* w : std::initializer_list<QWidget*>{Diam, Lgth, Rc, PVc, VSet, Vpv, PumpID})
        w->setMinimumWidth(numberWidth);
}

void LinkWindow::BuildNameFields(QGridLayout* g) {
    Label1 = NewLabel(Frame1, "Label1");
    LinkName = NewBox(Frame1, "LinkName");
    LinkName->setMaxLength(kLinkNameChars);
    Label9 = NewLabel(Frame1, "Label9");
    TypeBox = new QComboBox(Frame1);
    TypeBox->setObjectName("TypeBox");
    Label2 = NewLabel(Frame1, "Label2");
    Name1 = NewBox(Frame1, "Name1");
    Label3 = NewLabel(Frame1, "Label3");
    Name2 = NewBox(Frame1, "Name2");
    for (QLineEdit* end : {Name1, Name2}) end->setMaxLength(kNodeNameChars);
    // A buddy gets the focus when the shortcut letter of its label's caption is pressed.
    for (auto [label, box] : std::initializer_list<std::pair<QLabel*, QWidget*>>{
             {Label1, LinkName}, {Label9, TypeBox}, {Label2, Name1}, {Label3, Name2}})
        label->setBuddy(box);
    g->addWidget(Label1, 0, 0);
    g->addWidget(LinkName, 0, 1);
    g->addWidget(Label9, 0, 3);
    g->addWidget(TypeBox, 0, 4);
    g->addWidget(Label2, 1, 0);
    g->addWidget(Name1, 1, 1);
    g->addWidget(Label3, 1, 3);
    g->addWidget(Name2, 1, 4);
}

// The pipe column; the pump and valve fields take the places of the pipe fields they never
// show with.
void LinkWindow::BuildPipeFields(QGridLayout* g) {
    Label4 = NewLabel(Frame1, "Label4");
    Label5 = NewLabel(Frame1, "Label5");
    Label6 = NewLabel(Frame1, "Label6");
    Label7 = NewLabel(Frame1, "Label7");
    Diam = NewBox(Frame1, "Diam");
    Lgth = NewBox(Frame1, "Lgth");
    Rc = NewBox(Frame1, "Rc");
    PVc = NewBox(Frame1, "PVc");
    for (int i = 0; i < 3; ++i)
        units1[std::size_t(i)] = NewLabel(Frame1, ("units1_" + std::to_string(i)).c_str());
    int row = 2;
    for (auto [label, box] : std::initializer_list<std::pair<QLabel*, QLineEdit*>>{
             {Label4, Diam}, {Label5, Lgth}, {Label6, Rc}, {Label7, PVc}}) {
        label->setBuddy(box);
        g->addWidget(label, row, 0);
        g->addWidget(box, row, 1);
        // Only the first three rows have a unit: rows 2, 3 and 4 take units1[0], [1] and [2], and
        // row 5, the loss coefficient PVc, has none.
        if (row - 2 < 3) g->addWidget(units1[std::size_t(row - 2)], row, 2);
        ++row;
    }
}

void LinkWindow::BuildPumpAndValveFields(QGridLayout* g) {
    Label12 = NewLabel(Frame1, "Label12");
    PumpID = new QComboBox(Frame1);
    PumpID->setObjectName("PumpID");
    PumpID->setEditable(true);
    // A number typed and confirmed with Enter stays in the edit line and does not become an entry
    // of the list, so the list holds only what the code puts there.
    PumpID->setInsertPolicy(QComboBox::NoInsert);
    cmdCurves = new QPushButton(Frame1);
    cmdCurves->setObjectName("cmdCurves");
    cmdCurves->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    // Buttons in a dialog are auto-default unless told otherwise; without this, Enter in a field
    // could open the curve editor instead of pressing OK.
    cmdCurves->setAutoDefault(false);
    cmdCurves->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Label12->setBuddy(PumpID);
    // Row 2 is also the row of Label4 and Diam, and rows 3 and 4 below are shared with the length
    // and roughness. LayOut must therefore never show both users of a cell at once.
    g->addWidget(Label12, 2, 0);
    g->addWidget(PumpID, 2, 1);
    g->addWidget(cmdCurves, 2, 2, Qt::AlignLeft);
    Label10 = NewLabel(Frame1, "Label10");
    VSet = NewBox(Frame1, "VSet");
    Units3 = NewLabel(Frame1, "Units3");
    Label11 = NewLabel(Frame1, "Label11");
    Vpv = NewBox(Frame1, "Vpv");
    Label10->setBuddy(VSet);
    Label11->setBuddy(Vpv);
    g->addWidget(Label10, 3, 0);
    g->addWidget(VSet, 3, 1);
    g->addWidget(Units3, 3, 2, 1, 2);
    g->addWidget(Label11, 4, 0);
    g->addWidget(Vpv, 4, 1);
    chkValve = new QCheckBox(Frame1);
    chkValve->setObjectName("chkValve");
    chkClosed = new QCheckBox(Frame1);
    chkClosed->setObjectName("chkClosed");
    // The check boxes come below row 5, the last one of the pipe fields, so they share no cell
    // with the fields above.
    g->addWidget(chkValve, 6, 0, 1, 3);
    g->addWidget(chkClosed, 7, 0, 1, 3);
}

void LinkWindow::BuildQualityFrame() {
    Frame2 = new QGroupBox(this);
    Frame2->setObjectName("Frame2");
    auto* q = new QGridLayout(Frame2);
    CommentLabel = NewLabel(Frame2, addDialog_ ? "Label15" : "Label16");
    Comment = NewBox(Frame2, "Comment");
    // The box stops at the width of Fixed80, so typing cannot make the comment longer than that;
    // BulkCoeffCom and WallCoeffCom get the same limit.
    Comment->setMaxLength(Fixed80::kWidth);
    CommentLabel->setBuddy(Comment);
    q->addWidget(CommentLabel, 0, 0);
    q->addWidget(Comment, 1, 0, 1, 4);
    ComLabel = NewLabel(Frame2, "ComLabel");
    BulkLabel = NewLabel(Frame2, "BulkLabel");
    BulkCoeff = NewBox(Frame2, "BulkCoeff");
    UnitLabel2 = NewLabel(Frame2, "UnitLabel2");
    BulkCoeffCom = NewBox(Frame2, "BulkCoeffCom");
    WallLabel = NewLabel(Frame2, "WallLabel");
    WallCoeff = NewBox(Frame2, "WallCoeff");
    UnitLabel = NewLabel(Frame2, "UnitLabel");
    WallCoeffCom = NewBox(Frame2, "WallCoeffCom");
    for (QLineEdit* b : {BulkCoeffCom, WallCoeffCom}) b->setMaxLength(Fixed80::kWidth);
    BulkLabel->setBuddy(BulkCoeff);
    WallLabel->setBuddy(WallCoeff);
    ComLabel->setBuddy(BulkCoeffCom);
    const int numberWidth = NumberWidth(), nameWidth = NameWidth();
    // The coefficient boxes are capped at the width of a number, so a wider window gives its room
    // to the comments in column 3.
    for (QLineEdit* b : {BulkCoeff, WallCoeff}) b->setMaximumWidth(numberWidth);
    for (QLineEdit* b : {BulkCoeffCom, WallCoeffCom}) b->setMinimumWidth(nameWidth * 3 / 2);
    q->addWidget(ComLabel, 2, 3);
    q->addWidget(BulkLabel, 3, 0);
    q->addWidget(BulkCoeff, 3, 1);
    q->addWidget(UnitLabel2, 3, 2);
    q->addWidget(BulkCoeffCom, 3, 3);
    q->addWidget(WallLabel, 4, 0);
    q->addWidget(WallCoeff, 4, 1);
    q->addWidget(UnitLabel, 4, 2);
    q->addWidget(WallCoeffCom, 4, 3);
    q->setColumnStretch(3, 1);
}

void LinkWindow::ConnectFields() {
    OnKeyPress(LinkName, [this](int16_t& key) {
        if (key == ' ') {
            // Setting key to 0 drops the character. The blank is passed on separately, because key
            // no longer holds it when TellRefusedKey is called.
            Beep();
            key = 0;
            TellRefusedKey(LinkName, ' ', key, 1180);
            return;
        }
        UpperKey(key);
    });
    OnKeyPress(Name1, UpperKey);
    OnKeyPress(Name2, UpperKey);
    // A minus goes in as typed: the fields refuse a negative number whole, naming themselves,
    // rather than keep the number without its sign.
    for (QLineEdit* b : {Diam, Lgth, Rc, PVc, BulkCoeff, WallCoeff})
        AttachNumericKeyFilter(b, true, true, false, false);
    for (QLineEdit* b : {VSet, Vpv}) AttachKeyFilter(b, FilterDecimalKey);
    if (!addDialog_)
        OnKeyPress(PumpID->lineEdit(), [this](int16_t& key) {
            // The filter may change the key, so the typed one is kept for TellRefusedKey, which
            // needs both. Only the link editor filters typed curve numbers; in the add dialog this
            // handler is not attached.
            const int16_t typed = key;
            FilterDigitKey(key);
            TellRefusedKey(PumpID->lineEdit(), typed, key, kWholeNumberKeys);
        });
    // Sends the focus events of these boxes to eventFilter, which selects their text. A new text
    // box has to be added here to behave like the others.
    for (QLineEdit* b : {LinkName, Name1, Name2, Diam, Lgth, Rc, PVc, VSet, Vpv, Comment, BulkCoeff,
                         BulkCoeffCom, WallCoeff, WallCoeffCom})
        b->installEventFilter(this);
    // What is pasted goes through the checks OK makes (and no character the files cannot
    // hold gets in, typed or pasted); the name box's own rule runs on every change.
    // The name box takes what the network's files keep of a name: a paste it cannot keep
    // whole (too long, a blank) is refused, and the box keeps what it held.
    GuardTextBox(LinkName, PlainCaption(Str(230)), [](const std::string& text) {
        const std::string name = CleanString(text, false);
        // An empty name is let through so that the box can be cleared while typing; an empty
        // result means no objection.
        return name.empty() ? std::string() : ElementNameRefusal(name, false);
    });
    for (auto [box, id] : std::initializer_list<std::pair<QLineEdit*, int32_t>>{{Name1, 235}, {Name2, 231}})
        GuardTextBox(box, PlainCaption(Str(id)));
    for (auto [box, field] :
         std::initializer_list<std::pair<QLineEdit*, LinkField>>{{Comment, LinkField::kComment},
                                                                 {BulkCoeffCom, LinkField::kBulkComment},
                                                                 {WallCoeffCom, LinkField::kWallComment}})
        GuardTextBox(box, LinkFieldCaption(field), [field](const std::string& text) {
            return CommentRefusal(LinkFieldCaption(field), text);
        });
    for (auto [box, field] :
         std::initializer_list<std::pair<QLineEdit*, LinkField>>{{Diam, LinkField::kDiameter},
                                                                 {Lgth, LinkField::kLength},
                                                                 {Rc, LinkField::kRoughness},
                                                                 {PVc, LinkField::kPipeLoss},
                                                                 {VSet, LinkField::kSetting},
                                                                 {Vpv, LinkField::kValveLoss},
                                                                 {BulkCoeff, LinkField::kBulk},
                                                                 {WallCoeff, LinkField::kWall}}) {
        GuardTextBox(box, LinkFieldCaption(field), [this, field](const std::string& text) {
            // The type is read when the check runs, not when it is set up: Diam serves both pipes
            // and valves, and the user can change the type in between.
            return LinkBoxRefusal(field, LinkTypeCode(FromQ(TypeBox->currentText())), text);
        });
        // This is the row for the type at set-up time; the handler of TypeBox below sets it anew
        // for Diam and VSet, the two whose row follows the type.
        SetNumberRow(box, LinkFieldRow(field, LinkTypeCode(FromQ(TypeBox->currentText()))));
    }
    if (!addDialog_) SetNumberRow(PumpID->lineEdit(), ValueField::kCurveNumber);
    if (!addDialog_)
        GuardTextBox(PumpID->lineEdit(), PlainCaption(Str(234)), [](const std::string& text) {
            const std::string t = CleanString(text, false);
            // An empty text passes too, since all_of is true for no characters: "12" and "" are
            // taken, "1a" is refused.
            if (std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return std::string();
            std::string why = Str(2648);
            // The 6 is the length of "%Field". The string 2648 has to contain that mark, since
            // replace throws when find returns npos.
            why.replace(why.find("%Field"), 6, PlainCaption(Str(234)));
            return why;
        });
    connect(LinkName, &QLineEdit::textChanged, this, [this] {
        // While ShowFields fills the box, a stored name must not raise the messages meant for
        // typing.
        if (!loading_) LinkName_Change();
    });
    connect(TypeBox, &QComboBox::currentIndexChanged, this, [this] {
        // A valve's diameter is checked by the valves' row, a pipe's by the pipes'; a valve's
        // setting by the row of its kind.
        const int32_t t = LinkTypeCode(FromQ(TypeBox->currentText()));
        SetNumberRow(Diam, LinkFieldRow(LinkField::kDiameter, t));
        SetNumberRow(VSet, LinkFieldRow(LinkField::kSetting, t));
        // The number rows above are set during loading as well, so they fit the type of the link
        // first shown; only the reaction to a user's choice is skipped.
        if (loading_) return;
        // TypeBox_Click comes first because it may put another text into VSet, and RecheckSetting
        // has to judge the text that remains.
        TypeBox_Click();
        RecheckSetting();
    });
    connect(PumpID, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Clearing the list reports index -1, which is no choice. Loading is not excluded here, so
        // the curve chosen by ShowFields also reaches CurveToShow.
        if (index >= 0) PumpID_Click();
    });
    connect(cmdCurves, &QPushButton::clicked, this, [this] { cmdCurves_Click(); });
    connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });
}

void LinkWindow::SetCaptions() {
    const std::pair<QWidget*, int32_t> captions[] = {
        {Label1, 230},     {Label9, 237},   {Label2, 235},    {Label3, 231},       {Label4, 224},
        {Label5, 228},     {Label6, 220},   {Label7, 225},    {Label10, 226},      {Label11, 225},
        {Label12, 234},    {chkValve, 242}, {chkClosed, 506}, {CommentLabel, 222}, {BulkLabel, 221},
        {UnitLabel2, 233}, {ComLabel, 222}, {WallLabel, 236}, {UnitLabel, 229},    {units1[0], 401},
        {units1[1], 390},
    };
    // Labels and buttons have no common setText, so each widget is cast to find its kind; a widget
    // that is neither would be left without a caption. Units3 is missing from the table because
    // LayOut sets it by valve type.
    for (auto [w, id] : captions) {
        if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(ToQ(Str(id)));
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(ToQ(Str(id)));
    }
    // The roughness in the unit of the project's head-loss formula.
    units1[2]->setText(ToQ(RoughnessUnit()));
    // Only a first title: LayOut replaces it with the one CaptionOfType gives.
    setWindowTitle(ToQ(Str(227)));
}

// ---------------------------------------------------------------------------------------
// Showing

void LinkWindow::ShowFields(const LinkFields& f) {
    // The old value is put back at the end instead of false, so a caller that is still loading,
    // such as a constructor, keeps the handlers quiet after this returns.
    const bool was = loading_;
    loading_ = true;
    SetText(LinkName, f.name);
    SetText(Name1, f.node1);
    SetText(Name2, f.node2);
    SetText(Diam, f.diameter);
    SetText(Lgth, f.length);
    SetText(Rc, f.roughness);
    SetText(PVc, f.pipeLoss);
    SetText(VSet, f.setting);
    SetText(Vpv, f.valveLoss);
    SetText(Comment, f.comment);
    SetText(BulkCoeff, f.bulk);
    SetText(BulkCoeffCom, f.bulkComment);
    SetText(WallCoeff, f.wall);
    SetText(WallCoeffCom, f.wallComment);
    TypeBox->clear();
    // The entries are added in the order of the type codes, so a code is also its position in the
    // box, and the next line can use it as the index.
    for (int32_t k = 0; k <= 8; ++k) TypeBox->addItem(ToQ(LinkKindNames(k)));
    TypeBox->setCurrentIndex(LinkTypeCode(f.type));
    chkValve->setChecked(f.closable);
    chkClosed->setChecked(f.closed);
    PumpID->clear();
    for (const std::string& item : f.curveItems) PumpID->addItem(ToQ(item));
    // No curve, or one that is not in the list, gives -1.
    const int at = f.curve.empty() ? -1 : PumpID->findText(ToQ(f.curve));
    // Needed for -1 too, because Qt chooses the first entry by itself when an empty box is filled.
    // It also empties the edit line, so a number outside the list can only be written after it.
    PumpID->setCurrentIndex(at);
    if (at < 0) PumpID->setEditText(ToQ(f.curve));
    loading_ = was;
}

void LinkWindow::LayOut(int32_t t) {
    // Whatever is neither pump nor valve is laid out as a pipe, including the -1 of no type.
    const bool pump = IsPumpType(t), valve = IsValveType(t), pipe = !pump && !valve;
    Show({Label5, Label6, Label7, Lgth, Rc, PVc, units1[1], units1[2]}, pipe);
    // Pipes and valves share the diameter; a pump or hydrant has the curve number in that row
    // instead.
    Show({Label4, Diam, units1[0]}, !pump);
    Show({Label10, Label11, VSet, Vpv, Units3}, valve);
    Show({Label12, PumpID, cmdCurves}, pump);
    chkValve->setVisible(t == kLinkPipe);
    // The check box needs loaded controls as well. Fields() reports in closedShown whether it was
    // offered, so an unticked box can be told from a hidden one.
    chkClosed->setVisible(t == kLinkPipe && ControlsLoaded);
    if (pump) Label12->setText(ToQ(Str(t == kLinkPump ? 234 : 241)));
    // PbvUnit is virtual because the two dialogs take this unit from different label tables.
    if (valve) Units3->setText(ToQ(ValveSettingUnit(t, PbvUnit())));
    setWindowTitle(ToQ(Str(CaptionOfType(t))));
    // The coefficients of single links belong to a chemical's calculation.
    const bool quality = AppObject().Settings().Qualflag == 1;
    Show({BulkLabel, WallLabel, BulkCoeff, WallCoeff, UnitLabel, UnitLabel2, ComLabel, BulkCoeffCom,
          WallCoeffCom},
         quality);
}

// ---------------------------------------------------------------------------------------
// Handlers

int32_t LinkWindow::GetLinkType() {
    // Without a chosen entry the text is not decoded at all. A negative result means no valid
    // type: the user is told, and callers get -1 and have to cope with it.
    const int32_t t = TypeBox->currentIndex() >= 0 ? LinkTypeCode(FromQ(TypeBox->currentText())) : -1;
    if (t >= 0) return t;
    MsgBox(Str(1188), vbExclamation, AppObject().Name);
    if (TypeBox->isVisibleTo(this)) TypeBox->setFocus();
    return -1;
}

void LinkWindow::RecheckSetting() {
    // A setting one kind takes may lie beyond another's (a throttle valve's coefficient set on
    // a pressure valve): said at once, the text kept for the user to change.
    const int32_t t = LinkTypeCode(FromQ(TypeBox->currentText()));
    // Only valves have a setting; for other types VSet is hidden and may hold an old text.
    if (!IsValveType(t)) return;
    const std::string why = LinkBoxRefusal(LinkField::kSetting, t, FromQ(VSet->text()));
    if (why.empty()) return;
    Beep();
    MsgBox(why, vbExclamation, AppObject().Name);
}

void LinkWindow::LinkName_Change() {
    // The SetText below changes the box and calls this method again; the flag stops that second
    // call.
    if (repairing_) return;
    const std::string text = FromQ(LinkName->text());
    const RepairedLinkName r = RepairLinkName(text, !addDialog_);
    // No messages means nothing was repaired, and the box is left alone so the caret does not
    // move.
    if (r.messages.empty()) return;
    for (const std::string& message : r.messages) MsgBox(message, vbExclamation, AppObject().Name);
    repairing_ = true;
    // Read before SetText, which moves the caret to the end. The minimum keeps it inside a
    // shortened name: a caret at 9 in a repaired text of 7 characters goes to 7.
    const int caret = std::min(LinkName->cursorPosition(), int(r.text.size()));
    SetText(LinkName, r.text);
    LinkName->setCursorPosition(caret);
    repairing_ = false;
}

void LinkWindow::PumpID_Click() {
    // Cleared first, so the number of an earlier choice does not linger when the text gives none.
    CurveToShow = 0;
    ReadTypedWhole(FromQ(PumpID->currentText()), CurveToShow);
}

void LinkWindow::FillCurveNumberList() {
    // A number typed over the list's entry is no entry chosen.
    const QString typed = PumpID->currentText();
    int position = PumpID->currentIndex();
    if (position >= 0 && PumpID->itemText(position) != typed) position = -1;
    // Read directly and not through GetLinkType, which would show a message when no type is
    // chosen.
    const int32_t t = TypeBox->currentIndex() >= 0 ? LinkTypeCode(FromQ(TypeBox->currentText())) : -1;
    PumpID->clear();
    for (const std::string& item : CurveItemsOf(t)) PumpID->addItem(ToQ(item));
    // The same position again (the curve editor may have put another number there); a
    // position that is gone leaves nothing chosen, and what was typed stays.
    if (position >= 0 && position < PumpID->count()) {
        PumpID->setCurrentIndex(position);
    } else {
        // Filling the empty list has made Qt choose its first entry; this takes that choice back
        // before the typed text is restored.
        PumpID->setCurrentIndex(-1);
        if (position < 0) PumpID->setEditText(typed);
    }
}

void LinkWindow::cmdCurves_Click() {
    const int32_t t = GetLinkType();
    if (IsPumpType(t) && !PhfFileLoaded) {
        // Anything but 0 means the library could not be provided. The focus goes to the type
        // first, then the list is disabled; a later press that succeeds enables it again.
        if (EnsurePumpLibrary() != 0) {
            TypeBox->setFocus();
            PumpID->setEnabled(false);
        } else {
            PumpID->setEnabled(true);
        }
    }
    // Asked again because EnsurePumpLibrary may just have loaded the library.
    if (PhfFileLoaded) ShowCurveEditor();
}

void LinkWindow::ShowCurveEditor() {
    const int32_t t = TypeBox->currentIndex() >= 0 ? LinkTypeCode(FromQ(TypeBox->currentText())) : -1;
    // Tells the curve editor which curves to open with: 1 for a pump, 2 for a hydrant, 0 for other
    // types. The list is refilled afterwards, so changes made there appear in the box.
    ShowCurveForm(t == kLinkPump ? 1 : t == kLinkHydrant ? 2 : 0);
    FillCurveNumberList();
}

// Maps the field named in a refusal to its control. The switch has no default, so a compiler that
// checks enumerations can point out a new LinkField; kNone gives null, which ShowRefusal tests
// for.
QWidget* LinkWindow::ControlOf(LinkField field) const {
    switch (field) {
        case LinkField::kName:
            return LinkName;
        case LinkField::kType:
            return TypeBox;
        case LinkField::kNode1:
            return Name1;
        case LinkField::kNode2:
            return Name2;
        case LinkField::kDiameter:
            return Diam;
        case LinkField::kLength:
            return Lgth;
        case LinkField::kRoughness:
            return Rc;
        case LinkField::kPipeLoss:
            return PVc;
        case LinkField::kSetting:
            return VSet;
        case LinkField::kValveLoss:
            return Vpv;
        case LinkField::kCurve:
            return PumpID;
        case LinkField::kBulk:
            return BulkCoeff;
        case LinkField::kWall:
            return WallCoeff;
        case LinkField::kComment:
            return Comment;
        case LinkField::kBulkComment:
            return BulkCoeffCom;
        case LinkField::kWallComment:
            return WallCoeffCom;
        case LinkField::kNone:
            break;
    }
    return nullptr;
}

// Collects the texts as they stand, unchecked and including hidden fields. The storing functions
// do the checking, and LinkForm relies on the full set to keep what was typed for each type.
LinkFields LinkWindow::Fields() const {
    LinkFields f;
    f.name = FromQ(LinkName->text());
    f.type = TypeBox->currentIndex() >= 0 ? FromQ(TypeBox->currentText()) : std::string();
    f.node1 = FromQ(Name1->text());
    f.node2 = FromQ(Name2->text());
    f.diameter = FromQ(Diam->text());
    f.length = FromQ(Lgth->text());
    f.roughness = FromQ(Rc->text());
    f.pipeLoss = FromQ(PVc->text());
    f.setting = FromQ(VSet->text());
    f.valveLoss = FromQ(Vpv->text());
    f.curve = FromQ(PumpID->currentText());
    for (int i = 0; i < PumpID->count(); ++i) f.curveItems.push_back(FromQ(PumpID->itemText(i)));
    f.closable = chkValve->isChecked();
    f.closed = chkClosed->isChecked();
    // isVisibleTo asks whether the box would show with the window, so the answer does not depend
    // on the window itself being open.
    f.closedShown = chkClosed->isVisibleTo(this);
    f.comment = FromQ(Comment->text());
    f.bulk = FromQ(BulkCoeff->text());
    f.bulkComment = FromQ(BulkCoeffCom->text());
    f.wall = FromQ(WallCoeff->text());
    f.wallComment = FromQ(WallCoeffCom->text());
    return f;
}

void LinkWindow::ShowRefusal(const LinkRefusal& refusal) {
    if (refusal.beep) Beep();
    MsgBox(refusal.message, vbExclamation, AppObject().Name);
    // Node names come back only when the refusal carries a text for them; otherwise the boxes keep
    // what was typed.
    if (refusal.node1Shown) SetText(Name1, *refusal.node1Shown);
    if (refusal.node2Shown) SetText(Name2, *refusal.node2Shown);
    if (refusal.openCurveEditor) ShowCurveEditor();
    // The focus is set last, since the message and the curve editor would take it away again. A
    // hidden or disabled control is left out because it cannot accept typing.
    QWidget* w = ControlOf(refusal.field);
    if (w && w->isVisibleTo(this) && w->isEnabled()) w->setFocus();
}

void LinkWindow::AfterClosing() {
    // Only asks for a repaint, which follows when events are next handled.
    if (QWidget* main = MainWindow()) main->update();
}

bool LinkWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && event->type() == QEvent::FocusIn) {
        // The whole text is selected; in the add dialog a name that is only the prefix keeps
        // the caret at its end, so that typing goes on after it.
        QTimer::singleShot(0, box, [box, this] {
            if (addDialog_ && box == LinkName && FromQ(box->text()) == AppObject().Settings().PrefixLink)
                box->setCursorPosition(int(box->text().size()));
            else
                box->selectAll();
        });
    }
    // The event is passed on and not swallowed, so the box still handles its focus as usual.
    return QDialog::eventFilter(watched, event);
}

}  // namespace pelmo
