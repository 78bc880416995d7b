#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QFont>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Unit1.h"
#include "Unit1Ui.h"
#include "desktop/qtdesktop.h"
#include "picturefiles/registry.h"
#include "picturefiles/safefile.h"
#include "raster/terminaltext.h"
#include "version.h"

namespace {

// Qt's own messages while it opens its platform, kept until it has opened one: where it cannot
// (no display, or one it cannot reach) it would print several lines and abort.
struct StartupMessage {
    QtMsgType type;
    std::string category;
    QString text;
};
QtMessageHandler g_qtHandler = nullptr;
std::vector<StartupMessage>* g_startupMessages = nullptr;

void keepStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        const QByteArray display =
            qgetenv("WAYLAND_DISPLAY").isEmpty() ? qgetenv("DISPLAY") : qgetenv("WAYLAND_DISPLAY");
        quorlen::printText(stderr, "quorlen: cannot open the window on the display \"" +
                                       display.toStdString() + "\"");
        std::_Exit(1);
    }
    g_startupMessages->push_back({type, context.category != nullptr ? context.category : "", text});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        quorlen::printText(stdout, std::string("quorlen ") + quorlen::kVersion);
        return 0;
    }
    // A save under way when the session ends or the window is killed leaves no temporary file.
    quorlen::endSavesCleanlyOnSignals("quorlen", STDERR_FILENO);
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        quorlen::printText(
            stderr,
            "quorlen: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set)");
        return 1;
    }
    std::vector<StartupMessage> startupMessages;
    g_startupMessages = &startupMessages;
    g_qtHandler = qInstallMessageHandler(keepStartupMessage);
    QApplication application(argc, argv);
    qInstallMessageHandler(g_qtHandler);
    for (const StartupMessage& message : startupMessages) {
        g_qtHandler(message.type, QMessageLogContext(nullptr, 0, nullptr, message.category.c_str()),
                    message.text);
    }
    g_startupMessages = nullptr;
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
