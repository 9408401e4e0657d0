// Tools > Options: the dialog's frame (the tree of pages, the pages' stack and the buttons),
// moving between the pages, and Apply and OK storing them in order; each page is built in
// a file of its own (options_form_<page>.cpp).
#include "options/qt/options_form.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <stdexcept>

#include "map/map_logic.h"
#include "map/qt/map_form.h"
#include "model/app_objects.h"
#include "model/local_cfg.h"
#include "options/qt/contour_form.h"
#include "options/qt/options_form_parts.h"
#include "options/qt/selective_info_form.h"
#include "platform/profile.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/printer_port.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"
#include "shell/unit_labels.h"

namespace pelmo {

using namespace option_widgets;

frmOptions::frmOptions(QWidget* parent) : QDialog(parent) {
    setObjectName("frmOptions");
    setWindowTitle(S(596));
    auto* layout = new QGridLayout(this);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName("TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setRootIsDecorated(false);
    TreeView1->setFixedWidth(190);
    pages = new QStackedWidget(this);
    pages->setObjectName("pages");
    pages->setMinimumSize(460, 380);
    Common = new ucOptCommon(pages);
    Map = new ucOptMap(pages);
    Symbols = new ucOptSymbols(pages);
    Precision = new ucOptPrecision(pages);
    Defaults = new ucOptDefaults(pages);
    Calc = new ucOptCalc(pages);
    for (QWidget* page : std::initializer_list<QWidget*>{Common, Map, Symbols, Precision, Defaults, Calc})
        pages->addWidget(page);
    auto button = [this](const char* name, int32_t id) {
        auto* b = new QPushButton(S(id), this);
        b->setObjectName(name);
        // Enter presses no button of this dialog: it is typed into a page's box.
        b->setAutoDefault(false);
        b->setDefault(false);
        return b;
    };
    cmdOK = button("cmdOK", 10);
    cmdCancel = button("cmdCancel", 3);
    cmdApply = button("cmdApply", 33);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdApply);
    layout->addWidget(TreeView1, 0, 0);
    layout->addWidget(pages, 0, 1);
    layout->addLayout(buttons, 1, 0, 1, 2);
    setTabOrder(TreeView1, cmdApply);
    setTabOrder(cmdApply, cmdCancel);
    setTabOrder(cmdCancel, cmdOK);

    // The tree and the pages take the new language at once; the dialog's caption and
    // buttons when it is opened next.
    Common->LanguageChanged = [this] {
        FillOptionsTree();
        for (OptionPage* page : std::initializer_list<OptionPage*>{Map, Symbols, Precision, Defaults, Calc})
            page->SetCaptions();
    };
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        ShowOptionPage(item->data(0, Qt::UserRole).toString().toUtf8().constData());
    });
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item) ShowOptionPage(item->data(0, Qt::UserRole).toString().toUtf8().constData());
    });
    connect(cmdApply, &QPushButton::clicked, this, [this] { ApplyOptionPages(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    FillOptionsTree();
    ShowOptionPage("General");
}

void frmOptions::FillOptionsTree() {
    const std::string onView = PageOnView() ? PageOnView() : "General";
    const QSignalBlocker quiet(TreeView1);
    TreeView1->clear();
    for (const OptionPageInfo& info : kOptionPageTable) {
        auto* item = new QTreeWidgetItem(TreeView1, QStringList(S(info.captionId)));
        item->setData(0, Qt::UserRole, QString(info.key));
        if (onView == info.key) TreeView1->setCurrentItem(item);
    }
}

OptionPage* frmOptions::PageOf(const char* key) const {
    const std::string k = key;
    if (k == "General") return Common;
    if (k == "Map") return Map;
    if (k == "Symbols") return Symbols;
    if (k == "Precision") return Precision;
    if (k == "Defaults") return Defaults;
    if (k == "Calc") return Calc;
    return nullptr;
}

const char* frmOptions::PageOnView() const {
    if (!pages) return nullptr;
    for (const OptionPageInfo& info : kOptionPageTable)
        if (PageOf(info.key) == pages->currentWidget()) return info.key;
    return nullptr;
}

void frmOptions::ShowOptionPage(const char* key) {
    OptionPage* page = PageOf(key);
    if (!page) return;
    // The line width table is out of sight again when the Symbols page is left.
    if (pages->currentWidget() == Symbols && page != Symbols) Symbols->ShowLineWidthPage(false);
    pages->setCurrentWidget(page);
    const QSignalBlocker quiet(TreeView1);
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = TreeView1->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toString() == key) TreeView1->setCurrentItem(item);
    }
}

int32_t frmOptions::ApplyOptionPages() {
    // A box still being edited is taken as it stands.
    if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) {
        if (auto* box = qobject_cast<QLineEdit*>(focus)) emit box->editingFinished();
    }
    std::vector<OptionPageCall> calls;
    for (const char* key : kOptionStoreOrder) {
        OptionPage* page = PageOf(key);
        auto step = [this, page](bool checkOnly) {
            const int32_t result = checkOnly ? page->CheckSettings() : page->SaveSettings();
            // The refusing page comes into view with its field.
            if (result != 0 && page != pages->currentWidget()) {
                for (const OptionPageInfo& info : kOptionPageTable)
                    if (PageOf(info.key) == page) ShowOptionPage(info.key);
            }
            return result;
        };
        calls.push_back({key, [step] { return step(false); }, [step] { return step(true); }});
    }
    ConfigWriter().ClearFailures();
    // The settings as they were before this OK stay beside them (pelmo.cfg.BAK).
    const profile::BackupScope kept(GetLocalAppDir());
    const int32_t result = ApplyOptionPagesInOrder(
        calls,
        [] {
            if (Shell().saveProjectSettings) Shell().saveProjectSettings();
        },
        [] {
            if (MapForm* map = TheMapForm()) map->OptionsChanged();
        });
    if (ConfigWriter().Failures() > 0) MsgBox(ConfigWriter().FailureText(), vbExclamation, Str(596));
    return result;
}

void frmOptions::cmdOK_Click() {
    if (ApplyOptionPages() != 0) return;
    accept();
    if (MDIMain* main = MainWindow()) main->activateWindow();
}

void frmOptions::keyPressEvent(QKeyEvent* event) {
    // Enter presses no button; Escape cancels, as in every other dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------

void ShowOptionsDialog() {
    frmOptions form(MainWindow());
    ExecModal(&form);
}

void RenewWindowTexts() {
    PrinterPort::SetPdfDialogTexts(Str(2970), Str(2971));
    if (MDIMain* main = MainWindow()) main->MDIInitresources();
    if (MapForm* map = TheMapForm()) {
        map->SetMapCaption();
        if (map->Splitter1) map->Splitter1->ChangeLanguage();
        for (LegendBox* legend : map->LegendBoxes)
            if (legend) legend->update();
    }
    // The quantity names, units and statistic names the tables and graphs take their
    // headings, captions and axis titles from.
    SetTxtParams();
    InitStatisticNames();
    try {
        SetUnitLabels();
    } catch (const std::out_of_range&) {
        // A unit code outside its table keeps the captions it had (told when it was read).
    }
    // Windows that build their texts themselves take them again on this event (it reaches
    // the windows inside the main window through it).
    for (QWidget* window : QApplication::topLevelWidgets()) {
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(window, &change);
    }
}

void InstallOptionsWindows() {
    auto& c = Shell().commands;
    if (!c.count("mnuToolsOptions")) c["mnuToolsOptions"] = [] { ShowOptionsDialog(); };
    InstallContourForm();
    InstallSelectiveInfo();
}

}  // namespace pelmo
