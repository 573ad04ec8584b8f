/*
 * Finds the program's icon file, decodes the images in it, and joins them into one QIcon whose
 * pixmaps are made only in the last step.
 */
#include "app/ui/window_icon.h"

#include "base/constants.h"
#include "base/paths.h"
#include "base/ui/qt_text.h"

#include <QImageReader>
#include <QPixmap>

namespace velora {

QString window_icon_file() {
    return qs(path_to_utf8(resource_path(get_app_root(), path_from_utf8(APP_ICON))));
}

QList<QImage> read_icon_images(const QString& file) {
    QImageReader reader(file);
    QList<QImage> images;
    // Reading comes before the first jump, so a file with a single image still gives that one.
    do {
        const QImage image = reader.read();
        if (!image.isNull()) {
            images.append(image);
        }
    } while (reader.jumpToNextImage());
    return images;
}

QIcon icon_from_images(const QList<QImage>& images) {
    QIcon icon;
    for (const QImage& image : images) {
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace velora
