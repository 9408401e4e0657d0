/*
 * Shows one graph held in data_, which the constructor fills once and a curve window fills again
 * on request. Painting, resizing and focus all end in RenderInto, which draws data_ into image_
 * and matches the window's background to the colour the drawing returns. Clipboard copies and
 * print-outs take the same data_ to targets of their own. Whenever the texts are made again, the
 * titles shown before are compared with built_, so that what the user typed survives a new time
 * step or language.
 */
#include "graphs/qt/graph_form.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <memory>

#include "calc/results_times.h"
#include "graphs/graph_drawing.h"
#include "graphs/graph_printing.h"
#include "graphs/pump_curve.h"
#include "graphs/qt/graph_options_form.h"
#include "graphs/qt/painter_plot_target.h"
#include "map/qt/map_form.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/run_errors.h"
#include "platform/clipboard.h"
#include "platform/common_dialog.h"
#include "platform/qt/printer_port.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qtext.h"
#include "platform/qt/units.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/project_printer.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/page_setup_form.h"
#include "shell/qt/printer_commands.h"
#include "shell/shell_state.h"

namespace pelmo {
namespace {

// The strip along the lower edge that holds the absolute-values box, in twips.
constexpr double kStripTwips = 400;

// The pages of one print-out on the program's printer: the copies are pages of one document.
class PortPrinter : public GraphPrinter {
public:
    explicit PortPrinter(GraphForm& form) : form_(form) {}
    PlotTarget* BeginDoc() override {
        QPainter* painter = PrinterPort::Current().BeginDoc();
        if (!painter) {
            // A start the user cancelled is not a failure, so PrintButton_Click stays silent about
            // it; only a start that failed otherwise leads to the message.
            failed_ = !PrinterPort::Current().BeginCancelled();
            return nullptr;
        }
        page_ = std::make_unique<PainterPlotTarget>(*painter);
        return page_.get();
    }
    PlotTarget* NewPage() override {
        // Without a page_ no document was begun, and asking for a further page counts as a
        // failure. The target made in BeginDoc serves every later page as well.
        if (!page_ || !PrinterPort::Current().NewPage()) {
            failed_ = true;
            return nullptr;
        }
        return page_.get();
    }
    void EndDoc() override {
        // The target draws through the document's painter, so it is let go before that document is
        // ended.
        page_.reset();
        if (!PrinterPort::Current().EndDoc()) failed_ = true;
    }
    void Repaint() override { form_.DrawGraph(); }
    bool Failed() const { return failed_; }

private:
    GraphForm& form_;
    std::unique_ptr<PainterPlotTarget> page_;
    bool failed_ = false;
};

}  // namespace

GraphPicture::GraphPicture(GraphForm& form) : QWidget(&form), form_(form) {
    setObjectName("picGraph");
    // Qt then skips erasing the widget before a paint, which works because paintEvent covers the
    // whole surface with an image of at least the widget's size.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GraphPicture::paintEvent(QPaintEvent*) {
    // The graph is drawn anew on each paint, so a change to data_ needs no more than an update()
    // to appear.
    form_.RenderInto(form_.image_);
    QPainter painter(this);
    painter.drawImage(0, 0, form_.image_);
}

void GraphPicture::mousePressEvent(QMouseEvent* event) {
    form_.picGraph_MouseDown(event->button() == Qt::RightButton  ? 2
                             : event->button() == Qt::LeftButton ? 1
                                                                 : 4);
}

GraphForm::GraphForm(QWidget* parent) : QWidget(parent) {
    setObjectName("GraphForm");
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    picGraph = new GraphPicture(*this);
    chkAbsoluteValues = new QCheckBox(ToQ(Str(249)), this);
    chkAbsoluteValues->setObjectName("chkAbsoluteValues");
    chkAbsoluteValues->setAutoFillBackground(true);
    chkAbsoluteValues->adjustSize();
    chkAbsoluteValues->setVisible(GraphKind == kGraphLinkSeries);
    connect(chkAbsoluteValues, &QCheckBox::toggled, this, [this] { chkAbsoluteValues_Click(); });
    auto hidden = [this](const char* name, auto handler) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->hide();
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    ClipButton = hidden("ClipButton", [this] { ClipButton_Click(); });
    PrintButton = hidden("PrintButton", [this] { PrintButton_Click(); });
    OptionButton = hidden("OptionButton", [this] { OptionButton_Click(); });
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->hide();
    SetBackground(kGraphWhite);
    resize(sizeHint());

    // When there is nothing to show, the window stays without caption and built_ stays empty; the
    // child widgets exist by then, so later events still find them.
    if (!InitGraph(data_)) return;
    Label1->setText(QString::number(GraphKind));
    built_ = ShownTexts();
    ShowCaption();
}

bool GraphForm::AbsoluteValues() const {
    return chkAbsoluteValues->isChecked();
}

void GraphForm::ShowCaption() {
    setWindowTitle(ToQ(data_.Caption));
}

void GraphForm::SetBackground(int32_t color) {
    const QColor c = ToQColor(color);
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(chkAbsoluteValues)}) {
        // RenderInto calls this from within a paint, and a changed palette asks Qt for another
        // repaint; an unchanged colour is therefore left alone.
        if (w->palette().color(QPalette::Window) == c) continue;
        QPalette p = w->palette();
        p.setColor(QPalette::Window, c);
        w->setPalette(p);
    }
}

void GraphForm::RenderInto(QImage& image) {
    // A picture with no width or height still gets a 1 by 1 image, since a painter cannot open on
    // an empty one.
    const QSize size = picGraph->size().expandedTo(QSize(1, 1));
    if (image.size() != size) image = QImage(size, QImage::Format_RGB32);
    int32_t background = kGraphWhite;
    {
        // The inner block ends the target before the image is used elsewhere, for instance by
        // paintEvent, which paints it on the widget.
        PainterPlotTarget target(image);
        background = pelmo::DrawGraph(data_, target, AbsoluteValues());
    }
    SetBackground(background);
}

void GraphForm::DrawGraph() {
    RenderInto(image_);
    picGraph->update();
}

void GraphForm::Refresh() {
    DrawGraph();
}

void GraphForm::InitPumpCurve2(int) {
    if (data_.GraphSort != kGraphCurve || data_.SelectedItems.empty()) return;
    // The window shows its own link, found again by its name should the network have
    // changed; a link that is gone leaves the last curve in place.
    int32_t link = data_.SelectedItems.front();
    const std::string& name = data_.ItemNames.front();
    // An index alone is not enough: if an earlier link was removed, index 7 may now belong to
    // another link, and the differing name starts the search.
    if (!LinkNames.InRange(link) || link > LinkCount || CleanString(LinkNames(link), false) != name)
        link = FindLinkIndex(name);
    if (link < 1 || link > LinkCount) return;
    // Stored before the curve is read, because pelmo::InitPumpCurve2 takes its link from
    // SelectedItems and not from an argument.
    data_.SelectedItems.front() = link;
    // Taken before the reading, which overwrites the caption and both axis titles.
    const Texts shown = ShownTexts();
    pelmo::InitPumpCurve2(data_, LinkCurveNumbers.InRange(link) ? LinkCurveNumbers(link) : 0);
    KeepUserTexts(shown);
    ShowCaption();
}

void GraphForm::KeepUserTexts(const Texts& shown) {
    // Noted before the user's texts go back in, so built_ never takes those over. With built_
    // "Pump A" and a typed caption "Mine", a reading that makes "Pump A 2:00" ends with "Mine"
    // shown and "Pump A 2:00" in built_, so the next round still sees a difference.
    const Texts made = ShownTexts();
    if (shown.caption != built_.caption) data_.Caption = shown.caption;
    if (shown.xTitle != built_.xTitle) data_.Xaxis.Title = shown.xTitle;
    if (shown.yTitle != built_.yTitle) data_.Yaxis.Title = shown.yTitle;
    built_ = made;
}

void GraphForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) RenewTexts();
}

void GraphForm::RenewTexts() {
    chkAbsoluteValues->setText(ToQ(Str(249)));
    chkAbsoluteValues->adjustSize();
    if (data_.GraphSort == kGraphCurve) {
        // A curve's texts are made together with its points, so the library is read again; the
        // other graphs only need their texts rebuilt from data_. The argument is ignored.
        InitPumpCurve2(0);
    } else if (data_.GraphSort != 0) {
        const Texts shown = ShownTexts();
        data_.Caption = SeriesCaption(data_);
        data_.Xaxis.Title = SeriesTimeTitle();
        data_.Yaxis.Title = SeriesValueTitle(data_);
        KeepUserTexts(shown);
        ShowCaption();
    }
    DrawGraph();
}

void GraphForm::chkAbsoluteValues_Click() {
    DrawGraph();
}

void GraphForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void GraphForm::Form_Resize() {
    const double tpp = TwipsPerPixelY(this);
    // A window no higher than the strip leaves no room for the picture, and a hidden one is laid
    // out by showEvent later.
    if (height() * tpp <= kStripTwips || width() == 0 || !isVisible()) return;
    // At 15 twips per pixel, 400 / 15 + 0.5 is cut to a strip of 27 pixels, and the 40 twips below
    // the box become 3.
    const int strip = int(kStripTwips / tpp + 0.5);
    chkAbsoluteValues->move(width() - chkAbsoluteValues->width(),
                            height() - chkAbsoluteValues->height() - int(40 / tpp + 0.5));
    picGraph->setGeometry(0, 0, width(), height() - strip);
    DrawGraph();
}

void GraphForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shownOnce_) {
        // Set before maximising, which can bring further show events; a window shown again later
        // keeps the state the user gave it.
        shownOnce_ = true;
        // A new graph takes the map window's state, unless the map is minimised.
        auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
        MapForm* map = TheMapForm();
        auto* mapFrame = map ? qobject_cast<QMdiSubWindow*>(map->parentWidget()) : nullptr;
        if (frame && mapFrame && mapFrame->isMaximized()) frame->showMaximized();
    }
    // Resizes that came before the window was visible were passed over, so the first layout
    // happens here.
    Form_Resize();
}

void GraphForm::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    Form_Resize();
}

void GraphForm::keyPressEvent(QKeyEvent* event) {
    if ((event->modifiers() & Qt::ControlModifier) &&
        (event->key() == Qt::Key_C || event->key() == Qt::Key_Insert)) {
        // Goes through the hidden button, so the keys and the menu share one path.
        ClipButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void GraphForm::ClipButton_Click() {
    Ui().SetMousePointer(vbHourglass);
    try {
        // Brings image_ to the picture's present size, which the copy then takes over.
        DrawGraph();
        // The copy carries the graph's title, which on the screen is the window's caption.
        QImage copy(image_.size(), QImage::Format_RGB32);
        {
            PainterPlotTarget target(copy);
            pelmo::DrawGraph(data_, target, AbsoluteValues(), data_.Caption);
        }
        Clipboard().Clear();
        Clipboard().SetImage(FromQImage(copy));
    } catch (const std::exception&) {
        // Copying is best effort: a failing clipboard keeps what it held.
    }
    // Placed after the handler so that the hourglass also goes away when copying failed.
    Ui().SetMousePointer(vbDefault);
}

void GraphForm::picGraph_MouseDown(int32_t button) {
    if (button != 2) return;
    // The popup's source is noted in shared state before the popup is opened.
    PopupSourceForm = this;
    PopupSourceKind = "Picture";
    if (MDIMain* main = MainWindow()) main->EditPopup_Click();
}

void GraphForm::PrintButton_Click() {
    EnsurePrinterSettings(this, FormatTimeLabel());
    GraphPrintOptions options;
    // Turns null if the window is destroyed while the settings are open; the members may be
    // touched only after that check.
    const QPointer<GraphForm> self(this);
    // The printer settings run a loop of their own: the graph is found again after them.
    if (!SetPrintOptions(true, options.header, options.margins) || !self) {
        UnloadPageForm();
        return;
    }
    options.titles = GraphPrintTitles(data_);
    // The colour choice is read from the page form's control, so this must come before
    // UnloadPageForm.
    PageForm* page = PageFormInstance();
    options.colour = page && page->ColorPrint->isChecked();
    // A copy count of zero or less, or missing printer settings, falls back to the count of the
    // common dialog.
    options.copies =
        PrinterSettings && PrinterSettings->Copies > 0 ? PrinterSettings->Copies : ComDlg().Copies;
    PortPrinter printer(*this);
    PrintGraphCopies(data_, printer, options);
    UnloadPageForm();
    if (printer.Failed())
        MsgBox(Str(2725) + " " + PrinterPort::Current().DeviceName(), vbExclamation, DisplayName());
    // The axes printing set show from now on.
    DrawGraph();
}

void GraphForm::OptionButton_Click() {
    ShowGraphOptions(*this);
}

}  // namespace pelmo
