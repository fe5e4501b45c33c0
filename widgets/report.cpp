#include "widgets/report.h"

#include <QFile>
#include <QMessageBox>

namespace widgets {

Report messageBoxReport(QWidget *parent) {
    return [parent](const QString &message) {
        QMessageBox::warning(parent, QStringLiteral("Varnook"), message);
    };
}

QString shownPath(const std::string &path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

} // namespace widgets
