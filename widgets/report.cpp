#include "widgets/report.h"

#include <QFile>
#include <QMessageBox>

namespace widgets {

Report messageBoxReport(QWidget *parent) {
    return [parent](const QString &message) {
        QMessageBox::warning(parent, QStringLiteral("Varnook"), message);
    };
}

Inform messageBoxInform(QWidget *parent) {
    return [parent](const QString &message) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Varnook"), message,
                        QMessageBox::Ok, parent);
        box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        box.exec();
    };
}

QString shownPath(const std::string &path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

} // namespace widgets
