#include "widgets/report.h"

#include <QMessageBox>

namespace widgets {

Report messageBoxReport(QWidget *parent) {
    return [parent](const QString &message) {
        QMessageBox::warning(parent, QStringLiteral("Varnook"), message);
    };
}

} // namespace widgets
