// Edit > Polylines: the window's tree and grid built, the polylines shown and edited, and
// OK and Cancel.
#include "options/qt/contour_form.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "editors/qt/editor_widgets.h"
#include "files/con_file.h"
#include "map/qt/map_form.h"
#include "mapedit/map_interaction.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/qt/number_rows.h"
#include "model/qt/window_utils.h"
#include "model/value_limits.h"
#include "options/polylines_edit.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "platform/qt/units.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {

QString S(int32_t id) {
    return ToQ(Str(id));
}

// A caption without its access-key "&", to name a box in a message.
std::string Caption(int32_t id) {
    std::string text = Str(id);
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}

void RedrawMapReady() {
    if (Shell().drawMap) Shell().drawMap();
    SetStatusText(Str(1440), 0);
}

GridCellType CoordinateCell() {
    return RowCell(ValueField::kPolylineCoordinate, kPolylineGridDecimals);
}

// Why a label typed in the tree cannot be kept: a character the files cannot hold, or a label
// the polylines file would not give back the same; "" when it can.
std::string LabelRefusal(const QString& typed) {
    if (const std::string outside = FirstOutsideCp1252(typed.toStdString()); !outside.empty())
        return OutsideCodePageText(Caption(777), outside);
    return ConLabelRefusal(FromQ(typed));
}

// The tree's label editor: a refused label is told with the reason and edited again on what
// was typed; only a label the file gives back the same reaches the polyline.
class LabelDelegate : public QStyledItemDelegate {
public:
    LabelDelegate(QTreeWidget* tree) : QStyledItemDelegate(tree), tree_(tree) {}

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* box = qobject_cast<QLineEdit*>(editor);
        if (box && !pending_.isNull()) {
            box->setText(pending_);
            pending_ = QString();
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* box = qobject_cast<QLineEdit*>(editor);
        if (!box) return QStyledItemDelegate::setModelData(editor, model, index);
        const QString typed = box->text();
        const std::string why = LabelRefusal(typed);
        if (why.empty()) return QStyledItemDelegate::setModelData(editor, model, index);
        // Told once the editor has closed, then edited again on the typed text.
        const QPersistentModelIndex at(index);
        QPointer<QTreeWidget> tree = tree_;
        QTimer::singleShot(0, tree_, [this, tree, at, typed, why] {
            MsgBox(why, vbExclamation, Str(46));
            if (!tree || !at.isValid() || !tree->isVisible()) return;
            pending_ = typed;
            tree->edit(at);
        });
    }

private:
    QTreeWidget* tree_;
    mutable QString pending_;
};

}  // namespace

ContourForm::ContourForm(QWidget* parent) : QDialog(parent) {
    setObjectName("ContourForm");
    setWindowTitle(S(46));
    auto* layout = new QGridLayout(this);
    BuildTreeAndGrid();
    BuildControls(layout);
    BuildPopupMenu();
    ConnectCommands();

    CopyPolylineArray(ContourLines, ContourLinesBackup);
    commentBackup_ = PolylineFileComment;
    Comment->setText(ToQ(PolylineFileComment));
    FillPolylineTree();
    resize(620, 420);
}

// The tree of polylines and the grid of the points of the one chosen.
void ContourForm::BuildTreeAndGrid() {
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName("TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    TreeView1->installEventFilter(this);
    TreeView1->setItemDelegate(new LabelDelegate(TreeView1));
    Grid1 = new SpreadGrid(this);
    Grid1->setObjectName("Grid1");
    Grid1->SetMaxCols(2);
    Grid1->SetMaxRows(10);
    Grid1->SetDisplayRowHeaders(false);
    Grid1->SetText(1, 0, Str(47));
    Grid1->SetText(2, 0, Str(48));
    Grid1->SetColWidth(1, 12);
    Grid1->SetColWidth(2, 12);
    Grid1->SetCellType(1, 1, 2, 10, CoordinateCell());
    // What the grid refuses, typed or pasted, is told with why, as the other grids tell it.
    TellGridRefusals(*Grid1);
    // Told where the user goes on: OK, a row command, another polyline.
    Grid1->LostFocus = [this] {
        if (CurrentPolyline >= 1) StoreGridPoints(false);
    };
    Grid1->Advance = [this](bool next) {
        if (next && CurrentPolyline >= 1 && Grid1->ActiveRow() == Grid1->MaxRows()) AppendRow_Click();
    };
}

// The row, colour and create buttons, the comment, OK and Cancel, laid out beside the tree.
void ContourForm::BuildControls(QGridLayout* layout) {
    auto button = [this](const char* name, int32_t id) {
        auto* b = new QPushButton(S(id), this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    AddRow = button("AddRow", 42);
    AppendRow = button("AppendRow", 44);
    RemoveRow = button("RemoveRow", 45);
    cmdCreatePolyLine = button("cmdCreatePolyLine", 1390);
    cmdOK = button("OK", 10);
    cmdCancel = button("Cancel", 3);
    picColor = new QPushButton(this);
    picColor->setObjectName("picColor");
    picColor->setFixedSize(48, 20);
    picColor->setAutoDefault(false);
    auto* lblColor = new QLabel(S(1389), this);
    lblColor->setObjectName("lblColor");
    Comment = new QLineEdit(this);
    Comment->setObjectName("Comment");
    GuardTextBox(Comment, Caption(41));
    auto* label1 = new QLabel(S(41), this);
    label1->setObjectName("Label1");
    label1->setBuddy(Comment);

    auto* right = new QVBoxLayout();
    right->addWidget(Grid1, 1);
    auto* rows = new QHBoxLayout();
    for (QPushButton* b : {AddRow, AppendRow, RemoveRow}) rows->addWidget(b);
    right->addLayout(rows);
    auto* colour = new QHBoxLayout();
    colour->addWidget(lblColor);
    colour->addWidget(picColor);
    colour->addStretch(1);
    colour->addWidget(cmdCreatePolyLine);
    right->addLayout(colour);
    layout->addWidget(TreeView1, 0, 0);
    layout->addLayout(right, 0, 1);
    auto* comment = new QHBoxLayout();
    comment->addWidget(label1);
    comment->addWidget(Comment, 1);
    layout->addLayout(comment, 1, 0, 1, 2);
    auto* ends = new QHBoxLayout();
    ends->addStretch(1);
    ends->addWidget(cmdOK);
    ends->addWidget(cmdCancel);
    layout->addLayout(ends, 2, 0, 1, 2);
}

// The tree's menu: add, delete and rename a polyline.
void ContourForm::BuildPopupMenu() {
    mnuPopup = new QMenu(this);
    mnuPopup->setObjectName("mnuPopup");
    QAction* add = mnuPopup->addAction(S(775));
    add->setObjectName("mnuPopupAddLine");
    QAction* del = mnuPopup->addAction(S(776));
    del->setObjectName("mnuPopupDelLine");
    QAction* rename = mnuPopup->addAction(S(777));
    rename->setObjectName("mnuPopupRename");
    connect(add, &QAction::triggered, this, [this] { AddPolylineNode(); });
    connect(del, &QAction::triggered, this, [this] { DeletePolylineNode(); });
    connect(rename, &QAction::triggered, this, [this] {
        if (QTreeWidgetItem* item = TreeView1->currentItem(); item && item->parent())
            TreeView1->editItem(item);
    });
    connect(TreeView1, &QWidget::customContextMenuRequested, this, [this, del, rename](const QPoint& at) {
        const bool polyline = TreeView1->currentItem() && TreeView1->currentItem()->parent();
        del->setVisible(polyline);
        rename->setVisible(polyline);
        mnuPopup->popup(TreeView1->viewport()->mapToGlobal(at));
    });
}

// The tree's clicks and checks, and the buttons.
void ContourForm::ConnectCommands() {
    // A click on the node already current (one that the grid refused to leave is not).
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (item == TreeView1->currentItem()) NodeClicked(item);
    });
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!filling_ && item) NodeClicked(item);
    });
    connect(TreeView1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { NodeChecked(item); });
    connect(TreeView1, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { item->setExpanded(true); });
    connect(AddRow, &QPushButton::clicked, this, [this] { AddRow_Click(); });
    connect(AppendRow, &QPushButton::clicked, this, [this] { AppendRow_Click(); });
    connect(RemoveRow, &QPushButton::clicked, this, [this] { RemoveRow_Click(); });
    connect(picColor, &QPushButton::clicked, this, [this] { picColor_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { OK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(cmdCreatePolyLine, &QPushButton::clicked, this, [this] { cmdCreatePolyLine_Click(); });
}

void ContourForm::FillPolylineTree() {
    filling_ = true;
    TreeView1->clear();
    auto* root = new QTreeWidgetItem(TreeView1, QStringList(S(778)));
    root->setData(0, Qt::UserRole, 0);
    root->setFlags(root->flags() | Qt::ItemIsUserCheckable);
    bool allVisible = true;
    for (int32_t i = 1; i <= PolylineCount(); ++i) {
        const ContourLine& line = ContourLines(i);
        auto* item = new QTreeWidgetItem(root, QStringList(ToQ(line.Label)));
        item->setData(0, Qt::UserRole, i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
        item->setCheckState(0, line.Visible ? Qt::Checked : Qt::Unchecked);
        allVisible = allVisible && line.Visible;
    }
    root->setCheckState(0, allVisible ? Qt::Checked : Qt::Unchecked);
    root->setExpanded(true);
    filling_ = false;
    if (PolylineCount() >= 1)
        SelectNode(CurrentPolyline >= 1 && CurrentPolyline <= PolylineCount() ? CurrentPolyline : 1);
    else
        SelectNode(0);
}

void ContourForm::SelectNode(int32_t node) {
    QTreeWidgetItem* root = TreeView1->topLevelItem(0);
    QTreeWidgetItem* item = node >= 1 && node <= root->childCount() ? root->child(node - 1) : root;
    filling_ = true;
    TreeView1->setCurrentItem(item);
    filling_ = false;
    NodeClicked(item, true);
}

void ContourForm::NodeClicked(QTreeWidgetItem* item, bool reload) {
    const int32_t line = item->data(0, Qt::UserRole).toInt();
    if (line >= 1) {
        // The polyline the grid shows already keeps what is typed there, stored or not.
        if (line == CurrentPolyline && !reload) return EnableCommands();
        // What the grid holds belongs to the polyline shown until now.
        if (CurrentPolyline >= 1 && CurrentPolyline != line && !StoreGridPoints()) return KeepTreeOnGrid();
        CurrentPolyline = line;
        LoadGrid();
    } else {
        if (CurrentPolyline >= 1 && !StoreGridPoints()) return KeepTreeOnGrid();
        // The root shows no points: no polyline is current, so that nothing stored later
        // (OK, a new polyline, a click back) writes the empty grid into one.
        CurrentPolyline = 0;
        Grid1->SetMaxRows(0);
    }
    ShowSwatch();
    EnableCommands();
}

void ContourForm::EnableCommands() {
    // The row commands and the colour act on the polyline the grid shows, and only then.
    const QTreeWidgetItem* item = TreeView1->currentItem();
    const bool shown = item && item->parent() && CurrentPolyline >= 1 && CurrentPolyline <= PolylineCount();
    for (QWidget* w : {static_cast<QWidget*>(AddRow), static_cast<QWidget*>(AppendRow),
                       static_cast<QWidget*>(RemoveRow), static_cast<QWidget*>(picColor)})
        w->setEnabled(shown);
    Grid1->setEnabled(shown);
    // Digitising fills the polyline the grid shows.
    cmdCreatePolyLine->setEnabled(shown);
    if (QAction* del = mnuPopup->findChild<QAction*>("mnuPopupDelLine"))
        del->setEnabled(PolylineCount() >= 1);
}

void ContourForm::ShowSwatch() {
    const bool shown = CurrentPolyline >= 1 && CurrentPolyline <= PolylineCount();
    const QColor colour =
        shown ? ToQColor(ContourLines(CurrentPolyline).ColorCode) : palette().window().color();
    picColor->setStyleSheet(QString("background-color: %1; border: 1px solid gray;").arg(colour.name()));
}

void ContourForm::LoadGrid() {
    if (!ConFileLoaded && PolylineCount() == 0) return;
    if (CurrentPolyline < 1 || CurrentPolyline > PolylineCount()) return;
    const VArray<ContourPoint>& points = ContourLines(CurrentPolyline).Points;
    const int32_t m = points.Empty() ? 0 : points.UBound();
    Grid1->SetMaxRows(m);
    if (m >= 1) Grid1->SetCellType(1, 1, 2, m, CoordinateCell());
    for (int32_t r = 1; r <= m; ++r) {
        Grid1->SetText(1, r, RegionalNumberText(points(r).X, 15));
        Grid1->SetText(2, r, RegionalNumberText(points(r).Y, 15));
    }
}

bool ContourForm::StoreGridPoints(bool tell) {
    if (storing_ || CurrentPolyline < 1 || CurrentPolyline > PolylineCount()) return true;
    // A cell still edited on a text it refuses has been told so and is edited again.
    if (!Grid1->ConfirmEdits()) return false;
    storing_ = true;
    std::vector<PolylineGridRow> rows;
    for (int32_t r = 1; r <= Grid1->MaxRows(); ++r) {
        PolylineGridRow row;
        double v = 0;
        if (!TrimBlanks(Grid1->Text(1, r)).empty() && Grid1->NumberAt(1, r, v)) row.x = v;
        if (!TrimBlanks(Grid1->Text(2, r)).empty() && Grid1->NumberAt(2, r, v)) row.y = v;
        rows.push_back(row);
    }
    int32_t row = 0, col = 0;
    if (const std::string why = PolylineRowsRefusal(CurrentPolyline, rows, row, col); !why.empty()) {
        if (tell) {
            MsgBox(why, vbExclamation, AppObject().Name);
            Grid1->SetActiveCell(col, row);
            Grid1->setFocus();
        }
        storing_ = false;
        return false;
    }
    const int32_t active = Grid1->ActiveRow();
    StorePolylineRows(CurrentPolyline, rows);
    LoadGrid();
    if (active >= 1 && active <= Grid1->MaxRows()) Grid1->SetActiveCell(Grid1->ActiveCol(), active);
    storing_ = false;
    return true;
}

void ContourForm::KeepTreeOnGrid() {
    auto keep = [this] {
        QTreeWidgetItem* root = TreeView1->topLevelItem(0);
        if (!root || CurrentPolyline < 1 || CurrentPolyline > root->childCount()) return;
        QTreeWidgetItem* shown = root->child(CurrentPolyline - 1);
        if (TreeView1->currentItem() == shown && TreeView1->selectedItems() == QList<QTreeWidgetItem*>{shown})
            return;
        filling_ = true;
        TreeView1->setCurrentItem(shown);
        filling_ = false;
    };
    keep();
    // A click selects the node it pressed after the current one has changed: the selection
    // is put back once the click has been handled, so that the tree names the grid's polyline.
    QTimer::singleShot(0, this, keep);
}

void ContourForm::AddRow_Click() {
    if (CurrentPolyline < 1 || !StoreGridPoints()) return;
    const int32_t row = std::max(1, std::min(Grid1->ActiveRow(), Grid1->MaxRows() + 1));
    InsertPolylinePoint(CurrentPolyline, row);
    LoadGrid();
    // The new row stays empty on screen until something is typed; left empty it goes.
    Grid1->ClearText(1, row, 2, row);
    Grid1->SetActiveCell(1, row);
}

void ContourForm::AppendRow_Click() {
    if (CurrentPolyline < 1 || !StoreGridPoints()) return;
    AppendPolylinePoint(CurrentPolyline);
    LoadGrid();
    const int32_t row = Grid1->MaxRows();
    Grid1->ClearText(1, row, 2, row);
    Grid1->SetActiveCell(1, row);
}

void ContourForm::RemoveRow_Click() {
    // The row goes before the grid is stored: a row the grid refuses to store (one coordinate
    // alone) is the one the user is told to remove.
    if (CurrentPolyline < 1 || Grid1->MaxRows() < 1 || !Grid1->ConfirmEdits()) return;
    const int32_t row = Grid1->ActiveRow();
    if (row < 1 || row > Grid1->MaxRows()) return;
    Grid1->DeleteRow(row);
    Grid1->SetMaxRows(Grid1->MaxRows() - 1);
    DeletePolylinePoint(CurrentPolyline, row);
    // Another row the grid refuses stays as typed and is told.
    StoreGridPoints();
}

void ContourForm::AddPolylineNode() {
    if (CurrentPolyline >= 1 && !StoreGridPoints()) return;
    const int32_t line = AddPolylineEntry();
    CurrentPolyline = line;
    FillPolylineTree();
    SelectNode(line);
}

void ContourForm::DeletePolylineNode() {
    const QTreeWidgetItem* item = TreeView1->currentItem();
    if (!item || !item->parent() || CurrentPolyline < 1) return;
    const int32_t line = item->data(0, Qt::UserRole).toInt();
    CurrentPolyline = DeletePolylineEntry(line);
    FillPolylineTree();
}

void ContourForm::NodeChecked(QTreeWidgetItem* item) {
    if (filling_) return;
    const int32_t line = item->data(0, Qt::UserRole).toInt();
    const bool on = item->checkState(0) == Qt::Checked;
    if (line >= 1) {
        // A check box or a renamed label.
        if (line <= PolylineCount()) {
            ContourLines(line).Visible = on;
            ContourLines(line).Label = FromQ(item->text(0));
        }
        return;
    }
    SetAllPolylinesVisible(on);
    filling_ = true;
    for (int i = 0; i < item->childCount(); ++i)
        item->child(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    filling_ = false;
}

void ContourForm::picColor_Click() {
    if (CurrentPolyline < 1 || CurrentPolyline > PolylineCount()) return;
    int32_t colour = ContourLines(CurrentPolyline).ColorCode;
    if (!Ui().ColorDialog(colour)) return;
    ContourLines(CurrentPolyline).ColorCode = colour;
    ShowSwatch();
}

bool ContourForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TreeView1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        QTreeWidgetItem* item = TreeView1->currentItem();
        const bool polyline = item && item->parent();
        if (key == Qt::Key_Insert) {
            AddPolylineNode();
            return true;
        }
        if (key == Qt::Key_Delete) {
            if (polyline) DeletePolylineNode();
            return true;
        }
        if (key == Qt::Key_F2) {
            if (polyline) TreeView1->editItem(item);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ContourForm::OK_Click() {
    if (!StoreGridPoints()) return;
    // The comment is written with the polylines file: an edit of it is kept too, as the
    // file gives it back (trimmed).
    PolylineFileComment = CleanString(FromQ(Comment->text()), false);
    RedrawMapReady();
    ProjectModified = true;
    DialogCancelled = false;
    accept();
}

void ContourForm::reject() {
    // Cancel, Escape and the close box alike put back the polylines as they were.
    CopyPolylineArray(ContourLinesBackup, ContourLines);
    PolylineCount();
    PolylineFileComment = commentBackup_;
    RedrawMapReady();
    DialogCancelled = true;
    QDialog::reject();
}

void ContourForm::cmdCreatePolyLine_Click() {
    if (CurrentPolyline < 1 || CurrentPolyline > PolylineCount() || !StoreGridPoints()) return;
    RedrawMapReady();
    Digitising = true;
    ToolkitStep = 8;
    SetStatusText(Str(2775), 1);
    if (MapForm* map = TheMapForm(); map && map->Map) map->Map->setCursor(Qt::UpArrowCursor);
    // Hiding ends the modal run; the window and its copy of the polylines stay.
    hide();
}

namespace {

// The window hidden while the map collects points; owned by the main window, so that it
// goes with it.
QPointer<ContourForm>& WaitingForm() {
    static QPointer<ContourForm> form;
    return form;
}

void RunContourForm(ContourForm* form) {
    ExecModal(form);
    if (form->Digitising)
        WaitingForm() = form;
    else
        delete form;
}

}  // namespace

void ShowContourForm() {
    // The polylines are a file of the project of one's own open.
    if (AppObject().Status != 1 || AppObject().Files().CONfile.empty()) return;
    if (ContourFormWaitingForPoints()) return ContourFormAfterDigitising({});
    RunContourForm(new ContourForm(MainWindow()));
}

void DropWaitingContourForm() {
    delete WaitingForm().data();
    WaitingForm() = nullptr;
}

bool ContourFormWaitingForPoints() {
    return WaitingForm() != nullptr;
}

void ContourFormAfterDigitising(const std::vector<std::pair<double, double>>& points) {
    ContourForm* form = WaitingForm().data();
    WaitingForm() = nullptr;
    if (!form) return;
    form->Digitising = false;
    if (ToolkitStep == 8) ToolkitStep = 0;
    if (MapForm* map = TheMapForm(); map && map->Map) map->Map->unsetCursor();
    if (!points.empty()) {
        // Element 0 is the spare slot of the point array.
        std::vector<std::pair<double, double>> withSpare{{0.0, 0.0}};
        withSpare.insert(withSpare.end(), points.begin(), points.end());
        SetPolylinePoints(form->CurrentPolyline, withSpare);
    }
    form->LoadGrid();
    RunContourForm(form);
}

void InstallContourForm() {
    auto& c = Shell().commands;
    if (!c.count("mnuEditContour")) c["mnuEditContour"] = [] { ShowContourForm(); };
    auto earlierClose = c["CloseProjectWindows"];
    c["CloseProjectWindows"] = [earlierClose] {
        DropWaitingContourForm();
        if (earlierClose) earlierClose();
    };
    // The map's end of a digitised polyline: the points into the waiting window's polyline,
    // its grid, and the window shown again.
    auto& h = MapEditHooksOf().handlers;
    h["ContourFormAddPolyline"] = [](const ClickArgs&) {
        ContourForm* form = WaitingForm().data();
        if (!form) return;
        std::vector<std::pair<double, double>> points;
        for (int32_t k = 0; k <= DigitizedPointCount && std::size_t(k) < DigitizedPoints.size(); ++k)
            points.emplace_back(DigitizedPoints[std::size_t(k)].X, DigitizedPoints[std::size_t(k)].Y);
        SetPolylinePoints(form->CurrentPolyline, points);
    };
    h["ContourFormLoadGrid"] = [](const ClickArgs&) {
        if (ContourForm* form = WaitingForm().data()) form->LoadGrid();
    };
    h["ShowContourForm"] = [](const ClickArgs&) { ContourFormAfterDigitising({}); };
}

}  // namespace pelmo
