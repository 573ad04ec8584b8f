#include "base/ui/french_words.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstring>

namespace velora {

namespace {

// Qt 6 moved the file type names to a context that its shipped French catalogue does not know
// yet, so the save dialog listed every folder as "Folder".
class FileTypeWords final : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* source, const char* disambiguation = nullptr,
                      int n = -1) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (context == nullptr || source == nullptr || std::strcmp(context, "QAbstractFileIconProvider") != 0) {
            return {};
        }
        struct Word {
            const char* english;
            const char* french;
        };
        static const Word words[] = {
            {"Folder", "Dossier"}, {"File", "Fichier"},       {"%1 File", "Fichier %1"},
            {"Drive", "Lecteur"},  {"Shortcut", "Raccourci"}, {"Alias", "Alias"},
        };
        for (const Word& w : words) {
            if (std::strcmp(source, w.english) == 0) {
                return QString::fromUtf8(w.french);
            }
        }
        return {};
    }

    bool isEmpty() const override { return false; }
};

} // namespace

void use_french_words(QApplication& app) {
    const QLocale french(QLocale::French, QLocale::France);
    // The file types the save dialog reads from the MIME database follow the default locale.
    QLocale::setDefault(french);
    auto* qt_french = new QTranslator(&app);
    if (qt_french->load(french, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(qt_french);
    } else {
        delete qt_french;
    }
    QApplication::installTranslator(new FileTypeWords(&app));
}

} // namespace velora
