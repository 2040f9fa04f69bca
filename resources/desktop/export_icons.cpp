// Writes the program's icon resource as the PNG files of the hicolor icon
// theme: OUT/<size>x<size>/apps/NAME.png for each of the theme's fixed
// sizes. Each size is the icon's own image of that size when it has one,
// else its largest image scaled without smoothing.
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <cstdio>
#include <vector>

#include "platform/embedded_resources.h"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ICON_ID OUT_DIR NAME\n", argv[0]);
        return 2;
    }
    int id = QString(argv[1]).toInt();
    auto bytes = quenby::embeddedResources().find(quenby::ResourceType::IconGroup, id);
    if (!bytes) {
        std::fprintf(stderr, "no icon resource %d: no theme icons written\n", id);
        return 0;
    }
    QByteArray data(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    std::vector<QImage> images;
    do {
        QImage image = reader.read();
        if (!image.isNull()) images.push_back(image);
    } while (reader.jumpToNextImage());
    if (images.empty()) {
        std::fprintf(stderr, "icon resource %d holds no readable image\n", id);
        return 1;
    }
    const QImage* largest = &images.front();
    for (const QImage& image : images) {
        if (image.width() > largest->width()) largest = &image;
    }
    for (int size : {16, 22, 24, 32, 36, 48, 64, 72, 96, 128, 192, 256, 512}) {
        QImage chosen;
        for (const QImage& image : images) {
            if (image.width() == size && image.height() == size) chosen = image;
        }
        if (chosen.isNull())
            chosen = largest->scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        QString folder = QString("%1/%2x%2/apps").arg(argv[2]).arg(size);
        QDir().mkpath(folder);
        if (!chosen.save(folder + "/" + argv[3] + ".png", "PNG")) return 1;
    }
    return 0;
}
