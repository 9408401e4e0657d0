#pragma once
// The dialogs on the way to a file dialog, taken as a user takes them: a print of the map goes
// on to its PDF file, the project dialog's Browse, the Save As folder's Browse and the Options
// editor's Browse are pressed; any dialog still open after that is cancelled.
#include <QDialog>
#include <QPrintDialog>
#include <QPushButton>

#include "options/qt/options_form.h"
#include "shell/qt/page_setup_form.h"
#include "shell/qt/project_form.h"
#include "shell/qt/save_as_form.h"

namespace pelmo::test {

inline void TowardsFileDialog(QDialog* d) {
    if (auto* page = dynamic_cast<PageForm*>(d)) return page->cmdOK_Click();
    if (qobject_cast<QPrintDialog*>(d)) return d->done(QDialog::Accepted);
    if (auto* out = dynamic_cast<ProjectOutForm*>(d)) out->cmdChangeDir_Click();
    if (auto* project = dynamic_cast<ProjectForm*>(d)) project->PrjButtons_Click(0);
    if (dynamic_cast<frmOptions*>(d))
        if (auto* browse = d->findChild<QPushButton*>("cmdGetEditor")) browse->click();
    if (d->isVisible()) d->reject();
}

}  // namespace pelmo::test
