#include "resources/icons.h"

#include <QDir>
#include <QString>

namespace resources {

const QIcon &programIcon() {
    static const QIcon *const icon = [] {
        // QIcon lists its sizes in the order they were added, and the windows are known by their
        // 32 x 32 picture, so ProgramIcon goes in first.
        auto *sizes = new QIcon(QString::fromLatin1(ProgramIcon));
        const QDir others(QStringLiteral(":/program_icon"));
        for (const QString &name : others.entryList(QDir::Files))
            sizes->addFile(others.filePath(name));
        return sizes;
    }();
    return *icon;
}

const QIcon &openRomIcon() {
    static const QIcon *const icon = new QIcon(QString::fromLatin1(OpenRomIcon));
    return *icon;
}

const QIcon &quiboIcon() {
    static const QIcon *const icon = new QIcon(QString::fromLatin1(QuiboPicture));
    return *icon;
}

} // namespace resources
