// A helper program for the tests of a workbench that ends in the midst of a calculation:
//   pelmo_workbench_runner PROJECT.PRO
// starts the workbench on the project as the program does (on the offscreen platform), then
// chooses Calculate > Start and OK on the calculation dialog as QORSIM.INI fills it, and so
// runs until the calculation ends or the program is killed.
#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "calc/qt/hydr_form.h"
#include "platform/qt/modal_script.h"
#include "support/runner_workbench.h"

int main(int argc, char** argv) {
    if (argc != 2) return 99;
    pelmo::test::RunnerWorkbench workbench(argv, argv[1]);
    std::unique_ptr<pelmo::MDIMain>& main = workbench.main;
    if (!main) return 98;
    // The dialog as its settings file fills it, OK; a question after it (replace the results
    // of before?) answered Yes.
    pelmo::ModalScript::Push([](QDialog* d) {
        if (auto* form = qobject_cast<pelmo::HydrForm*>(d)) return form->OK->click();
        d->reject();
    });
    for (int i = 0; i < 3; ++i)
        pelmo::ModalScript::Push([](QDialog* d) {
            if (auto* box = qobject_cast<QMessageBox*>(d))
                for (QAbstractButton* b : box->buttons())
                    if (box->buttonRole(b) == QMessageBox::YesRole) return b->click();
            d->reject();
        });
    QTimer::singleShot(0, [&main] {
        emit main->Menu("mnuCalc")->aboutToShow();
        main->Item("mnuCalcStandard")->trigger();
    });
    return workbench.app.exec();
}
