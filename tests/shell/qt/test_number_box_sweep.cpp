// Every number box and every spin box of every window a user reaches (the windows of
// every_window_test.h), by the keys:
// - Return, Enter, Tab and Escape in a number box are keys that end or leave what was typed,
//   never a refused key: no window says of them what it says of a key that has no place in a
//   number (the key sweep's own reading of those words, in either language);
// - a spin box typed a text beyond its range, with an exponent, with signs, with blanks, and
//   then left, either holds the whole number the text is (read here: blanks around it
//   dropped, a sign, digits) or has said so in a word naming the box -- never a value the user
//   did not type, without a word.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSpinBox>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "model/model_state.h"
#include "model/qt/number_rows.h"
#include "model/qt/window_utils.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "resources/string_table.h"
#include "shell/qt/every_window_test.h"
#include "shell/qt/typed_value_test.h"

namespace pelmo::test {
namespace {

// Every tip shown, as it is shown: a tip goes at the next key, so it is kept when it comes.
class TipRecorder : public QObject {
public:
    TipRecorder() { qApp->installEventFilter(this); }
    ~TipRecorder() override { qApp->removeEventFilter(this); }
    std::vector<std::string> tips;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->inherits("QTipLabel"))
            if (auto* label = qobject_cast<QLabel*>(watched)) tips.push_back(FromQ(label->text()));
        return false;
    }
};

// The whole number a typed text is: blanks around it, a sign, digits; none for any other text.
std::optional<long long> WholeNumber(const std::string& typed) {
    const std::size_t a = typed.find_first_not_of(' ');
    if (a == std::string::npos) return std::nullopt;
    const std::string t = typed.substr(a, typed.find_last_not_of(' ') - a + 1);
    std::size_t i = t[0] == '+' || t[0] == '-' ? 1 : 0;
    if (i == t.size() || t.size() - i > 15) return std::nullopt;
    for (std::size_t k = i; k < t.size(); ++k)
        if (t[k] < '0' || t[k] > '9') return std::nullopt;
    return std::stoll(t);
}

// The words a window says of a refused key, in both languages.
std::vector<std::string> RefusedKeyWords() {
    std::vector<std::string> words;
    for (int32_t id : {kWholeNumberKeys, kNumberKeys, kFileNameKeys, kNameKeys})
        for (int32_t offset : {0, 3000}) words.push_back(LoadResString(id + offset));
    return words;
}

// Keys a window gets after a box leaves them go nowhere: Return presses no OK, Escape closes
// nothing, so that every box of the window is swept.
class WindowKeysHeld : public QObject {
public:
    explicit WindowKeysHeld(QWidget* window) : window_(window) { window->installEventFilter(this); }
    ~WindowKeysHeld() override {
        if (window_) window_->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
    }

private:
    QPointer<QWidget> window_;
};

class NumberBoxSweepTest : public EveryWindowTest {
protected:
    void SetUp() override {
        EveryWindowTest::SetUp();
        AnswerEveryDialog();
    }
    void AnswerEveryDialog() {
        ModalScript::SetUnscriptedAnswer([this](QDialog* d) {
            if (auto* box = qobject_cast<QMessageBox*>(d)) {
                said_.push_back(FromQ(box->text()));
                for (QAbstractButton* b : box->buttons())
                    if (box->buttonRole(b) == QMessageBox::NoRole) return b->click();
                if (QAbstractButton* b = box->defaultButton()) return b->click();
                return d->reject();
            }
            Sweep(d);
            if (d->isVisible()) d->reject();
        });
    }
    void AfterItem() override { AnswerEveryDialog(); }
    void SubWindowShown(QWidget* window) override { Sweep(window); }

    void Sweep(QWidget* window) {
        std::string name = FromQ(window->objectName());
        if (name.empty()) name = window->metaObject()->className();
        if (!swept_.insert(name).second) return;
        QPointer<QWidget> guarded(window);
        WindowKeysHeld held(window);
        for (QLineEdit* box : window->findChildren<QLineEdit*>())
            if (guarded && box->isEnabled() && !box->isReadOnly() && !IsCellEditor(box) &&
                (IsNumberBox(box) || HasKeyFilter(box) ||
                 qobject_cast<QAbstractSpinBox*>(box->parentWidget())))
                KeysCase(name + "/" + NameOf(box), box);
        if (!guarded) return;
        for (QAbstractSpinBox* box : window->findChildren<QAbstractSpinBox*>())
            if (box->isEnabled() && !box->isReadOnly()) SpinCase(name + "/" + NameOf(box), box);
    }

    // Return, Enter, Tab and Escape: none told as a refused key.
    void KeysCase(const std::string& where, QLineEdit* box) {
        ++boxes_;
        const std::vector<std::string> refused = RefusedKeyWords();
        for (const auto& [key, text, label] :
             {std::tuple<int, const char*, const char*>{Qt::Key_Return, "\r", "Return"},
              {Qt::Key_Enter, "\r", "Enter"},
              {Qt::Key_Tab, "\t", "Tab"},
              {Qt::Key_Escape, "\x1b", "Escape"}}) {
            QPointer<QLineEdit> guarded(box);
            if (!guarded || !box->isEnabled()) return;
            ++cases_;
            box->setFocus();
            TipRecorder tips;
            said_.clear();
            KeyOn(box, key, text);
            QCoreApplication::processEvents();
            std::vector<std::string> words = said_;
            words.insert(words.end(), tips.tips.begin(), tips.tips.end());
            for (const std::string& w : words)
                for (const std::string& r : refused)
                    if (w.find(r) != std::string::npos)
                        faults_.push_back(where + ": " + label + " was told as a refused key: \"" + w + "\"");
        }
    }

    // Texts typed into the spin box and the box left: its whole number, or a word naming it.
    void SpinCase(const std::string& where, QAbstractSpinBox* box) {
        ++spins_;
        auto* whole = qobject_cast<QSpinBox*>(box);
        auto* decimal = qobject_cast<QDoubleSpinBox*>(box);
        if (!whole && !decimal) {
            faults_.push_back(where + ": a spin box of a kind the sweep does not read");
            return;
        }
        const double lo = whole ? whole->minimum() : decimal->minimum();
        const double hi = whole ? whole->maximum() : decimal->maximum();
        const long long top = (long long)hi, bottom = (long long)lo;
        const std::vector<std::string> texts = {
            std::to_string(top * 10),
            std::to_string(top + 1),
            std::to_string(bottom - 1),
            "1e1",
            "2E1",
            "+" + std::to_string(top),
            "-0",
            " " + std::to_string(top),
            std::to_string(bottom) + " ",
            "1 0",
            "0" + std::to_string(top),
            "1.5",
            "1,5",
            "9999999999",
            " ",
            std::to_string(top),
        };
        QLineEdit* edit = box->findChild<QLineEdit*>();
        for (const std::string& typed : texts) {
            ++cases_;
            const QString before = edit->text();
            box->setFocus();
            edit->selectAll();
            edit->del();
            TipRecorder tips;
            said_.clear();
            TypeKeys(edit, ToQ(typed));
            const std::string shown = FromQ(edit->text());
            // Left, as Tab or a click elsewhere leaves it.
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(box, &out);
            box->clearFocus();
            QCoreApplication::processEvents();
            const double value = whole ? whole->value() : decimal->value();
            std::vector<std::string> words = said_;
            words.insert(words.end(), tips.tips.begin(), tips.tips.end());
            std::string all;
            for (const std::string& w : words) all += w + " ";
            const bool named = Names(all, NamesOfBox(edit)) || Names(all, NamesOfBox(box));
            const std::optional<long long> number = WholeNumber(typed);
            const bool kept =
                number && double(*number) >= lo && double(*number) <= hi && double(*number) == value;
            if (!kept && !named)
                faults_.push_back(where + ": \"" + typed + "\" typed shows \"" + shown + "\" and holds " +
                                  std::to_string(value) + " without a word naming the box");
            edit->setText(before);
            box->interpretText();
        }
    }

    std::vector<std::string> said_;
    std::set<std::string> swept_;
    std::vector<std::string> faults_;
    int boxes_ = 0, spins_ = 0, cases_ = 0;
};

TEST_F(NumberBoxSweepTest, KeysThatEndAnEntryAreNoRefusedKeysAndSpinBoxesKeepOrSayWhatIsTyped) {
    WalkEveryWindow("numberkeys");
    // The reliability's demand table: the project opened and then its results, the
    // reliability calculated, two nodes chosen.
    main_.reset();
    const std::filesystem::path calculated = SampleCopy("numberkeys-reliability");
    std::string stf = ReadFileBytes(calculated / "TOWN.STF");
    const std::size_t global = stf.find("GLOBAL  0");
    ASSERT_NE(global, std::string::npos);
    WriteFileBytes(calculated / "TOWN.STF", stf.replace(global, 9, "GLOBAL  10"));  // a minimum pressure
    WriteFileBytes(calculated / "QORSIM.INI", EngineSettings("TOWN.OUT"));
    RunEngine(calculated / "TOWN.PRO");
    StartOn(calculated / "TOWN.PRO");
    ModalScript::PushFileName((calculated / "TOWN.OUT").string());
    Choose("mnuFile", "mnuFileOpen");
    ModalScript::Clear();
    AnswerEveryDialog();
    ASSERT_EQ(AppObject().Status, 2) << (said_.empty() ? "" : said_.back());
    said_.clear();
    Choose("mnuReliability", "mnuReliabilityCalc");
    ModalScript::Clear();
    AnswerEveryDialog();
    std::string told;
    for (const std::string& m : said_) told += m + "\n";
    ASSERT_TRUE(ReliabilityCalculated) << told;
    for (const char* node : {"J12", "J13"}) SelectedNodes.Add(node, node);
    Choose("mnuReliability", "mnuReliabilityDemand");
    ModalScript::Clear();
    std::string listing;
    for (const std::string& w : swept_) listing += w + " ";
    std::cerr << swept_.size() << " windows, " << boxes_ << " number boxes, " << spins_ << " spin boxes, "
              << cases_ << " cases\n";
    std::string faults;
    for (std::size_t i = 0; i < faults_.size() && i < 300; ++i) faults += faults_[i] + "\n";
    EXPECT_TRUE(faults_.empty()) << faults_.size() << " faults:\n" << faults;
    // The windows of the boxes are among those swept.
    for (const char* known : {"frmOptions", "DemandLZform", "HydrForm", "NodeForm"})
        EXPECT_TRUE(swept_.count(known)) << known << " not reached; swept: " << listing;
    EXPECT_GT(spins_, 0);
}

}  // namespace
}  // namespace pelmo::test
