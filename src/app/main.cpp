#include <QApplication>
#include <QFont>

#include "Unit1.h"
#include "desktop/qtdesktop.h"
#include "picturefiles/registry.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorlen"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quorlen"));
    // The faces the window was designed with, by their free look-alikes.
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Lucida Sans"), QStringLiteral("DejaVu Sans"));
    QFont::insertSubstitution(QStringLiteral("Lucida Sans Unicode"), QStringLiteral("DejaVu Sans"));
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"));
    quorlen::pictureFormats();  // the registry is filled before the window exists

    quorlen::QtDesktop desktop;
    quorlen::TForm1 form(desktop);
    desktop.setParentWindow(&form);
    form.show();
    return QApplication::exec();
}
