// Converts one picture of the program's icon (a committed XPM or one rendered from the vector
// picture) into the PNG file the desktop's icon theme takes:
//   icon_png PICTURE ICON.png SIZE
// Exits with 1, naming the file, when the picture cannot be read, is not SIZE x SIZE pixels, or
// the PNG cannot be written; with 2 on wrong arguments.

#include <QImage>
#include <QString>

#include <iostream>
#include <span>
#include <string>

int main(int argc, char *argv[]) {
    const std::span<char *> args(argv, static_cast<std::size_t>(argc));
    if (args.size() != 4) {
        std::cerr << "usage: icon_png PICTURE ICON.png SIZE\n";
        return 2;
    }
    const std::string picture = args[1];
    const std::string icon = args[2];
    int size = 0;
    try {
        size = std::stoi(args[3]);
    } catch (const std::exception &) {
        std::cerr << "icon_png: the size must be a number, not " << args[3] << '\n';
        return 2;
    }

    QImage image;
    if (!image.load(QString::fromStdString(picture))) {
        std::cerr << "icon_png: " << picture << ": cannot read the picture\n";
        return 1;
    }
    if (image.width() != size || image.height() != size) {
        std::cerr << "icon_png: " << picture << ": the picture is " << image.width() << " x "
                  << image.height() << " pixels, not " << size << " x " << size << '\n';
        return 1;
    }
    if (!image.save(QString::fromStdString(icon), "PNG")) {
        std::cerr << "icon_png: " << icon << ": cannot write the PNG file\n";
        return 1;
    }
    return 0;
}
