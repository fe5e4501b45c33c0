/*
 * Starts the program: the application object comes first because widgets need it, then the window,
 * whose box 24 the launcher watches while exec runs.
 */
#include "form1.h"

#include "hidden/quiz_launcher.h"
#include "resources/icons.h"
#include "romtext/ascii_control.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[]) {
    const QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QString::fromLatin1(varnook::ProgramIcon)));

    romtext::ASCIIControl control;
    varnook::Form1 form1(control);
    hidden::QuizLauncher quiz;
    quiz.watch(*form1.box(24));
    form1.show();
    return QApplication::exec();
}
