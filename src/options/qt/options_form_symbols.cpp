// The Symbols page of Tools > Options: the sizes of symbols, nodes and links with their
// previews, the variable line width and which elements the map shows.
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "map/map_logic.h"
#include "model/conversions.h"
#include "options/qt/options_form.h"
#include "options/qt/options_form_parts.h"
#include "resources/string_table.h"

namespace pelmo {

using namespace option_widgets;

namespace {

// The square previews of the Symbols page.
class SizePreview : public QWidget {
public:
    // The slider is read anew at each painting, so it must live as long as the preview; both are
    // children of the same frame.
    SizePreview(QWidget* parent, int kind, QSlider* slider) : QWidget(parent), kind_(kind), slider_(slider) {
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        // The size functions take the height of the primary screen; 768 is used when Qt reports no
        // screen.
        const double screen =
            QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size().height() : 768;
        const int32_t v = slider_->value();
        const QPointF c(width() / 2.0, height() / 2.0);
        p.setRenderHint(QPainter::Antialiasing);
        if (kind_ == 0) {
            const double h = SymbolPreviewHalfSize(v, screen);
            if (h <= 0) return;
            // Two triangles that meet at the centre. In the 40 by 40 square the centre is (20,
            // 20), so h = 10 puts the outer corners at x = 10 and x = 30, from y = 10 to y = 30.
            QPainterPath path;
            path.setFillRule(Qt::WindingFill);
            path.moveTo(c);
            path.lineTo(c + QPointF(h, h));
            path.lineTo(c + QPointF(h, -h));
            path.closeSubpath();
            path.moveTo(c);
            path.lineTo(c + QPointF(-h, -h));
            path.lineTo(c + QPointF(-h, h));
            path.closeSubpath();
            p.fillPath(path, Qt::black);
        } else if (kind_ == 1) {
            const double r = NodePreviewRadius(v, screen);
            if (r <= 0) return;
            p.setBrush(Qt::black);
            p.setPen(Qt::NoPen);
            p.drawEllipse(c, r, r);
        } else {
            const double w = LinkPreviewWidth(v, screen);
            if (w <= 0) return;
            // A width that rounds to 0 still shows, because Qt draws a pen of width 0 one pixel
            // wide.
            p.setPen(QPen(Qt::black, RoundHalfEven(w), Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(0, c.y()), QPointF(width(), c.y()));
        }
    }

private:
    int kind_;
    QSlider* slider_;
};

}  // namespace

// Two pages share one stack, the symbols themselves and the table of variable line widths, with a
// button on each to reach the other. Signals are connected before the model's values are set, so
// the previews follow the sliders from the start.
ucOptSymbols::ucOptSymbols(QWidget* parent) : OptionPage(parent) {
    setObjectName("ucOptSymbols");
    auto* stack = new QStackedWidget(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(stack);
    symbolsPart_ = new QWidget(stack);
    auto* layout = new QVBoxLayout(symbolsPart_);
    fraSize_ = Frame(symbolsPart_, "fraSize");
    auto* size = new QGridLayout(fraSize_);
    auto slider = [this](const char* name) {
        auto* s = new QSlider(Qt::Horizontal, fraSize_);
        s->setObjectName(name);
        s->setRange(0, 8);
        // A click in the groove moves one step instead of Qt's default of ten, which would jump
        // the whole range.
        s->setPageStep(1);
        s->setTickPosition(QSlider::TicksBelow);
        return s;
    };
    lblSizeSymbols_ = Label(fraSize_, "lblSizeSymbols");
    lblSizeNodes_ = Label(fraSize_, "lblSizeNodes");
    lblSizeLinks_ = Label(fraSize_, "lblSizeLinks");
    sldSizeSymbols = slider("sldSizeSymbols");
    sldSizeNodes = slider("sldSizeNodes");
    sldSizeLinks = slider("sldSizeLinks");
    QLabel* labels[] = {lblSizeSymbols_, lblSizeNodes_, lblSizeLinks_};
    QSlider* sliders[] = {sldSizeSymbols, sldSizeNodes, sldSizeLinks};
    // The index serves as grid row and as preview kind, so the order symbols, nodes, links in both
    // arrays must match the branches of paintEvent.
    for (int i = 0; i < 3; ++i) {
        previews_[i] = new SizePreview(fraSize_, i, sliders[i]);
        size->addWidget(labels[i], i, 0);
        size->addWidget(sliders[i], i, 1);
        size->addWidget(previews_[i], i, 2);
        // The overload of update without arguments drops the slider value, which paintEvent reads
        // for itself.
        connect(sliders[i], &QSlider::valueChanged, previews_[i], qOverload<>(&QWidget::update));
    }
    cmdShowDynWidth = new QPushButton(">>", fraSize_);
    cmdShowDynWidth->setObjectName("cmdShowDynWidth");
    cmdShowDynWidth->setAutoDefault(false);
    cmdShowDynWidth->setFixedWidth(40);
    // This cell already holds the links preview. chkLineWidth_Click shows one of the two and hides
    // the other.
    size->addWidget(cmdShowDynWidth, 2, 2);
    chkLineWidth = new QCheckBox(fraSize_);
    chkLineWidth->setObjectName("chkLineWidth");
    size->addWidget(chkLineWidth, 3, 0, 1, 3);
    layout->addWidget(fraSize_);
    fraShow_ = Frame(symbolsPart_, "fraShowElemnts");
    auto* show = new QVBoxLayout(fraShow_);
    chkShowCLPipes = new QCheckBox(fraShow_);
    chkShowCLPipes->setObjectName("chkShowCLPipes");
    chkShowDemandNodes = new QCheckBox(fraShow_);
    chkShowDemandNodes->setObjectName("chkShowDemandNodes");
    chkShowVirtualPipes = new QCheckBox(fraShow_);
    chkShowVirtualPipes->setObjectName("chkShowVirtualPipes");
    for (QCheckBox* b : {chkShowCLPipes, chkShowDemandNodes, chkShowVirtualPipes}) show->addWidget(b);
    layout->addWidget(fraShow_);
    layout->addStretch(1);
    // Added first, so this is the page the stack shows at the start.
    stack->addWidget(symbolsPart_);
    VarLineWidth = new ucOptVarLineWidth(stack);
    stack->addWidget(VarLineWidth);
    // Back from the table to the page.
    auto* back = new QPushButton("<<", VarLineWidth);
    back->setObjectName("cmdHideDynWidth");
    back->setAutoDefault(false);
    // The button goes into the table's own layout; the cast holds only while that layout is a
    // QVBoxLayout.
    static_cast<QVBoxLayout*>(VarLineWidth->layout())->addWidget(back, 0, Qt::AlignLeft);
    connect(back, &QPushButton::clicked, this, [this] { ShowLineWidthPage(false); });
    connect(cmdShowDynWidth, &QPushButton::clicked, this, [this] { ShowLineWidthPage(true); });
    connect(chkLineWidth, &QCheckBox::toggled, this, [this] { chkLineWidth_Click(); });

    SetCaptions();
    const SymbolFields f = SymbolFieldsOfModel();
    sldSizeNodes->setValue(f.nodes);
    sldSizeLinks->setValue(f.links);
    sldSizeSymbols->setValue(f.symbols);
    chkLineWidth->setChecked(f.dynamicWidth);
    // setChecked sends toggled only when the state changes, so with dynamicWidth false nothing
    // would have hidden the button; this call covers that case.
    chkLineWidth_Click();
    chkShowCLPipes->setChecked(f.valves);
    chkShowDemandNodes->setChecked(f.demandNodes);
    chkShowVirtualPipes->setChecked(f.virtualPipes);
}

// With variable widths on, the single link size gives way to the table: its slider is disabled,
// its preview hidden and the button to the table shown.
void ucOptSymbols::chkLineWidth_Click() {
    const bool on = chkLineWidth->isChecked();
    sldSizeLinks->setEnabled(!on);
    previews_[2]->setVisible(!on);
    cmdShowDynWidth->setVisible(on);
}

void ucOptSymbols::ShowLineWidthPage(bool show) {
    // symbolsPart_ was created with the stack as its parent, and the cast depends on that.
    auto* stack = static_cast<QStackedWidget*>(symbolsPart_->parentWidget());
    stack->setCurrentWidget(show ? static_cast<QWidget*>(VarLineWidth) : symbolsPart_);
}

void ucOptSymbols::SetCaptions() {
    static_cast<QGroupBox*>(fraSize_)->setTitle(S(280));
    static_cast<QGroupBox*>(fraShow_)->setTitle(S(2121));
    lblSizeSymbols_->setText(S(2220));
    lblSizeNodes_->setText(S(38));
    lblSizeLinks_->setText(S(284));
    chkLineWidth->setText(S(271));
    chkShowCLPipes->setText(S(2135));
    chkShowDemandNodes->setText(S(2138));
    chkShowVirtualPipes->setText(S(2139));
    VarLineWidth->SetCaptions();
}

int32_t ucOptSymbols::SaveSettings() {
    SymbolFields f;
    f.symbols = sldSizeSymbols->value();
    f.nodes = sldSizeNodes->value();
    f.links = sldSizeLinks->value();
    f.dynamicWidth = chkLineWidth->isChecked();
    f.valves = chkShowCLPipes->isChecked();
    f.demandNodes = chkShowDemandNodes->isChecked();
    f.virtualPipes = chkShowVirtualPipes->isChecked();
    // The link size is sent even while its slider is disabled, and the table's fields even when
    // the box is off.
    const PageStore r = StoreSymbolSettings(f, VarLineWidth->Fields(), ConfigWriter(), checkOnly_);
    if (r.result != 0) FocusField(r.focus);
    return r.result;
}

// Field numbers here are those of the line width table, so its page is brought up first; a widget
// on a hidden page does not get the focus.
void ucOptSymbols::FocusField(int32_t field) {
    ShowLineWidthPage(true);
    VarLineWidth->FocusField(field);
}

}  // namespace pelmo
