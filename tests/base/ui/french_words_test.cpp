#include "base/ui/french_words.h"

#include "support/temp_dir.h"
#include "support/ui/qtest_main.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLocale>
#include <QtTest>

using namespace velora;

class FrenchWordsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The CSV export's save dialog lists the teacher's folders and files with these type names;
    // on a PC set to English they came out as "Folder" and "CSV document".
    void the_save_dialog_names_file_types_in_french() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        use_french_words(*qApp);
        test::TempDir dir;
        test::write_file(dir / "resultats.csv", "ID;Élève\n");
        const QString folder = QString::fromStdString(dir.path().string());
        QFileIconProvider types;
        QCOMPARE(types.type(QFileInfo(folder)), QStringLiteral("Dossier"));
        QCOMPARE(types.type(QFileInfo(folder + QStringLiteral("/resultats.csv"))), QStringLiteral("document CSV"));
    }
};

VELORA_QTEST_MAIN(FrenchWordsTest)
#include "french_words_test.moc"
