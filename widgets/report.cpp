#include "widgets/report.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

namespace widgets {

Report messageBoxReport(QWidget *parent) {
    return [parent](const QString &message) {
        QMessageBox::warning(parent, QStringLiteral("Varnook"), message);
    };
}

Inform messageBoxInform(QWidget *parent) {
    return [parent](const QString &message) {
        // A dialog of its own rather than a QMessageBox, which holds its text to a width limit
        // and cuts a line of rich text that is wider.
        QDialog dialog(parent);
        dialog.setWindowTitle(QStringLiteral("Varnook"));
        auto *icon = new QLabel(&dialog);
        const int side = dialog.style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
        icon->setPixmap(
            dialog.style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(side, side));
        auto *text = new QLabel(message, &dialog);
        text->setObjectName(QStringLiteral("text"));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Rich text comes in lines of its own, a table of digests say, and keeps them; plain text
        // wraps at about as many characters as a message box takes.
        if (!Qt::mightBeRichText(message)) {
            text->setWordWrap(true);
            text->setMinimumWidth(text->fontMetrics().averageCharWidth() * 60);
        }
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        auto *layout = new QGridLayout(&dialog);
        layout->addWidget(icon, 0, 0, Qt::AlignTop);
        layout->addWidget(text, 0, 1);
        layout->addWidget(buttons, 1, 0, 1, 2);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        buttons->button(QDialogButtonBox::Ok)->setFocus();
        dialog.exec();
    };
}

QString shownPath(const std::string &path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

} // namespace widgets
