#include "app/ui/french_locale.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace velora {

void use_french_words(QApplication& app) {
    const QLocale french(QLocale::French, QLocale::France);
    // School PCs often run with an English or C locale; the save dialog reads this default.
    QLocale::setDefault(french);
    auto* qt_french = new QTranslator(&app);
    if (qt_french->load(french, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(qt_french);
    } else {
        delete qt_french;
    }
}

} // namespace velora
