// Checks the MIME type the shared MIME database gives each file name, from the name alone, as a
// file manager does for a file it has not read:
//   mime_type TYPE NAME...
// Prints each NAME with the type it resolves to. Exits with 1 when TYPE is not in the database or
// any NAME resolves to another type; with 2 on wrong arguments. The database is the one
// XDG_DATA_HOME and XDG_DATA_DIRS lead to, so scripts/package points them at an unpacked package.

#include <QMimeDatabase>
#include <QMimeType>
#include <QString>

#include <iostream>
#include <span>

int main(int argc, char *argv[]) {
    const std::span<char *> args(argv, static_cast<std::size_t>(argc));
    if (args.size() < 3) {
        std::cerr << "usage: mime_type TYPE NAME...\n";
        return 2;
    }
    const QString expected = QString::fromLocal8Bit(args[1]);
    const QMimeDatabase database;
    if (!database.mimeTypeForName(expected).isValid()) {
        std::cerr << "mime_type: " << args[1] << " is not in the MIME database\n";
        return 1;
    }
    int status = 0;
    for (const char *name : args.subspan(2)) {
        const QMimeType type =
            database.mimeTypeForFile(QString::fromLocal8Bit(name), QMimeDatabase::MatchExtension);
        std::cout << name << ": " << type.name().toStdString() << '\n';
        if (type.name() != expected) {
            std::cerr << "mime_type: " << name << " is not " << args[1] << '\n';
            status = 1;
        }
    }
    return status;
}
