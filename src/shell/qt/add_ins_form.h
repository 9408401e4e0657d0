#pragma once
// frmAddIns: the add-ins with a check box each; OK writes the list to the registry and shows
// or hides the Reliability menu, Cancel leaves the registry alone.
#include <QDialog>

class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace pelmo {

class frmAddIns : public QDialog {
    Q_OBJECT

public:
    explicit frmAddIns(QWidget* parent = nullptr);

    // Shows the dialog modally.
    int Show();

    QListWidget* lstAddIns = nullptr;
    QLabel* lblDescription = nullptr;
    QGroupBox* fraDescription = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    void lstAddIns_Click(int row);
    void lstAddIns_ItemCheck(QListWidgetItem* item);
    void cmdOK_Click();
    void cmdCancel_Click();

private:
    void Form_Load();
    bool filling_ = false;
};

}  // namespace pelmo
