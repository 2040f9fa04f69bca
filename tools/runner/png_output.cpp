/*
 * Wraps the surface's pixels in a QImage, copies them, enlarges the copy, draws the captions on it
 * and saves it.
 */
#include "runner/png_output.h"

#include <QImage>
#include <QPainter>

namespace quenby {

bool savePng(const Surface& surface, const std::string& path, int scale,
             const std::vector<Caption>& captions) {
    QImage image(reinterpret_cast<const uchar*>(surface.pixels.data()), surface.width(),
                 surface.height(), surface.width() * 4, QImage::Format_ARGB32);
    QImage output = image.copy();
    if (scale > 1)
        output =
            output.scaled(output.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!captions.empty()) {
        QPainter painter(&output);
        painter.setPen(Qt::black);
        for (const Caption& c : captions) {
            // Captions use unscaled coordinates and drawText() takes the baseline: y 10 at scale 2
            // gives (10 + 12) * 2 = 44.
            painter.drawText(c.x * scale, (c.y + 12) * scale, QString::fromStdString(c.text));
        }
    }
    return output.save(QString::fromStdString(path), "PNG");
}

}  // namespace quenby
