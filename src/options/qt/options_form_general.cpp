// The General page of Tools > Options: the text editor, the recent files list, locking
// and the input check, and the language.
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolTip>
#include <QVBoxLayout>

#include "editors/grid_refusals.h"
#include "map/qt/map_form.h"
#include "options/qt/options_form.h"
#include "options/qt/options_form_parts.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/project_commands.h"
#include "shell/qt/mdi_main.h"

namespace pelmo {

using namespace option_widgets;

namespace {

// The count of recent files. A spin box drops a key that would make its text no number of
// its range without a word ("100" shows "10", "1e1" "11"), reads past a blank ("1 0" is 10)
// and goes back to its value when left with no number: here each is told beside the box,
// naming it, and a blank is refused as any other key that is no digit.
class EntriesSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    // Qt calls this for each edit. With the range 0 to 20, typing 1 after a 2 offers "21", which
    // is Invalid: it is told and the key is dropped. An emptied box is only Intermediate, so the
    // user can clear it and type a new number without a message; leaving it empty is handled in
    // fixup.
    QValidator::State validate(QString& text, int& pos) const override {
        const QValidator::State state =
            text.contains(' ') ? QValidator::Invalid : QSpinBox::validate(text, pos);
        if (state == QValidator::Invalid) Tell(text);
        return state;
    }
    // Runs when the box is left with a text that is not acceptable. Tell comes first, while text
    // still holds what was typed, since the base class may change it.
    void fixup(QString& text) const override {
        Tell(text);
        QSpinBox::fixup(text);
    }

private:
    // Shows the refusal under the lower left corner of the box. The limits in the message are read
    // from the spin box, so they follow setRange. It is const because validate and fixup are, and
    // showText wants a non-const widget, hence the cast.
    void Tell(const QString& typed) const {
        const std::string caption = PlainCaption(Str(294)) + " (" + PlainCaption(Str(295)) + ")";
        const std::string why = StrFilled(2915, {std::to_string(minimum()), std::to_string(maximum())});
        QToolTip::showText(mapToGlobal(QPoint(0, height())), ToQ(BoxRefusalText(caption, FromQ(typed), why)),
                           const_cast<EntriesSpinBox*>(this));
    }
};

}  // namespace

// Builds the three frames, then sets captions, language rows and stored values. The count and its
// check box are connected before their values go in, so they are already in step while the page is
// being filled.
ucOptCommon::ucOptCommon(QWidget* parent) : OptionPage(parent) {
    setObjectName("ucOptCommon");
    auto* layout = new QVBoxLayout(this);
    fraEditor_ = Frame(this, "fraEditor");
    auto* editorRow = new QHBoxLayout(fraEditor_);
    txtEditor = Box(fraEditor_, "txtEditor");
    cmdGetEditor = new QPushButton("...", fraEditor_);
    cmdGetEditor->setObjectName("cmdGetEditor");
    // Keeps a focused push button from becoming the dialog's default button, as Qt would otherwise
    // let it.
    cmdGetEditor->setAutoDefault(false);
    editorRow->addWidget(txtEditor, 1);
    editorRow->addWidget(cmdGetEditor);
    layout->addWidget(fraEditor_);

    fraFiles_ = Frame(this, "fraFiles");
    auto* files = new QGridLayout(fraFiles_);
    chkMRUFL = new QCheckBox(fraFiles_);
    chkMRUFL->setObjectName("chkMRUFL");
    vscMRUFL = new EntriesSpinBox(fraFiles_);
    vscMRUFL->setObjectName("vscMRUFL");
    vscMRUFL->setRange(0, 20);
    lblEntries_ = Label(fraFiles_, "lblEntries");
    lblEntries_->setBuddy(vscMRUFL);
    chkLockFiles = new QCheckBox(fraFiles_);
    chkLockFiles->setObjectName("chkLockFiles");
    chkCheckInput = new QCheckBox(fraFiles_);
    chkCheckInput->setObjectName("chkCheckInput");
    files->addWidget(chkMRUFL, 0, 0);
    files->addWidget(vscMRUFL, 0, 1);
    files->addWidget(lblEntries_, 0, 2);
    files->addWidget(chkLockFiles, 1, 0, 1, 3);
    files->addWidget(chkCheckInput, 2, 0, 1, 3);
    layout->addWidget(fraFiles_);

    fraLanguage_ = Frame(this, "fraLanguage");
    auto* language = new QVBoxLayout(fraLanguage_);
    lblMakeYourChoice_ = Label(fraLanguage_, "lblMakeYourChoice");
    cboLanguage = new QListWidget(fraLanguage_);
    cboLanguage->setObjectName("cboLanguage");
    cboLanguage->setMaximumHeight(60);
    language->addWidget(lblMakeYourChoice_);
    language->addWidget(cboLanguage);
    layout->addWidget(fraLanguage_);
    layout->addStretch(1);

    SetCaptions();
    // The language names are the same in both languages.
    cboLanguage->addItem(S(850));
    // The row is the languageIndex of GeneralFields: 0 for string 850, 1 for 851. The rows are
    // added here and not in SetCaptions, so renewing the captions neither doubles them nor loses
    // the selection.
    cboLanguage->addItem(S(851));
    const GeneralFields f = GeneralFieldsOfModel();
    cboLanguage->setCurrentRow(f.languageIndex);
    txtEditor->setText(ToQ(f.editor));
    // The count drives the tick: 0 clears it, any other number sets it. setChecked does not emit
    // clicked, so the handler below does not answer this one.
    connect(vscMRUFL, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int v) { chkMRUFL->setChecked(v != 0); });
    connect(chkMRUFL, &QCheckBox::clicked, this, [this](bool on) {
        // A tick with a count of 0 would contradict itself, so ticking raises 0 to 1; a count
        // already above 0 is kept.
        if (on && vscMRUFL->value() == 0) vscMRUFL->setValue(1);
    });
    vscMRUFL->setValue(f.recentCount);
    chkMRUFL->setChecked(f.recentCount != 0);
    chkLockFiles->setChecked(f.lockFiles);
    chkCheckInput->setChecked(f.checkInput);
    // The dialog opens with the name now in the box. The chosen file only replaces that text, to
    // be stored with the rest of the page; cancelling leaves it untouched.
    connect(cmdGetEditor, &QPushButton::clicked, this, [this] {
        FileDialogRequest request;
        request.title = Str(112);
        request.fileName = BoxTextOf(txtEditor);
        request.filter = "*|*";
        const FileDialogResult result = Ui().FileDialog(request);
        if (!result.cancelled) txtEditor->setText(ToQ(result.fileName));
    });
}

// Also runs during a store, as the renewPageTexts effect of SaveSettings, so it must be repeatable
// on a filled page.
void ucOptCommon::SetCaptions() {
    static_cast<QGroupBox*>(fraEditor_)->setTitle(S(112));
    static_cast<QGroupBox*>(fraFiles_)->setTitle(S(296));
    static_cast<QGroupBox*>(fraLanguage_)->setTitle(S(29));
    chkMRUFL->setText(S(294));
    lblEntries_->setText(S(295));
    lblEntries_->setBuddy(vscMRUFL);
    chkLockFiles->setText(S(293));
    chkCheckInput->setText(S(189));
    lblMakeYourChoice_->setText(S(30) + ":");
}

// Collects the fields and passes StoreGeneralSettings a set of callbacks for what a changed
// setting entails in the windows. Which of them run, and when, is decided there; this page only
// supplies them.
int32_t ucOptCommon::SaveSettings() {
    GeneralFields f;
    f.editor = BoxTextOf(txtEditor);
    // With no row selected the language in use is kept: LanguageOffset 0 gives row 0, any other
    // offset row 1.
    f.languageIndex =
        cboLanguage->currentRow() < 0 ? (LanguageOffset == 0 ? 0 : 1) : cboLanguage->currentRow();
    f.recentCount = vscMRUFL->value();
    f.lockFiles = chkLockFiles->isChecked();
    f.checkInput = chkCheckInput->isChecked();
    GeneralEffects effects;
    effects.languageChanged = [this] {
        // Calling an empty std::function throws, and the page works without a listener, so it is
        // tested first.
        if (LanguageChanged) LanguageChanged();
    };
    effects.renewMainTexts = [] { RenewWindowTexts(); };
    effects.lockProject = [](bool lock) { LockProjectFiles(lock); };
    effects.renewMapLists = [] {
        // The map window or its splitter may not exist, in which case there are no lists to renew.
        if (MapForm* map = TheMapForm(); map && map->Splitter1) map->Splitter1->ChangeLanguage();
    };
    effects.renewPageTexts = [this] { SetCaptions(); };
    effects.setMainCaption = [] { SetMainCaption(); };
    const PageStore r = StoreGeneralSettings(f, ConfigWriter(), effects, checkOnly_);
    if (r.result != 0) FocusField(r.focus);
    return r.result;
}

// Only the editor box has a focus number; any other refusal leaves the focus where it is.
void ucOptCommon::FocusField(int32_t field) {
    if (field == kGeneralFocusEditor) FocusBox(txtEditor);
}

}  // namespace pelmo
