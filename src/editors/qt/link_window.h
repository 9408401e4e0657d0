#pragma once
// What the add-link dialog (LinkFrm2) and the link editor (LinkForm) share: the controls of
// one link (name, type, end nodes, the pipe, valve and pump fields, the shut-off and closed
// boxes, the comment and the reaction coefficients), their key rules, the layout by type,
// the curve-number list with the curve editor, the name rule, and showing a refusal of OK.
#include <QDialog>
#include <array>
#include <cstdint>
#include <string>

#include "editors/link_edit.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pelmo {

class LinkWindow : public QDialog {
public:
    // The type code of the type list's text; -1 after message 1188, the list focused.
    int32_t GetLinkType();
    // What the boxes hold, as OK reads them.
    LinkFields Fields() const;
    // The control of a field, nullptr for none.
    QWidget* ControlOf(LinkField field) const;
    // Cancel, as Escape and the close box: the window's reject.
    void Cancel_Click() { reject(); }

    void LinkName_Change();
    // After a change of type: a valve's setting its new kind does not take is told.
    void RecheckSetting();
    void PumpID_Click();
    void cmdCurves_Click();
    void ShowCurveEditor();
    // The curve numbers of the chosen type again, the position chosen before kept (none
    // when the list is shorter now).
    void FillCurveNumberList();

    QGroupBox *Frame1 = nullptr, *Frame2 = nullptr;
    QLabel *Label1 = nullptr, *Label9 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
    QLineEdit* LinkName = nullptr;
    QComboBox* TypeBox = nullptr;
    QLineEdit *Name1 = nullptr, *Name2 = nullptr;
    QLabel *Label4 = nullptr, *Label5 = nullptr, *Label6 = nullptr, *Label7 = nullptr;
    QLineEdit *Diam = nullptr, *Lgth = nullptr, *Rc = nullptr, *PVc = nullptr;
    std::array<QLabel*, 3> units1{};
    QLabel *Label10 = nullptr, *Label11 = nullptr, *Units3 = nullptr;
    QLineEdit *VSet = nullptr, *Vpv = nullptr;
    QLabel* Label12 = nullptr;
    QComboBox* PumpID = nullptr;
    QPushButton* cmdCurves = nullptr;
    QCheckBox *chkValve = nullptr, *chkClosed = nullptr;
    QLabel* CommentLabel = nullptr;  // Label15 in the add dialog, Label16 in the editor
    QLineEdit* Comment = nullptr;
    QLabel *BulkLabel = nullptr, *WallLabel = nullptr, *UnitLabel = nullptr, *UnitLabel2 = nullptr,
           *ComLabel = nullptr;
    QLineEdit *BulkCoeff = nullptr, *BulkCoeffCom = nullptr, *WallCoeff = nullptr, *WallCoeffCom = nullptr;
    QPushButton *OK = nullptr, *Cancel = nullptr;

protected:
    // addDialog: the add dialog's rules (the caret after a bare name prefix, the curve-number
    // box without a key rule, the length message without a sign blank).
    LinkWindow(QWidget* parent, bool addDialog);

    void SetCaptions();
    // The fields' texts, the type list filled and set without running the type handler.
    void ShowFields(const LinkFields& f);
    // The controls of type t shown (-1 as a pipe), the window caption of the type.
    void LayOut(int32_t t);
    virtual int32_t CaptionOfType(int32_t t) const = 0;
    // The pressure unit beside a PBV's setting.
    virtual std::string PbvUnit() const = 0;
    virtual void TypeBox_Click() = 0;
    virtual void OK_Click() = 0;
    // The message of a refused OK, a node name put back, the curve editor, the focus.
    void ShowRefusal(const LinkRefusal& refusal);
    // The main window's call after the window closes.
    static void AfterClosing();

    bool eventFilter(QObject* watched, QEvent* event) override;

    bool loading_ = true;
    bool addDialog_;

private:
    // The link's frame: names and type, the pipe column, the pump and valve fields.
    void BuildLinkFrame();
    void BuildNameFields(QGridLayout* g);
    void BuildPipeFields(QGridLayout* g);
    void BuildPumpAndValveFields(QGridLayout* g);
    // The comment and the water-quality coefficients with their comments.
    void BuildQualityFrame();
    int NameWidth() const;
    int NumberWidth() const;
    void ConnectFields();
    bool repairing_ = false;
};

}  // namespace pelmo
