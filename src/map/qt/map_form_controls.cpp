// The map window's child controls: the picture box that hands its mouse, keys and focus to
// its window, the two legend boxes dragged over the map, and the side panel with its
// switches and its bar.
#include <QCheckBox>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>

#include "map/map_state.h"
#include "map/qt/map_form.h"
#include "map/qt/map_form_shared.h"
#include "platform/qt/qtext.h"
#include "resources/string_table.h"

namespace pelmo {

// ---------------------------------------------------------------------------------------
// Picture boxes

PictureBox::PictureBox(QWidget* parent, Qt::FocusPolicy focus) : QWidget(parent) {
    setFocusPolicy(focus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

bool PictureBox::event(QEvent* e) {
    const bool done = QWidget::event(e);
    // Qt puts a widget's new pointer on its window only when it saw the mouse come in over that
    // widget while it took input: a mouse that came in while the main window was held off (the
    // project's open) leaves the window showing the arrow, whatever mode the map arms. The
    // picture's pointer goes on the window itself while the mouse is over it.
    if (e->type() == QEvent::CursorChange && underMouse() && isEnabled() &&
        !QGuiApplication::overrideCursor())
        if (QWindow* shown = window()->windowHandle()) shown->setCursor(cursor());
    return done;
}

void PictureBox::paintEvent(QPaintEvent*) {
    // A repaint only copies the stored image.
    if (width() < 1 || height() < 1 || !Paint) return;
    QPainter p(this);
    Paint(p);
}

void PictureBox::mousePressEvent(QMouseEvent* e) {
    setFocus();
    if (MouseDown) MouseDown(e);
}

void PictureBox::mouseMoveEvent(QMouseEvent* e) {
    if (MouseMove) MouseMove(e);
}

void PictureBox::mouseReleaseEvent(QMouseEvent* e) {
    if (MouseUp) MouseUp(e);
}

void PictureBox::keyPressEvent(QKeyEvent* e) {
    if (KeyDown) KeyDown(e);
}

void PictureBox::keyReleaseEvent(QKeyEvent* e) {
    if (KeyUp) KeyUp(e);
}

void PictureBox::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    // A dialog or a menu over the window leaves the picture its window's focus: an armed mode
    // stays armed. Only a drag it cuts off, or the keyboard going elsewhere, ends one.
    const bool windowBehind = e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason;
    if (windowBehind && QGuiApplication::mouseButtons() == Qt::NoButton) return;
    if (LostFocus) LostFocus();
}

// ---------------------------------------------------------------------------------------
// Legend boxes

LegendBox::LegendBox(MapForm* form, int index, QWidget* parent)
    : QWidget(parent), form_(form), index_(index) {
    setObjectName(QString("LegendBox%1").arg(index));
    resize(int(1200 / kTwips), int(2055 / kTwips));
    move(int(120 / kTwips), int((index == 0 ? 120 : 2280) / kTwips));
}

void LegendBox::paintEvent(QPaintEvent*) {
    form_->PaintLegend(index_, this);
}

void LegendBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    dragging_ = true;
    grab_ = e->position().toPoint();
    form_->LegendDragOffsetX = grab_.x() * kTwips * form_->View.unitsPerTwipX;
    form_->LegendDragOffsetY = grab_.y() * kTwips * form_->View.unitsPerTwipY;
}

void LegendBox::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_) return;
    // The grabbed point follows the pointer; no bound is applied.
    move(mapToParent(e->position().toPoint()) - grab_);
}

void LegendBox::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        dragging_ = false;
    } else if (e->button() == Qt::RightButton) {
        if (index_ == 0)
            form_->ColorsNode();
        else
            form_->ColorsLink();
    }
}

void LegendBox::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    hide();
    form_->SetLegendChecked(index_, false);
}

// ---------------------------------------------------------------------------------------
// Side panel

Splitter::Splitter(QWidget* parent) : QWidget(parent) {
    setObjectName("Splitter1");
    setAutoFillBackground(true);
    fraShow_ = new QWidget(this);
    fraShow_->setObjectName("fraShow");
    const int tops[5] = {240, 600, 1080, 1440, 1920};
    for (int i = 0; i < 5; ++i) {
        auto* box = new QCheckBox(fraShow_);
        box->setObjectName(QString("chkShowElement%1").arg(i));
        box->setGeometry(int(120 / kTwips), int(tops[i] / kTwips), 150, int(255 / kTwips));
        connect(box, &QCheckBox::clicked, this, [this, i] {
            if (OptionChanged) OptionChanged(i);
        });
        chkShowElement[i] = box;
    }
    fraShow_->resize(170, int(2300 / kTwips));
    values_[0] = float(NodeSymbolSize);
    values_[2] = float(LinkLineWidth);
    values_[4] = float(LinkSymbolSize);
    chkShowElement[0]->setChecked(NodeSymbolSize > 0);
    chkShowElement[2]->setChecked(LinkLineWidth > 0);
    chkShowElement[4]->setChecked(LinkSymbolSize > 0);
    chkShowElement[1]->setChecked(ShowDemandNodes);
    chkShowElement[3]->setChecked(MapOptionFlags(34) > 0);
    ChangeLanguage();
    setCursor(Qt::ArrowCursor);
    setMouseTracking(true);
}

void Splitter::SetCaption(const QString& text) {
    caption_ = text;
    update();
}

bool Splitter::IsChecked(int index) const {
    return index >= 0 && index < 5 && chkShowElement[index]->isChecked();
}

float Splitter::Value(int index) const {
    return index >= 0 && index < 5 ? values_[index] : 0;
}

void Splitter::SetValue(int index, float value) {
    if (index >= 0 && index < 5) values_[index] = value;
}

void Splitter::ChangeLanguage() {
    SetCaption(ToQ(Str(2121)));
    const int32_t ids[5] = {38, 2148, 284, 2149, 993};
    for (int i = 0; i < 5; ++i) chkShowElement[i]->setText(ToQ(Str(ids[i])));
}

void Splitter::Hide() {
    if (width() > 8) {
        resize(8, height());
        if (Resized) Resized(true);
    }
}

int Splitter::DragWidth(int n, int m) {
    if (n < 42) return 7;
    if (n > m - 150) return n > m - 56 ? m - 7 : m - 150;
    return n;
}

void Splitter::resizeEvent(QResizeEvent*) {
    const int w = width();
    const bool content = w > 7;
    fraShow_->setVisible(content);
    if (content) fraShow_->setGeometry(4, 26, std::max(1, w - 7 - 8), fraShow_->height());
    if (Resized) Resized(false);
}

void Splitter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width(), h = height();
    if (w > 7) {
        // The title strip: the caption in white bold 8 point on the title-bar colour.
        const QRect title(2, 2, w - 7 - 2, 20);
        p.fillRect(title, palette().color(QPalette::Highlight));
        QFont font = p.font();
        font.setPointSizeF(8);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(title.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, caption_);
    }
    // The bar with its grip.
    const int x = w - 7;
    p.fillRect(x, 0, 7, h, QColor(244, 244, 239));
    p.setPen(QColor(129, 126, 115));
    p.drawLine(w - 1, 0, w - 1, h);
    p.setPen(QColor(220, 217, 200));
    p.drawLine(w - 2, 0, w - 2, h);
    const int x0 = x + 2, y0 = h / 2 - 11;
    p.drawRect(x0, y0, 4, 24);
    for (int k = 1; k <= 7; ++k) {
        p.setPen(QColor(132, 130, 120));
        p.drawRect(x0 + 1, y0 - 1 + 3 * k, 1, 1);
        p.setPen(QColor(244, 244, 239));
        p.drawPoint(x0 + 1, y0 - 1 + 3 * k);
    }
    p.setPen(QColor(132, 130, 120));
    p.drawLine(x0, y0 + 23, x0 + 3, y0 + 23);
}

void Splitter::mousePressEvent(QMouseEvent* e) {
    if (OnBar(e->position().toPoint())) setCursor(Qt::SplitHCursor);
}

void Splitter::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    setCursor(OnBar(p) || dragging_ ? Qt::SplitHCursor : Qt::ArrowCursor);
    if (!(e->buttons() & Qt::LeftButton) || (!dragging_ && !OnBar(p))) return;
    dragging_ = true;
    const int m = parentWidget() ? parentWidget()->width() : 1000;
    const int n = DragWidth(p.x(), m);
    if (n > 0) resize(n, height());
}

void Splitter::mouseReleaseEvent(QMouseEvent*) {
    if (!dragging_) return;
    dragging_ = false;
    setCursor(Qt::ArrowCursor);
    if (Resized) Resized(true);
}

void Splitter::mouseDoubleClickEvent(QMouseEvent* e) {
    if (OnBar(e->position().toPoint())) Hide();
}

}  // namespace pelmo
