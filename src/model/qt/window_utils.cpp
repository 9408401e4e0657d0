#include "model/qt/window_utils.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <stdexcept>

#include "model/app_objects.h"
#include "model/qt/number_rows.h"
#include "model/run_errors.h"
#include "model/value_limits.h"
#include "platform/qt/key_press.h"
#include "platform/qt/qtext.h"
#include "platform/qt/units.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {
namespace {
QPointer<QWidget> mainWindow;
}  // namespace

void SetAppMainWindow(QWidget* window) {
    mainWindow = window;
}
QWidget* AppMainWindow() {
    return mainWindow;
}

void SetTag(QObject* control, const std::string& tag) {
    control->setProperty("Tag", ToQ(tag));
}
std::string Tag(const QObject* control) {
    return FromQ(control->property("Tag").toString());
}

WindowPlacement PlacementOf(const QWidget* window) {
    const double tx = TwipsPerPixelX(window), ty = TwipsPerPixelY(window);
    const QRect g = window->geometry();
    return {g.x() * tx, g.y() * ty, g.height() * ty, g.width() * tx};
}

namespace {

// The size the window has when it shows: one that nobody has sized yet takes the size of
// its layout then.
QSize ShownSize(const QWidget* form) {
    if (form->isVisible() || form->testAttribute(Qt::WA_Resized)) return form->size();
    return form->sizeHint().expandedTo(form->minimumSize()).boundedTo(form->maximumSize());
}

// Centres the window again when it first shows, once its layout has sized it, unless it
// has been moved elsewhere since.
class CentreWhenShown : public QObject {
public:
    CentreWhenShown(QWidget* form, void (*centre)(QWidget*)) : QObject(form), centre_(centre) {
        form->installEventFilter(this);
    }
    void Placed(QPoint at) { placed_ = at; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == parent()) {
            auto* form = static_cast<QWidget*>(watched);
            form->removeEventFilter(this);
            if (form->pos() == placed_) centre_(form);
            deleteLater();
        }
        return false;
    }

private:
    void (*centre_)(QWidget*);
    QPoint placed_;
};

void MoveCentred(QWidget* form, int x, int y, void (*centre)(QWidget*)) {
    form->move(x, y);
    if (form->isVisible()) return;
    CentreWhenShown* pending = nullptr;
    for (QObject* child : form->children())
        if ((pending = dynamic_cast<CentreWhenShown*>(child))) break;
    if (!pending) pending = new CentreWhenShown(form, centre);
    pending->Placed(form->pos());
}

}  // namespace

void CenterForm(QWidget* form) {
    const double tx = TwipsPerPixelX(form), ty = TwipsPerPixelY(form);
    WindowPlacement main{};
    if (QWidget* m = AppMainWindow()) main = PlacementOf(m);
    const QSize size = ShownSize(form);
    double left = 0, top = 0;
    CenterFormPosition(main.left, main.top, main.width, main.height, size.width() * tx, size.height() * ty,
                       ScreenWidthTwips(), ScreenHeightTwips(), left, top);
    MoveCentred(form, int(left / tx), int(top / ty), &CenterForm);
}

void EnumMonitors() {
    PrimaryMonitor = {};
    SecondaryMonitor = {};
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        MonitorRecord record{g.x(), g.y(), g.width(), g.height(), true};
        if (screen == primary)
            PrimaryMonitor = record;
        else if (!SecondaryMonitor.found)
            SecondaryMonitor = record;
    }
}

void CenterFormOnMonitor(QWidget* form) {
    // Every Qt platform places windows on monitors, so the centring on the main window's
    // monitor is always used.
    EnumMonitors();
    const double t = TwipsPerPixelX(form);
    const QSize size = ShownSize(form);
    double left = 0, top = 0;
    CenterOnMonitorPosition(ReadAppWindowPosition(), t, size.width() * t, size.height() * t, left, top);
    MoveCentred(form, int(left / t), int(top / t), &CenterFormOnMonitor);
}

void RestoreAppWindow(QWidget* window) {
    std::optional<int32_t> state = ReadAppWindowState();
    if (!state) {
        ShowErrorMessage(kErrTypeMismatch, vbExclamation, DisplayName());
        return;
    }
    window->setWindowState(Qt::WindowNoState);
    // A placement the file cannot give has been told (naming the file and the key); the
    // window keeps its own then.
    const std::vector<std::string> entries = ReadAppWindowPosition();
    if (std::optional<WindowPlacement> p = ParseAppWindowPosition(entries)) {
        const double tx = TwipsPerPixelX(window), ty = TwipsPerPixelY(window);
        WindowPlacement pixels{p->left / tx, p->top / ty, p->height / ty, p->width / tx};
        // A place no screen shows (another monitor's, or numbers far off) is brought onto
        // the screen, and told once.
        std::vector<ScreenArea> screens;
        for (const QScreen* screen : QGuiApplication::screens()) {
            const QRect free = screen->availableGeometry();
            const ScreenArea area{double(free.x()), double(free.y()), double(free.width()),
                                  double(free.height())};
            if (screen == QGuiApplication::primaryScreen())
                screens.insert(screens.begin(), area);
            else
                screens.push_back(area);
        }
        if (const ScreenArea* on = FitOntoScreens(pixels, screens))
            TellWindowBroughtOntoScreen(entries, *on, pixels, tx, ty);
        window->setGeometry(int(pixels.left), int(pixels.top), int(pixels.width), int(pixels.height));
    }
    if (*state == 2)
        window->showMaximized();
    else
        window->show();
}

void SaveAppWindow(QWidget* window) {
    if (window->isMinimized()) return;
    WriteAppWindowPlacement(window->isMaximized() ? 2 : 0, PlacementOf(window));
}

bool SetFormAlpha(QWidget* form, uint8_t alpha) {
    form->setWindowOpacity(alpha / 255.0);
    return true;
}

void FadeOutForm(QWidget* form) {
    QElapsedTimer clock;
    clock.start();
    QPointer<QWidget> guarded(form);
    for (int alpha = 255; alpha >= 0; alpha -= 5) {
        if (!guarded) return;
        SetFormAlpha(guarded, uint8_t(alpha));
        if (clock.elapsed() >= 5000) return;
        QCoreApplication::processEvents();
    }
}

QString TipText(int32_t id) {
    std::string text = Str(id);
    std::erase(text, '&');
    return ToQ(text);
}

void ApplyResourceCaptions(QWidget* form) {
    if (int32_t id = CaptionIdOfTag(Tag(form))) form->setWindowTitle(ToQ(Str(id)));
    for (QWidget* control : form->findChildren<QWidget*>()) {
        const int32_t id = CaptionIdOfTag(Tag(control));
        if (id > 0) {
            if (auto* box = qobject_cast<QGroupBox*>(control))
                box->setTitle(ToQ(Str(id)));
            else if (auto* label = qobject_cast<QLabel*>(control))
                label->setText(ToQ(Str(id)));
            else if (qobject_cast<QPushButton*>(control) || qobject_cast<QCheckBox*>(control) ||
                     qobject_cast<QRadioButton*>(control))
                static_cast<QAbstractButton*>(control)->setText(ToQ(Str(id)));
        } else if (auto* toolbar = qobject_cast<QToolBar*>(control)) {
            for (QAction* button : toolbar->actions())
                if (int32_t tip = CaptionIdOfTag(Tag(button))) button->setToolTip(TipText(tip));
        }
        if (id > 0 && (qobject_cast<QLineEdit*>(control) || qobject_cast<QTextEdit*>(control) ||
                       qobject_cast<QPlainTextEdit*>(control)))
            control->setToolTip(ToQ(Str(id)));
    }
}

TextBoxState TextBoxStateOf(const QLineEdit* box) {
    TextBoxState state;
    state.text = FromQ(box->text());
    if (box->hasSelectedText()) {
        state.selStart = box->selectionStart();
        state.selLength = int32_t(box->selectedText().size());
    } else {
        state.selStart = box->cursorPosition();
    }
    state.backColor = FromQColor(box->palette().color(QPalette::Base));
    return state;
}

void ApplyTextBoxState(QLineEdit* box, const TextBoxState& state) {
    const QString text = ToQ(state.text);
    if (box->text() != text) box->setText(text);
    if (state.selLength > 0)
        box->setSelection(state.selStart, state.selLength);
    else
        box->setCursorPosition(state.selStart);
    if (FromQColor(box->palette().color(QPalette::Base)) != state.backColor) {
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base, ToQColor(state.backColor));
        box->setPalette(palette);
    }
}

int32_t FilterNumericKey(QLineEdit* box, int16_t& keyAscii, bool allowDecimal, bool allowNegative,
                         bool allowExponent, bool fileNameMode) {
    TextBoxState state = TextBoxStateOf(box);
    const int32_t result =
        FilterNumericKey(state, keyAscii, allowDecimal, allowNegative, allowExponent, fileNameMode);
    ApplyTextBoxState(box, state);
    return result;
}

// A refused key only beeps, and a beep unheard leaves the user believing the key went in
// ("0.25" read as 25): the box says beside itself what it takes.
void TellRefusedKey(QLineEdit* box, int16_t typed, int16_t after, int32_t textId) {
    if (typed == 0 || after != 0) return;
    QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), ToQ(Str(textId)), box);
}

namespace {
// The key filter a box has, as the id of the tip it tells a refused key with; the paste
// guard checks a paste against it. And whether the box has its paste guard.
const char* const kKeyFilter = "pelmoKeyFilter";
const char* const kPasteGuard = "pelmoPasteGuard";
}  // namespace

// KEEP-UNUSED: the census of the windows' boxes reads it.
bool HasKeyFilter(const QWidget* box) {
    return box && box->property(kKeyFilter).isValid();
}

// KEEP-UNUSED: the census of the windows' boxes reads it.
bool HasPasteGuard(const QWidget* box) {
    return box && box->property(kPasteGuard).toBool();
}

void AttachNumericKeyFilter(QLineEdit* box, bool allowDecimal, bool allowNegative, bool allowExponent,
                            bool fileNameMode) {
    if (!fileNameMode) MarkNumberBox(box);
    // File-name mode with a decimal and a minus refuses no key.
    box->setProperty(kKeyFilter, fileNameMode   ? (allowDecimal && allowNegative ? 0 : kFileNameKeys)
                                 : allowDecimal ? kNumberKeys
                                                : kWholeNumberKeys);
    OnKeyPress(box, [box, allowDecimal, allowNegative, allowExponent, fileNameMode](int16_t& key) {
        const int16_t typed = key;
        FilterNumericKey(box, key, allowDecimal, allowNegative, allowExponent, fileNameMode);
        // A minus where the box takes one has done its work (the sign turned) before it goes.
        if (typed == '-' && allowNegative) return;
        TellRefusedKey(box, typed, key,
                       fileNameMode   ? kFileNameKeys
                       : allowDecimal ? kNumberKeys
                                      : kWholeNumberKeys);
    });
}

void AttachKeyFilter(QLineEdit* box, void (*filter)(int16_t& keyAscii)) {
    if (filter != FilterFileNameKey) MarkNumberBox(box);
    box->setProperty(kKeyFilter, filter == FilterFileNameKey ? kFileNameKeys
                                 : filter == FilterDigitKey  ? kWholeNumberKeys
                                                             : kNumberKeys);
    OnKeyPress(box, [box, filter](int16_t& key) {
        const int16_t typed = key;
        filter(key);
        TellRefusedKey(box, typed, key,
                       filter == FilterFileNameKey ? kFileNameKeys
                       : filter == FilterDigitKey  ? kWholeNumberKeys
                                                   : kNumberKeys);
    });
}

namespace {

class TextBoxGuard : public QObject {
public:
    TextBoxGuard(QLineEdit* box, std::string caption, std::function<std::string(const std::string&)> check)
        : QObject(box), box_(box), caption_(std::move(caption)), check_(std::move(check)) {
        box->installEventFilter(this);
        box->setProperty(kPasteGuard, true);
        lastGood_ = box->text();
        connect(box, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (FirstOutsideCp1252(text.toStdString()).empty()) lastGood_ = text;
        });
        // Whatever way a character reached the box (a drop, an input method, the context
        // menu's control characters), one the files cannot hold goes again.
        connect(box, &QLineEdit::textEdited, this, [this](const QString& text) {
            const std::string outside = FirstOutsideCp1252(text.toStdString());
            if (outside.empty()) return;
            box_->setText(lastGood_);
            QTimer::singleShot(0, this, [this, outside] { Tell(OutsideCodePageText(caption_, outside)); });
        });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(event);
                if (key->matches(QKeySequence::Paste)) {
                    Paste(QClipboard::Clipboard);
                    return true;
                }
                const std::string outside = FirstOutsideCp1252(key->text().toStdString());
                if (outside.empty()) return false;
                Tell(OutsideCodePageText(caption_, outside));
                return true;
            }
            case QEvent::ContextMenu: {
                // The box's own menu, its Paste going through the same checks.
                QMenu* menu = box_->createStandardContextMenu();
                menu->setAttribute(Qt::WA_DeleteOnClose);
                if (auto* paste = menu->findChild<QAction*>("edit-paste")) {
                    disconnect(paste, &QAction::triggered, nullptr, nullptr);
                    connect(paste, &QAction::triggered, this, [this] { Paste(QClipboard::Clipboard); });
                }
                menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
                return true;
            }
            case QEvent::MouseButtonRelease:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton &&
                    QGuiApplication::clipboard()->supportsSelection()) {
                    Paste(QClipboard::Selection);
                    return true;
                }
                return false;
            default:
                return false;
        }
    }

private:
    void Tell(const std::string& text) { MsgBox(text, vbExclamation, AppObject().Name); }

    void Paste(QClipboard::Mode mode) {
        if (box_->isReadOnly() || !box_->isEnabled()) return;
        QString pasted = QGuiApplication::clipboard()->text(mode);
        // A copied cell or line brings its line end along.
        while (pasted.endsWith('\n') || pasted.endsWith('\r')) pasted.chop(1);
        if (pasted.contains('\n') || pasted.contains('\r')) return Tell(caption_ + ": " + Str(2071));
        const std::string outside = FirstOutsideCp1252(pasted.toStdString());
        if (!outside.empty()) return Tell(OutsideCodePageText(caption_, outside));
        // What the key filter refuses typed is refused pasted.
        if (box_->property(kKeyFilter).toInt() == kFileNameKeys)
            if (const std::string chars = FileNameForbiddenChars(FromQ(pasted)); !chars.empty())
                return Tell(caption_ + ": " + StrFilled(2182, {chars}));
        // The box's text as the paste would leave it.
        QString after = box_->text();
        const int start = box_->hasSelectedText() ? box_->selectionStart() : box_->cursorPosition();
        const int length = box_->hasSelectedText() ? int(box_->selectedText().size()) : 0;
        after.replace(start, length, pasted);
        if (after.size() > box_->maxLength()) {
            std::string why = Str(2070);
            ReplaceText(why, "%1", std::to_string(box_->maxLength()));
            ReplaceText(why, "%2", std::to_string(after.size()));
            return Tell(caption_ + ": " + why);
        }
        if (check_) {
            const std::string why = check_(FromQ(after));
            if (!why.empty()) return Tell(why);
        }
        box_->insert(pasted);
    }

    static void ReplaceText(std::string& text, const char* mark, const std::string& value) {
        if (const std::size_t at = text.find(mark); at != std::string::npos) text.replace(at, 2, value);
    }

    QLineEdit* box_;
    std::string caption_;
    std::function<std::string(const std::string&)> check_;
    QString lastGood_;
};

}  // namespace

void GuardTextBox(QLineEdit* box, const std::string& caption,
                  std::function<std::string(const std::string& text)> check) {
    new TextBoxGuard(box, caption, std::move(check));
}

namespace {

// The window to make active once the area is enabled again.
class PendingActivation : public QObject {
public:
    explicit PendingActivation(QMdiArea* area) : QObject(area), area_(area) {
        setObjectName("PendingActivation");
        area->installEventFilter(this);
    }
    QPointer<QMdiSubWindow> window;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == area_ && event->type() == QEvent::EnabledChange && area_->isEnabled() && window) {
            QMdiSubWindow* w = window;
            window = nullptr;
            area_->setActiveSubWindow(w);
        }
        return false;
    }

private:
    QMdiArea* area_;
};

}  // namespace

void ActivateSubWindow(QMdiSubWindow* window) {
    QMdiArea* area = window ? window->mdiArea() : nullptr;
    if (!area) return;
    window->raise();
    area->setActiveSubWindow(window);
    auto* pending = area->findChild<PendingActivation*>("PendingActivation", Qt::FindDirectChildrenOnly);
    if (area->activeSubWindow() == window) {
        if (pending) pending->window = nullptr;
        return;
    }
    if (!pending) pending = new PendingActivation(area);
    pending->window = window;
}

}  // namespace pelmo
