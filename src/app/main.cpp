#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mirtavo POS"));
    QApplication::setOrganizationName(QStringLiteral("Mirtavo"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Mirtavo POS"));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
