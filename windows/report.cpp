/*
 * Makes a callback that shows its message in a modal warning box; it keeps only the pointer, so
 * parent must outlive it.
 */
#include "report.h"

#include <QMessageBox>

namespace varnook {

Report messageBoxReport(QWidget *parent) {
    return [parent](const QString &message) {
        QMessageBox::warning(parent, QStringLiteral("Varnook"), message);
    };
}

} // namespace varnook
