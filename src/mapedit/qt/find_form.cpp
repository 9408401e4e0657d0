#include "mapedit/qt/find_form.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "map/map_view.h"
#include "map/qt/map_form.h"
#include "mapedit/map_interaction.h"
#include "mapedit/qt/map_edit_qt.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/qt/window_utils.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/qt/units.h"
#include "platform/ui_port.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {

// Designed positions in twips.
constexpr int kTextLeft = 120, kTextTop = 120, kTextWidth = 2415, kTextHeight = 375;
constexpr int kListHeight = 2595;
constexpr int kButtonLeft = 2640, kButtonWidth = 615, kOkHeight = 350, kCancelTop = 600, kCancelHeight = 375;

int Px(double twips, const QWidget* w) {
    return int(std::lround(twips / TwipsPerPixelX(w)));
}
int Py(double twips, const QWidget* w) {
    return int(std::lround(twips / TwipsPerPixelY(w)));
}

// The element the last OK of the dialog took (kind 0: none).
FoundElement lastFound;

}  // namespace

frmFind::frmFind(QWidget* parent) : QDialog(parent) {
    setObjectName("frmFind");
    setWindowTitle("Find");
    txtFind = new QLineEdit(this);
    txtFind->setObjectName("txtFind");
    fplFind = new QListWidget(this);
    fplFind->setObjectName("fplFind");
    fplFind->setFrameShape(QFrame::Box);  // the flat look
    lblMatches = new QLabel(this);
    lblMatches->setObjectName("lblMatches");
    lblMatches->setWordWrap(true);
    lblMatches->hide();
    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdCancel = new QPushButton("Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    // Enter presses OK only while the text names an element, so no button is the default
    // by itself.
    cmdOK->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);
    txtFind->setGeometry(Px(kTextLeft, this), Py(kTextTop, this), Px(kTextWidth, this),
                         Py(kTextHeight, this));
    cmdOK->setGeometry(Px(kButtonLeft, this), Py(kTextTop, this), Px(kButtonWidth, this),
                       Py(kOkHeight, this));
    cmdCancel->setGeometry(Px(kButtonLeft, this), Py(kCancelTop, this), Px(kButtonWidth, this),
                           Py(kCancelHeight, this));
    fplFind->setGeometry(Px(kTextLeft, this), Py(kTextTop + kTextHeight, this), Px(kTextWidth, this),
                         Py(kListHeight, this));
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(txtFind, &QLineEdit::textChanged, this, [this] { txtFind_Change(); });
    // A click takes the name; moving through the list with the keys does not.
    connect(fplFind, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { TakeListItem(item); });
    txtFind->installEventFilter(this);
    fplFind->installEventFilter(this);
    // Form_Load.
    PositionMatchList();
    BuildNameList();
    CenterFormOnMonitor(this);
    txtFind->setText(QString());
    txtFind_Change();
    txtFind->setFocus();
}

void frmFind::BuildNameList() {
    names_.Build();
}

void frmFind::FilterMatchList() {
    fplFind->clear();
    fplFind->hide();
    const std::string text = FromQ(txtFind->text());
    FindNames::Matches m;
    if (!text.empty()) {
        m = names_.Find(text);
        if (!m.names.empty()) {
            for (const std::string& name : m.names) fplFind->addItem(ToQ(name));
            fplFind->show();
        }
    }
    // Too many names to list, or none: said under the box, so that the user knows to type
    // on or to look again.
    const std::string said = FindMatchesText(text, m);
    lblMatches->setText(ToQ(said));
    lblMatches->setVisible(!said.empty());
    PositionMatchList();
}

void frmFind::PositionMatchList() {
    const int width = Px(kButtonLeft + kButtonWidth + kTextLeft, this);
    // Without the list the dialog keeps the room of its Cancel button, which stands below
    // the text box, and of the count of the names said beside it.
    int height = fplFind->isHidden() ? Py(kCancelTop + kCancelHeight + kTextLeft, this)
                                     : Py(kTextTop + kTextHeight + kListHeight + kTextLeft, this);
    if (!lblMatches->isHidden()) {
        const int left = Px(kTextLeft, this), top = Py(kCancelTop, this), wide = Px(kTextWidth, this);
        const int high = lblMatches->heightForWidth(wide);
        lblMatches->setGeometry(left, top, wide, high > 0 ? high : lblMatches->sizeHint().height());
        height = std::max(height, lblMatches->geometry().bottom() + 1 + Py(kTextLeft, this));
    }
    setFixedSize(width, height);
}

void frmFind::txtFind_Change() {
    FilterMatchList();
    cmdOK->setDefault(false);
    const std::string text = FromQ(txtFind->text());
    if (!text.empty() && FindElementByName(text).kind != 0) cmdOK->setDefault(true);
}

void frmFind::TakeListItem(QListWidgetItem* item) {
    if (!item) return;
    txtFind->setText(item->text());
    fplFind->hide();
    PositionMatchList();
    txtFind->setFocus();
}

bool frmFind::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtFind) {
        if (event->type() == QEvent::FocusIn) {
            // After the click that gave the focus has placed the caret.
            QTimer::singleShot(0, txtFind, [box = txtFind] { box->selectAll(); });
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Down && !fplFind->isHidden() && fplFind->count() > 0) {
                fplFind->setCurrentRow(0);
                fplFind->setFocus();
                return true;
            }
        }
    } else if (watched == fplFind) {
        if (event->type() == QEvent::FocusIn) {
            cmdOK->setDefault(false);
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Up && fplFind->currentRow() <= 0) {
                txtFind->setFocus();
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                TakeListItem(fplFind->currentItem());
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmFind::cmdOK_Click() {
    const std::string text = FromQ(txtFind->text());
    const FoundElement found = FindElementByName(text);
    // A name no element has is said, and nothing changes: the dialog stays with the text.
    if (!text.empty() && found.kind == 0) {
        MsgBox(UnknownNameText(text), vbExclamation, AppObject().Name);
        txtFind->setFocus();
        txtFind->selectAll();
        return;
    }
    MapEditController* map = TheMapEdit();
    if (map) {
        map->ResetPolygon();
    } else {
        SelectedNodes = KeyedCollection<std::string>();
        SelectedLinks = KeyedCollection<std::string>();
        RightClickFinish = 0;
    }
    lastFound = found;
    // The set holds the element's name as stored, with itself as key, so that a later
    // Ctrl+click on the element takes it out instead of adding it twice.
    // The mode is set after the marker is drawn: drawn while nothing is collected, it takes
    // away a marker left by a popup or an earlier pick, and the found element stands alone.
    if (lastFound.kind == 1) {
        const std::string name = CleanString(NodeNames(lastFound.index), false);
        SelectedNodes.Add(name, name);
        HighlightNodeIndex = lastFound.index;
        if (map) map->HiliteNode();
        RightClickFinish = 2;
    } else if (lastFound.kind == 2) {
        const std::string name = CleanString(LinkNames(lastFound.index), false);
        SelectedLinks.Add(name, name);
        HighlightLinkIndex = lastFound.index;
        if (map) map->Hilitelink();
        RightClickFinish = 3;
    }
    accept();
}

void frmFind::cmdCancel_Click() {
    reject();
}

void ShowFindDialog() {
    lastFound = FoundElement();
    {
        frmFind form(MainWindow());
        ExecModal(&form);
    }
    MapForm* map = TheMapForm();
    if (lastFound.kind == 0 || !map || !map->Edit) return;
    // Where the element lies outside the picture, the view moves (its scale kept) so that
    // the element is in its middle.
    double x = 0, y = 0, x2 = 0, y2 = 0;
    bool inView = true;
    const MapWindow shown = map->View.view;
    if (lastFound.kind == 1) {
        x = NodeX(lastFound.index);
        y = NodeY(lastFound.index);
        inView = !IsPointOutsideView(shown, x, y);
    } else {
        const int32_t n1 = LinkNode1(lastFound.index), n2 = LinkNode2(lastFound.index);
        if (n1 < 1 || n1 > NodeCount || n2 < 1 || n2 > NodeCount) return;
        x = NodeX(n1), y = NodeY(n1), x2 = NodeX(n2), y2 = NodeY(n2);
        inView = CheckLineLocation(shown, x, y, x2, y2);
        x = (NodeX(n1) + NodeX(n2)) / 2;
        y = (NodeY(n1) + NodeY(n2)) / 2;
    }
    if (inView) return;
    map->Edit->PanTo(PannedWindow(shown, x, y, (shown.xmin + shown.xmax) / 2, (shown.ymin + shown.ymax) / 2));
    // The redraw took the marker away.
    if (lastFound.kind == 1)
        map->Edit->Controller().HiliteNode();
    else
        map->Edit->Controller().Hilitelink();
}

}  // namespace pelmo
