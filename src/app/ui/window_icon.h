#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

namespace velora {

// The window's icon: shipped with the program, so taken from the installation, not the data root.
QString window_icon_file();

// The icon file's images (an .ico holds one per size), decoded. Safe on any thread once the
// application object exists, so the start decodes them on a thread of its own while the window is
// built; an unreadable file gives none.
QList<QImage> read_icon_images(const QString& file);

// The icon made of those images, on the UI thread.
QIcon icon_from_images(const QList<QImage>& images);

} // namespace velora
