// The correction action on its own, without a tab: what it tells, in which order, and what it stores.
#include "correction/ui/correction_action.h"
#include "dictation/live_settings.h"
#include "store/database.h"
#include "store/results_store.h"
#include "support/temp_dir.h"
#include "support/ui/qtest_main.h"

#include <QtTest>

#include <filesystem>

using namespace velora;
namespace fs = std::filesystem;

Q_DECLARE_METATYPE(MarkingScheme)

namespace {

// A root with its database, and the context the action reads: its scheme and voice, its poste.
struct ActionRig {
    test::TempDir dir;
    AppPaths paths = AppPaths::from_root(dir.path());
    std::shared_ptr<LiveReadingSettings> settings = std::make_shared<LiveReadingSettings>();
    std::shared_ptr<SharedContext> context;
    std::unique_ptr<CorrectionAction> action;
    QStringList events; // every signal, in the order it came

    explicit ActionRig(bool usable_database = true) {
        if (usable_database) {
            init_db(paths.db_path);
        } else {
            fs::create_directories(paths.db_path); // a folder where the file should be: nothing opens
        }
        InstallConfig config;
        config.results.poste = "PC-12";
        context = std::make_shared<SharedContext>(SharedContext{paths, config, DatabaseFile(paths.db_path), nullptr,
                                                                nullptr, settings, nullptr, nullptr, nullptr,
                                                                ResultClock(), 1.0, nullptr, RESULTS_SERVER_TIMEOUT});
        action = std::make_unique<CorrectionAction>(context, nullptr);
        QObject::connect(action.get(), &CorrectionAction::status_changed, [this](const QString& text, bool error) {
            events << (error ? QStringLiteral("error: ") : QStringLiteral("status: ")) + text;
        });
        QObject::connect(action.get(), &CorrectionAction::accepted, [this] { events << QStringLiteral("accepted"); });
        QObject::connect(action.get(), &CorrectionAction::scored,
                         [this](const QString& line) { events << QStringLiteral("scored: ") + line; });
        QObject::connect(action.get(), &CorrectionAction::stored, [this](const CorrectionReport& report) {
            events << QStringLiteral("stored: %1").arg(report.score);
            last_report = report;
        });
        QObject::connect(action.get(), &CorrectionAction::not_stored,
                         [this] { events << QStringLiteral("not stored"); });
    }

    CorrectionReport last_report;
};

const std::string REFERENCE = "L’été, le chat dort sur le lit.";

} // namespace

class CorrectionActionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The tab stops a reading on `accepted`, before the score is told; the view comes with `stored`.
    void a_complete_copy_is_scored_then_stored_once() {
        ActionRig rig;
        rig.action->correct({"  Léa ", "CM1", "Le chat", REFERENCE, "  L'été, le chat dors sur le lit.\n"});
        QCOMPARE(
            rig.events,
            (QStringList{QStringLiteral("accepted"),
                         QStringLiteral("scored: Score : 91% | 1 erreur sur 7 mots et 2 signes de ponctuation"),
                         QStringLiteral("status: Correction terminée. Score : 91%"), QStringLiteral("stored: 91")}));
        const std::vector<ResultRow> rows = query_results(rig.paths.db_path);
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].student, std::string("Léa"));
        QCOMPARE(rows[0].cls, std::string("CM1"));
        QCOMPARE(rows[0].dictation, std::string("Le chat"));
        // Trimmed, the apostrophe made typographic: the text as it was compared.
        QCOMPARE(rows[0].student_text, std::string("L’été, le chat dors sur le lit."));
    }

    // The scheme is read at each correction, so a change made by the teacher counts at once.
    void the_marking_scheme_in_use_weighs_the_errors_data() {
        QTest::addColumn<MarkingScheme>("scheme");
        QTest::addColumn<double>("points");
        QTest::addRow("standard") << MarkingScheme::standard << 1.0;
        QTest::addRow("demi-fautes") << MarkingScheme::demi_fautes << 0.5;
    }
    void the_marking_scheme_in_use_weighs_the_errors() {
        QFETCH(MarkingScheme, scheme);
        QFETCH(double, points);
        ActionRig rig;
        rig.settings->set_marking_scheme(scheme);
        rig.action->correct({"Léa", "CM1", "Le chat", REFERENCE, "L’ete, le chat dort sur le lit."});
        QCOMPARE(rig.events.size(), 4);
        QCOMPARE(rig.last_report.points, points);
    }

    void an_incomplete_copy_is_refused_with_nothing_stored_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString no_name = QStringLiteral("Sélectionnez une dictée et saisissez le prénom.");
        const QString no_text = QStringLiteral("Veuillez entrer du texte avant de corriger.");
        const QString reference = QString::fromStdString(REFERENCE);
        QTest::addRow("no dictation") << QStringLiteral("Léa") << QString() << QStringLiteral("Le chat") << no_name;
        QTest::addRow("first name of blanks")
            << QStringLiteral(" \t\u00A0 ") << reference << QStringLiteral("Le chat") << no_name;
        QTest::addRow("white space only") << QStringLiteral("Léa") << reference << QStringLiteral(" \n\t ") << no_text;
    }
    void an_incomplete_copy_is_refused_with_nothing_stored() {
        QFETCH(QString, name);
        QFETCH(QString, reference);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        ActionRig rig;
        rig.action->correct({name.toStdString(), "CM1", "Le chat", reference.toStdString(), typed.toStdString()});
        QCOMPARE(rig.events, QStringList{QStringLiteral("error: ") + message});
        QVERIFY(query_results(rig.paths.db_path).empty());
    }

    // The score is still told; the failure comes last, so the typing stays for another try.
    void a_result_that_cannot_be_stored_is_told_and_not_shown() {
        ActionRig rig(false);
        rig.action->correct({"Léa", "CM1", "Le chat", REFERENCE, "L’été, le chat dort sur le lit."});
        QCOMPARE(rig.events.size(), 5);
        QCOMPARE(rig.events.mid(0, 3),
                 (QStringList{QStringLiteral("accepted"),
                              QStringLiteral("scored: Score : 100% | 0 erreur sur 7 mots et 2 signes de ponctuation"),
                              QStringLiteral("status: Correction terminée. Score : 100%")}));
        QVERIFY2(rig.events[3].startsWith(QStringLiteral("error: Erreur : résultat non enregistré (")),
                 qPrintable(rig.events[3]));
        QCOMPARE(rig.events[4], QStringLiteral("not stored"));
    }
};

VELORA_QTEST_MAIN(CorrectionActionTest)

#include "correction_action_test.moc"
