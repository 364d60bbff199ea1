#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vexaro"));
    QApplication::setApplicationVersion(QStringLiteral("2022.07.00"));
    return 0;
}
