#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow frame;
    frame.setWindowTitle("Velmoran 1.0");
    frame.resize(800, 560);
    frame.show();
    return app.exec();
}
