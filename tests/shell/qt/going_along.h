#pragma once
// A user who goes along with every command: each dialog answered as such a user answers it.
#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <functional>
#include <string>
#include <vector>

#include "calc/qt/hydr_form.h"
#include "platform/qt/qtext.h"
#include "shell/qt/page_setup_form.h"
#include "shell/qt/save_as_form.h"

namespace pelmo::test {

// A message box seen (`seen` keeps it) and answered Yes, else OK; the calculation dialog with a
// day (its results file named `results` unless that is empty); a file or printer dialog with
// the next of `names`, taken; the page set-up and Save As with OK; any other dialog Cancel.
inline void GoAlong(QDialog* d, std::vector<std::string>& names, const std::string& results,
                    const std::function<void(QMessageBox*)>& seen) {
    if (auto* box = qobject_cast<QMessageBox*>(d)) {
        if (seen) seen(box);
        for (QMessageBox::ButtonRole role : {QMessageBox::YesRole, QMessageBox::AcceptRole})
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == role) return b->click();
        return box->reject();
    }
    if (auto* form = dynamic_cast<HydrForm*>(d)) {
        form->Option1[0]->click();
        form->HStart->setText("0");
        form->HFinish->setText("24");
        if (!results.empty()) form->Boutput->setText(ToQ(results));
        form->OK->click();
        if (form->isVisible()) form->Cancel->click();
        return;
    }
    // The printer dialog: the PDF file's name typed there.
    if (auto* printer = qobject_cast<QPrintDialog*>(d); printer && !names.empty()) {
        printer->printer()->setOutputFileName(PathToQ(names.front()));
        names.erase(names.begin());
        return d->done(QDialog::Accepted);
    }
    if (qobject_cast<QFileDialog*>(d) && !names.empty()) {
        d->setProperty("scriptedPath", PathToQ(names.front()));
        names.erase(names.begin());
        return d->done(QDialog::Accepted);
    }
    if (auto* page = qobject_cast<PageForm*>(d)) return page->cmdOK_Click();
    // Yes to saving the changes first: Save As under the names it has.
    if (auto* form = qobject_cast<ProjectOutForm*>(d)) {
        form->OK_Click();
        if (form->isVisible()) form->Cancel_Click();
        return;
    }
    d->reject();
}

}  // namespace pelmo::test
