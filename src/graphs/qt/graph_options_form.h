#pragma once
// GraphOptions: the options of one graph window on four tabs -- titles and the band
// background, the scale of each axis, and an extra data file. Changing a scale box clears
// that axis's automatic box; OK refuses what it cannot use, says why and keeps the dialog
// open with the text as typed; Cancel changes nothing.
#include <QDialog>
#include <array>

#include "graphs/graph_options.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace pelmo {

class GraphForm;

class GraphOptions : public QDialog {
public:
    explicit GraphOptions(QWidget* parent = nullptr);

    // Fills the boxes: the texts first, then the check boxes (filling a scale box clears
    // its automatic box).
    void Fill(const GraphOptionFields& fields);
    GraphOptionFields Fields() const;

    void tabGraphOptions_Click(int tab);
    void FileButton_Click();
    void OK_Click();
    void Cancel_Click();

    QTabWidget* tabGraphOptions = nullptr;
    QGroupBox* fraTitleAxis = nullptr;
    QLineEdit *cTitleBox = nullptr, *XTitleBox = nullptr, *YTitleBox = nullptr;
    QCheckBox* chkGradient = nullptr;
    QGroupBox *fraXas = nullptr, *fraYas = nullptr;
    QLineEdit *MinXBox = nullptr, *MaxXBox = nullptr, *TicXBox = nullptr;
    QLineEdit *MinYBox = nullptr, *MaxYBox = nullptr, *TicYBox = nullptr;
    QCheckBox *chkXAutoScale = nullptr, *chkYAutoScale = nullptr;
    QLineEdit* FileBox = nullptr;
    QPushButton* FileButton = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* BoxOf(OptionBox box) const;
};

// Graph > Options on the window: the dialog filled from the window; after OK the choices
// are written into the graph and it is drawn again.
void ShowGraphOptions(GraphForm& form);

}  // namespace pelmo
