#pragma once
// GraphForm: one graph window, a child of the main window's document area. It copies the
// graph kind and its elements from the shared state when it is made, prepares the data once
// (a curve again whenever the time bar moves while it is the active window), and draws the
// whole graph on every paint. Its hidden buttons ClipButton, PrintButton and OptionButton are
// what the main window's Edit > Copy, File > Print and Graph > Options press.
#include <QImage>
#include <QWidget>
#include <cstdint>

#include "graphs/graph_data.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace pelmo {

class GraphForm;

// The drawing surface of the window: it draws the graph whenever it is painted, and hands
// a right click to the main window's Edit popup.
class GraphPicture : public QWidget {
public:
    explicit GraphPicture(GraphForm& form);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    GraphForm& form_;
};

class GraphForm : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int GraphSort READ GraphSort)

public:
    // Makes the window for the graph the shared state describes (GraphKind and the selection
    // or current element); DialogCancelled is set when it has nothing to show.
    explicit GraphForm(QWidget* parent = nullptr);

    int GraphSort() const { return data_.GraphSort; }
    GraphData& Data() { return data_; }
    const GraphData& Data() const { return data_; }
    // The graph as last drawn.
    const QImage& Image() const { return image_; }
    bool AbsoluteValues() const;

    // Draws the whole graph into the picture's image and shows it.
    void DrawGraph();
    // Draws the graph into `image` as the picture shows it (for the paint and for tests).
    void RenderInto(QImage& image);

    // The curve of the window's own link read again for the current time step, whatever
    // curve number the caller passes.
    Q_INVOKABLE void InitPumpCurve2(int curve);
    Q_INVOKABLE void Refresh();

    void ClipButton_Click();
    void PrintButton_Click();
    void OptionButton_Click();
    void chkAbsoluteValues_Click();
    void picGraph_MouseDown(int32_t button);

    GraphPicture* picGraph = nullptr;
    QCheckBox* chkAbsoluteValues = nullptr;
    QPushButton* ClipButton = nullptr;
    QPushButton* PrintButton = nullptr;
    QPushButton* OptionButton = nullptr;
    QLabel* Label1 = nullptr;

    QSize sizeHint() const override { return QSize(640, 440); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class GraphPicture;
    void Form_Resize();
    void ShowCaption();
    void SetBackground(int32_t color);
    // After a language switch: the caption and axis titles the graph made (those the user
    // gave stay) and the check box.
    void RenewTexts();

    // The caption and the axis titles: as shown, or as the graph made them.
    struct Texts {
        std::string caption, xTitle, yTitle;
    };
    Texts ShownTexts() const { return {data_.Caption, data_.Xaxis.Title, data_.Yaxis.Title}; }
    // After the graph made its texts again: the ones the user had given before (`shown`
    // differing from what the graph had made) put back; the new ones noted as the graph's.
    void KeepUserTexts(const Texts& shown);

    GraphData data_;
    QImage image_;
    bool shownOnce_ = false;
    Texts built_;  // the texts as the graph made them; others are the user's
};

}  // namespace pelmo
