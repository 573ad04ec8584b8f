#include "app/ui/french_locale.h"

#include "support/ui/qtest_main.h"

#include <QApplication>
#include <QDate>
#include <QLocale>
#include <QMimeDatabase>
#include <QtTest>

using namespace velora;

class FrenchLocaleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The save dialog of the CSV export names file types and writes dates from the default
    // locale: on a PC set to English they came out as "Folder" and "18 Dec".
    void the_save_dialogs_words_come_out_in_french() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        use_french_words(*qApp);
        QCOMPARE(QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory")).comment(),
                 QStringLiteral("dossier"));
        QCOMPARE(QLocale().toString(QDate(2026, 12, 18), QStringLiteral("d MMMM")), QStringLiteral("18 décembre"));
    }
};

VELORA_QTEST_MAIN(FrenchLocaleTest)
#include "french_locale_test.moc"
