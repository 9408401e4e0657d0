#pragma once
// What a grid's paste costs the program, by every way a text reaches a grid: Ctrl+V on the
// grid, and each way a box is given a text on the cell's open editor. Measured as the
// program's CPU time, side by side with the refusal of a one-character text at the same cell,
// so that the figure is what the size of the text adds.
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/modal_script.h"
#include "support/arriving_text.h"

namespace pelmo::test {

inline double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline std::string RepeatedText(const std::string& unit, std::size_t times) {
    std::string text;
    text.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += unit;
    return text;
}

// The texts far beyond what a grid takes.
inline const std::vector<std::pair<const char*, std::string>>& FarBeyondTexts() {
    static const std::vector<std::pair<const char*, std::string>> texts = {
        {"a megabyte on one line", std::string(1 << 20, '9')},
        {"10,000 lines", RepeatedText("7\n", 10000)},
        {"a megabyte of cells", RepeatedText("150\t", 1 << 18)},
        {"10,000 rows of two cells", RepeatedText("175\t80\r\n", 10000)},
    };
    return texts;
}

// The ways a grid is given a text: Ctrl+V on the grid, or a way a box is given one on the
// cell's open editor.
inline const std::vector<std::pair<const char*, std::optional<Arrival>>>& PasteWaysOfAGrid() {
    static const std::vector<std::pair<const char*, std::optional<Arrival>>> ways = {
        {"the grid's paste keys", std::nullopt},
        {"the editor's paste keys", Arrival::kPasteKeys},
        {"the editor's context menu", Arrival::kContextMenu},
        {"the editor's middle button", Arrival::kMiddleButton},
        {"a drop on the editor", Arrival::kDrop},
    };
    return ways;
}

// How much longer than one character a paste far beyond a grid may take to be answered. A
// refusal that read the whole text took 0.45 s; one that does not takes about 0.02 s on a
// quiet machine and up to three times that while every core runs tests beside it.
inline constexpr double kFarPasteMargin = 0.15;

// The text given to the grid at the cell one way, every message answered; the CPU it took.
// The cell's editor, when the way opened one, is closed unchanged afterwards.
inline double TimedGridPaste(QAbstractItemView* grid, const QModelIndex& at, const QString& text,
                             std::optional<Arrival> onEditor) {
    ModalScript::SetStandingAnswer([](QDialog* d) { d->reject(); });
    grid->setFocus();
    grid->setCurrentIndex(at);
    QLineEdit* editor = nullptr;
    if (onEditor) {
        grid->edit(at);
        for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) editor = e;
    }
    if (!onEditor) SetClipboardQText(text);
    const double start = ProcessCpuSeconds();
    if (editor)
        GiveQText(editor, text, *onEditor);
    else
        PressPasteKeys(grid);
    QCoreApplication::processEvents();
    const double used = ProcessCpuSeconds() - start;
    for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>()) {
        if (!e->isVisible()) continue;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(e, &escape);
    }
    QCoreApplication::processEvents();
    ModalScript::SetStandingAnswer(nullptr);
    return used;
}

}  // namespace pelmo::test
