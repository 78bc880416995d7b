#include <unistd.h>

#include <QApplication>
#include <QFont>
#include <QScreen>
#include <cstdio>
#include <cstring>

#include "Unit1.h"
#include "Unit1Ui.h"
#include "desktop/qtdesktop.h"
#include "picturefiles/registry.h"
#include "picturefiles/safefile.h"
#include "version.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("quorlen %s\n", quorlen::kVersion);
        return 0;
    }
    // A save under way when the session ends or the window is killed leaves no temporary file.
    quorlen::endSavesCleanlyOnSignals("quorlen", STDERR_FILENO);
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quorlen"));
    QApplication::setApplicationName(QStringLiteral("Quorlen"));
    // No display name: Qt would add it to every title, "Quorlen viewer — Quorlen".
    QApplication::setApplicationVersion(QString::fromUtf8(quorlen::kVersion));
    QApplication::setDesktopFileName(QString::fromUtf8(quorlen::kDesktopId));
    QApplication::setWindowIcon(quorlen::applicationIcon());
    quorlen::installTranslations(application);
    quorlen::installFontSubstitutes();
    quorlen::pictureFormats();  // the registry is filled before the window exists

    quorlen::QtDesktop desktop;
    quorlen::TForm1 form(desktop);
    desktop.setParentWindow(&form);
    form.keepSettingsUntilTheEnd();
    // Files and folders as a file manager's "Open with" passes them (Qt has taken its own
    // options out already).
    form.openPaths(QApplication::arguments().mid(1));
    if (const QScreen* screen = form.screen()) {
        form.move(screen->availableGeometry().center() - form.rect().center());
    }
    form.show();
    return QApplication::exec();
}
