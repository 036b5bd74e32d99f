#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Windledger 4"));
    window.resize(1161, 649);
    window.show();
    return app.exec();
}
