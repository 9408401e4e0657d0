#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label("Pelmo");
    label.setWindowTitle("Pelmo");
    label.resize(400, 200);
    label.show();
    return app.exec();
}
