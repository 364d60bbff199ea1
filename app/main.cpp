#include "windows.h"

#include "dialogs/messagebox.h"
#include "profiles/systemstore.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vexaro"));
    QApplication::setApplicationVersion(QStringLiteral("2022.07.00"));
    // The login window hides itself after a login; closing the main window ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    std::unique_ptr<vx::profiles::Store> store = vx::profiles::openSystemStore();
    vx::profiles::ConnectionProfiles profiles(*store);
    vx::data::Session session;
    vx::app::Windows windows(session, profiles, QCoreApplication::applicationDirPath() + QStringLiteral("/ConfigDorva.ini"));
    windows.start();
    return app.exec();
}
