#include "model/qt/window_utils.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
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
#include "platform/qt/text_paste.h"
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
    // Enter and Escape type nothing: the box or its window acts on them, none is refused.
    if (typed == 0 || typed == 13 || typed == 27 || after != 0) return;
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

// A refusal told once the event or slot that met it has returned: the box (a grid's cell
// editor above all) may be taken down while a message is up.
void TellLater(const std::string& why) {
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [why] { MsgBox(why, vbExclamation, AppObject().Name); });
}

// Whether the text holds a control character that the box takes from no key: in a one-line
// box any, in a multi-line box any but a line end, and a tab where Tab moves the focus.
std::string ControlNoKeyTypes(const QWidget* box, const std::string& text) {
    const auto* plain = qobject_cast<const QPlainTextEdit*>(box);
    const auto* rich = qobject_cast<const QTextEdit*>(box);
    if (!plain && !rich) return FirstControlCharacter(text);
    const bool tabTyped = plain ? !plain->tabChangesFocus() : !rich->tabChangesFocus();
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\n' && !(u == '\t' && tabTyped)) || u == 0x7F)
            return FirstControlCharacter(std::string_view(&c, 1));
    }
    return {};
}

// The text boxes' own checks of a paste, for the one-line boxes made with a key filter or a
// paste check of their own.
class TextBoxGuard : public QObject {
public:
    TextBoxGuard(QLineEdit* box, std::function<std::string(const std::string&)> check)
        : QObject(box), box_(box), check_(std::move(check)) {
        box->setProperty(kPasteGuard, true);
        lastGood_ = box->text();
        connect(box, &QLineEdit::textChanged, this, [this](const QString& text) {
            const std::string utf8 = text.toStdString();
            if (FirstOutsideCp1252(utf8).empty() && FirstControlCharacter(utf8).empty()) lastGood_ = text;
        });
        // Whatever way a character reached the box (an input method, say), one the files cannot
        // hold or no key types goes again.
        connect(box, &QLineEdit::textEdited, this, [this](const QString& text) {
            const std::string utf8 = text.toStdString();
            std::string why;
            if (const std::string outside = FirstOutsideCp1252(utf8); !outside.empty())
                why = OutsideCodePageText(Caption(), outside);
            else if (const std::string control = FirstControlCharacter(utf8); !control.empty())
                why = ArrivedControlText(Caption(), control);
            if (why.empty()) return;
            box_->setText(lastGood_);
            TellLater(why);
        });
        // What arrives by a paste or a drop: the checks of every box (text_paste.h), then the
        // box's own on its whole text as the paste would leave it.
        if (check_)
            SetBoxPasteCheck(box, [this](QWidget* target, const QString& pasted) {
                return check_(FromQ(TextAfterPaste(target, pasted)));
            });
    }

private:
    std::string Caption() const { return FromQ(BoxCaptionOf(box_)); }

    QLineEdit* box_;
    std::function<std::string(const std::string&)> check_;
    QString lastGood_;
};

// A caption as the user reads it: no "&" of a mnemonic, no "..." of a dialog item, no ":".
std::string PlainCaptionText(QString text) {
    text.remove("[*]");
    text.remove(QRegularExpression("&(?!&)"));
    text.replace("&&", "&");
    text = text.trimmed();
    while (text.endsWith('.') || text.endsWith(':')) text.chop(1);
    return FromQ(text.trimmed());
}

// The window a box is part of: a window of its own, or one of the main window's area.
QWidget* WindowOfBox(QWidget* box) {
    QWidget* w = box;
    while (!w->isWindow() && w->parentWidget() && !qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        w = w->parentWidget();
    return w;
}

// A box by the caption its guard was given, else by its label, else by its window.
std::string BoxCaption(QWidget* box) {
    if (const QString caption = BoxCaptionOf(box); !caption.isEmpty()) return FromQ(caption);
    QWidget* window = WindowOfBox(box);
    // Its label, or the label of the list or spin box it is the box of.
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->buddy() == box || (label->buddy() && label->buddy() == box->parentWidget() &&
                                      !qobject_cast<QLineEdit*>(box->parentWidget())))
            return PlainCaptionText(label->text());
    // The frame it stands in alone.
    for (QWidget* w = box->parentWidget(); w && w != window; w = w->parentWidget())
        if (auto* frame = qobject_cast<QGroupBox*>(w); frame && !frame->title().isEmpty()) {
            if (frame->findChildren<QLineEdit*>().size() == 1) return PlainCaptionText(frame->title());
            break;
        }
    return PlainCaptionText(window->windowTitle());
}

}  // namespace

void GuardTextBox(QLineEdit* box, const std::string& caption,
                  std::function<std::string(const std::string& text)> check) {
    SetBoxCaption(box, ToQ(caption));
    new TextBoxGuard(box, std::move(check));
}

std::string ArrivingTextRefusal(QWidget* box, const QString& pasted) {
    const std::string utf8 = pasted.toStdString();
    auto* line = qobject_cast<QLineEdit*>(box);
    if (line && pasted.contains('\n')) return BoxCaption(box) + ": " + Str(2071);
    if (const std::string control = ControlNoKeyTypes(box, utf8); !control.empty())
        return ArrivedControlText(BoxCaption(box), control);
    if (const std::string outside = FirstOutsideCp1252(utf8); !outside.empty())
        return OutsideCodePageText(BoxCaption(box), outside);
    if (!line) return {};
    // What the key filter refuses typed is refused pasted.
    if (line->property(kKeyFilter).toInt() == kFileNameKeys)
        if (const std::string chars = FileNameForbiddenChars(FromQ(pasted)); !chars.empty())
            return BoxCaption(box) + ": " + StrFilled(2182, {chars});
    const qsizetype after = TextAfterPaste(box, pasted).size();
    if (after > line->maxLength()) {
        std::string why = Str(2070);
        for (const auto& [mark, value] :
             {std::pair<const char*, std::string>{"%1", std::to_string(line->maxLength())},
              {"%2", std::to_string(after)}})
            if (const std::size_t at = why.find(mark); at != std::string::npos) why.replace(at, 2, value);
        return BoxCaption(box) + ": " + why;
    }
    return {};
}

namespace {

// What a key or an input method brings into any text box, before the box takes it.
class TypedTextGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool key = event->type() == QEvent::KeyPress;
        if (!key && event->type() != QEvent::InputMethod) return false;
        QWidget* box = TypedBoxOf(watched);
        if (!box) return false;
        const QString text = key ? static_cast<QKeyEvent*>(event)->text()
                                 : static_cast<QInputMethodEvent*>(event)->commitString();
        if (text.isEmpty()) return false;
        if (const std::string outside = FirstOutsideCp1252(text.toStdString()); !outside.empty()) {
            TellLater(OutsideCodePageText(BoxCaption(box), outside));
            return true;
        }
        const auto modifiers = key ? static_cast<QKeyEvent*>(event)->modifiers() : Qt::NoModifier;
        if (key && !qobject_cast<QLineEdit*>(box) && !(modifiers & (Qt::ControlModifier | Qt::AltModifier)))
            return BeyondLines(box, static_cast<QKeyEvent*>(event));
        // A character beyond what the box holds: QLineEdit drops it without a word.
        auto* line = qobject_cast<QLineEdit*>(box);
        if (line && text.at(0).isPrint() &&
            !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
            line->text().size() - line->selectedText().size() + text.size() > line->maxLength())
            QToolTip::showText(
                line->mapToGlobal(QPoint(0, line->height())),
                ToQ(BoxCaption(box) + ": " + StrPlaced(2543, {{"%Max", std::to_string(line->maxLength())}})),
                line);
        return false;
    }

private:
    // A multi-line box's key past its lines or their width: refused, told beside the box.
    static bool BeyondLines(QWidget* box, const QKeyEvent* key) {
        const QVariant lines = box->property("pelmoLines"), width = box->property("pelmoLineWidth");
        if (!lines.isValid() || !width.isValid()) return false;
        auto* plain = qobject_cast<QPlainTextEdit*>(box);
        const QTextCursor cursor = plain ? plain->textCursor() : static_cast<QTextEdit*>(box)->textCursor();
        const QTextDocument* document = plain ? plain->document() : static_cast<QTextEdit*>(box)->document();
        const bool lineEnd = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const int selected = int(cursor.selectedText().size());
        const bool beyond =
            lineEnd ? !cursor.hasSelection() && document->blockCount() >= lines.toInt()
                    : !key->text().isEmpty() && key->text().at(0).isPrint() &&
                          cursor.block().text().size() - selected + key->text().size() > width.toInt();
        if (!beyond) return false;
        QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())),
                           ToQ(BoxCaption(box) + ": " +
                               StrPlaced(2132, {{"%Lines", lines.toString().toStdString()},
                                                {"%Width", width.toString().toStdString()}})),
                           box);
        return true;
    }

    // The box a key is meant for: a one-line or multi-line box, or an editable combo box's
    // (which hands its keys to its box without an event); an editable one.
    static QWidget* TypedBoxOf(QObject* watched) {
        QWidget* box = nullptr;
        if (auto* combo = qobject_cast<QComboBox*>(watched))
            box = combo->isEditable() ? combo->lineEdit() : nullptr;
        else if (qobject_cast<QLineEdit*>(watched) || qobject_cast<QPlainTextEdit*>(watched) ||
                 qobject_cast<QTextEdit*>(watched))
            box = static_cast<QWidget*>(watched);
        if (!box || !box->isEnabled()) return nullptr;
        if (auto* line = qobject_cast<QLineEdit*>(box)) return line->isReadOnly() ? nullptr : box;
        if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) return plain->isReadOnly() ? nullptr : box;
        return static_cast<QTextEdit*>(box)->isReadOnly() ? nullptr : box;
    }
};

}  // namespace

void SetBoxLineLimits(QWidget* box, int32_t lines, int32_t width) {
    box->setProperty("pelmoLines", lines);
    box->setProperty("pelmoLineWidth", width);
}

void InstallTypedTextGuard() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->findChild<TypedTextGuard*>("TypedTextGuard", Qt::FindDirectChildrenOnly)) return;
    auto* guard = new TypedTextGuard(app);
    guard->setObjectName("TypedTextGuard");
    app->installEventFilter(guard);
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
