#include "platform/qt/modal_script.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <deque>

#include "platform/qt/busy_input.h"
#include "platform/qt/qtext.h"

namespace pelmo {
namespace {
std::deque<ModalScript::Answer> answers;
ModalScript::Answer unscriptedAnswer;
ModalScript::Answer standing;
std::vector<std::string> shown;
int unscripted = 0;

// Applies the answer once the dialog is visible, trying again on the next turns of its
// event loop while it is not (a few turns at most).
void Fire(QPointer<QDialog> dialog, ModalScript::Answer answer, int turnsLeft) {
    if (!dialog) return;
    if (!dialog->isVisible() && turnsLeft > 0) {
        QTimer::singleShot(0, dialog, [dialog, answer, turnsLeft] { Fire(dialog, answer, turnsLeft - 1); });
        return;
    }
    answer(dialog);
}

void DefaultAnswer(QDialog* dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        if (QAbstractButton* b = box->defaultButton()) {
            b->click();
            return;
        }
        if (QAbstractButton* b = box->escapeButton()) {
            b->click();
            return;
        }
    }
    dialog->reject();
}
}  // namespace

bool ModalScript::Unattended() {
    if (std::getenv("PELMO_UNATTENDED")) return true;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

int ExecModal(QDialog* dialog) {
    if (shown.size() >= 200)
        shown.erase(shown.begin(), shown.begin() + 100);  // a record for tests, kept short
    shown.push_back(FromQ(dialog->windowTitle()));
    ModalScript::Answer answer;
    if (!answers.empty()) {
        answer = std::move(answers.front());
        answers.pop_front();
    } else if (standing) {
        answer = standing;
    } else if (ModalScript::Unattended()) {
        ++unscripted;
        answer = unscriptedAnswer ? unscriptedAnswer : ModalScript::Answer(DefaultAnswer);
    }
    if (answer) {
        QPointer<QDialog> guarded(dialog);
        QTimer::singleShot(0, dialog, [guarded, answer] { Fire(guarded, answer, 20); });
    }
    int result = 0;
    {
        // The windows under it stay whole until it has closed and its caller has returned.
        const WindowsKeptWhole kept(dialog);
        result = dialog->exec();
    }
    return result;
}

void ModalScript::Push(Answer answer) {
    answers.push_back(std::move(answer));
}

void ModalScript::PushMsgBoxAnswer(int32_t answer) {
    Push([answer](QDialog* dialog) {
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
            if (b->property("vbAnswer").toInt() == answer) {
                b->click();
                return;
            }
        }
        dialog->reject();  // no such button: the test sees the wrong answer
    });
}

void ModalScript::PushAccept() {
    Push([](QDialog* dialog) { dialog->accept(); });
}

void ModalScript::PushReject() {
    Push([](QDialog* dialog) { dialog->reject(); });
}

void ModalScript::PushInputText(const std::string& text) {
    Push([text](QDialog* dialog) {
        if (auto* input = qobject_cast<QInputDialog*>(dialog)) input->setTextValue(ToQ(text));
        dialog->accept();
    });
}

void ModalScript::PushFileName(const std::string& path) {
    Push([path](QDialog* dialog) {
        // The dialog's own checks (must exist, overwrite) would open boxes of their own that
        // no script answers; the window layer checks the scripted path itself.
        dialog->setProperty("scriptedPath", PathToQ(path));
        dialog->done(QDialog::Accepted);
    });
}

void ModalScript::SetStandingAnswer(Answer answer) {
    standing = std::move(answer);
}

int ModalScript::Pending() {
    return int(answers.size());
}
void ModalScript::Clear() {
    answers.clear();
    unscripted = 0;
    unscriptedAnswer = nullptr;
}
// KEEP-UNUSED: a test that walks every window answers its dialogs with it.
void ModalScript::SetUnscriptedAnswer(Answer answer) {
    unscriptedAnswer = std::move(answer);
}
int ModalScript::UnscriptedCount() {
    return unscripted;
}
const std::vector<std::string>& ModalScript::Shown() {
    return shown;
}
void ModalScript::ClearShown() {
    shown.clear();
}

}  // namespace pelmo
