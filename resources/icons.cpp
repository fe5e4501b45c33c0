#include "resources/icons.h"

#include <QDir>
#include <QString>

namespace resources {

const QIcon &ProgramIconAllSizes() {
    static const QIcon icon = [] {
        // QIcon lists its sizes in the order they were added, and the windows are known by their
        // 32 x 32 picture, so ProgramIcon goes in first.
        QIcon sizes(QString::fromLatin1(ProgramIcon));
        const QDir others(QStringLiteral(":/program_icon"));
        for (const QString &name : others.entryList(QDir::Files))
            sizes.addFile(others.filePath(name));
        return sizes;
    }();
    return icon;
}

} // namespace resources
