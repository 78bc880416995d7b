#include <QApplication>

#include "Unit1.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorlen"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quorlen"));

    quorlen::TForm1 form;
    form.show();
    return QApplication::exec();
}
