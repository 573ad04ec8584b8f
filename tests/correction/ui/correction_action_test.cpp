// The correction action on its own, without a tab: what it tells, in which order, and what it stores.
#include "correction/ui/correction_action.h"
#include "dictation/live_settings.h"
#include "store/database.h"
#include "store/result_query.h"
#include "store/results_store.h"
#include "support/temp_dir.h"
#include "support/ui/qtest_main.h"
#include "support/ui/widget_lookup.h"

#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

using namespace velora;
namespace fs = std::filesystem;

Q_DECLARE_METATYPE(MarkingScheme)

namespace {

// The real preparation, held on its worker until the test lets it go: it notes which thread asks
// for it and with what. It gives up after a minute, so that a fault shows as a failed check
// rather than a program that never ends.
class HeldPreparation {
public:
    CorrectionPreparation function() {
        return [this](const std::string& reference, const CorrectionOptions& options) {
            std::unique_lock lock(mutex_);
            asked_.push_back({std::this_thread::get_id(), reference, options.lang_code});
            if (!released_.wait_for(lock, std::chrono::minutes(1), [this] { return open_; })) {
                gave_up_ = true;
            }
            lock.unlock();
            return french_correction_preparation()(reference, options);
        };
    }
    void release() {
        std::lock_guard lock(mutex_);
        open_ = true;
        released_.notify_all();
    }
    struct Ask {
        std::thread::id thread;
        std::string reference;
        std::string lang_code;
    };
    std::vector<Ask> asked() {
        std::lock_guard lock(mutex_);
        return asked_;
    }
    bool gave_up() {
        std::lock_guard lock(mutex_);
        return gave_up_;
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool open_ = false;
    bool gave_up_ = false;
    std::vector<Ask> asked_;
};

// A root with its database, and the context the action reads: its scheme and voice, its poste.
struct ActionRig {
    test::TempDir dir;
    AppPaths paths = AppPaths::from_root(dir.path());
    std::shared_ptr<LiveReadingSettings> settings = std::make_shared<LiveReadingSettings>();
    std::shared_ptr<SharedContext> context;
    std::unique_ptr<CorrectionAction> action;
    QStringList events; // every signal, in the order it came

    explicit ActionRig(bool usable_database = true,
                       CorrectionPreparation preparation = french_correction_preparation()) {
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
        action = std::make_unique<CorrectionAction>(context, nullptr, std::move(preparation));
        QObject::connect(action.get(), &CorrectionAction::status_changed, [this](const QString& text, bool error) {
            events << (error ? QStringLiteral("error: ") : QStringLiteral("status: ")) + text;
        });
        QObject::connect(action.get(), &CorrectionAction::accepted, [this] { events << QStringLiteral("accepted"); });
        QObject::connect(action.get(), &CorrectionAction::scored,
                         [this](const QString& line) { events << QStringLiteral("scored: ") + line; });
        QObject::connect(action.get(), &CorrectionAction::stored, [this](const CorrectionReport& report, long long id) {
            events << QStringLiteral("stored: %1").arg(report.score);
            last_report = report;
            last_id = id;
        });
        QObject::connect(action.get(), &CorrectionAction::not_stored,
                         [this] { events << QStringLiteral("not stored"); });
    }

    // As the tab does: the dictation prepared when it is chosen, and its copy corrected after.
    void correct(const TypedCopy& copy) {
        action->prepare(copy.reference);
        QVERIFY(test::wait_until([&] { return action->prepared(copy.reference); }, 120000));
        action->correct(copy);
    }

    CorrectionReport last_report;
    long long last_id = 0;
};

const std::string REFERENCE = "L’été, le chat dort sur le lit.";

} // namespace

class CorrectionActionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The tab stops a reading on `accepted`, before the score is told; the view comes with `stored`.
    void a_complete_copy_is_scored_then_stored_once() {
        ActionRig rig;
        rig.correct({"  Léa ", "CM1", "Le chat", REFERENCE, "  L'été, le chat dors sur le lit.\n"});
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
        rig.correct({"Léa", "CM1", "Le chat", REFERENCE, "L’ete, le chat dort sur le lit."});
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
        rig.correct({"Léa", "CM1", "Le chat", REFERENCE, "L’été, le chat dort sur le lit."});
        QCOMPARE(rig.events.size(), 5);
        QCOMPARE(rig.events.mid(0, 3),
                 (QStringList{QStringLiteral("accepted"),
                              QStringLiteral("scored: Score : 100% | 0 erreur sur 7 mots et 2 signes de ponctuation"),
                              QStringLiteral("status: Correction terminée. Score : 100%")}));
        QVERIFY2(rig.events[3].startsWith(QStringLiteral("error: Erreur : résultat non enregistré (")),
                 qPrintable(rig.events[3]));
        QCOMPARE(rig.events[4], QStringLiteral("not stored"));
    }

    // The pupil presses Ctrl+Entrée while the preparation of the dictation chosen is still held on
    // its worker: the window's thread goes on (it never asks for the language data itself), and
    // the copy is corrected once the preparation ends, with everything it made ready: a homophone
    // needs both the dictionary and the voice, without which it would come out "usage".
    void the_first_correction_waits_for_its_preparation_on_no_thread() {
        HeldPreparation held;
        ActionRig rig(true, held.function());
        const std::string reference = "Il a vu ses amis.";
        rig.action->prepare(reference); // the dictation chosen
        rig.action->correct({"Léa", "CM1", "Les amis", reference, "Il a vu ces amis."});
        QCOMPARE(rig.events, (QStringList{QStringLiteral("accepted"), QStringLiteral("status: Correction en cours…")}));
        QVERIFY(rig.action->waiting());
        QVERIFY(query_results(rig.paths.db_path).empty());

        held.release();
        QVERIFY(test::wait_until([&] { return !rig.action->waiting(); }, 120000));
        QVERIFY(!held.gave_up()); // released by this thread, after correct() had returned
        const std::vector<HeldPreparation::Ask> asked = held.asked();
        QCOMPARE(asked.size(), size_t(1)); // the pick's preparation served the correction
        QVERIFY(asked[0].thread != std::this_thread::get_id());
        QCOMPARE(asked[0].reference, reference);
        QCOMPARE(rig.events.size(), 5);
        QCOMPARE(rig.events.back(), QStringLiteral("stored: 83")); // 1 error in 6 tokens
        QCOMPARE(rig.last_report.errors.size(), size_t(1));
        QCOMPARE(rig.last_report.errors[0].category, ErrorCategory::homophone);
        const std::vector<ResultRow> rows = query_results(rig.paths.db_path);
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].student_text, std::string("Il a vu ces amis."));

        // The next copy of the same dictation is corrected at once, with nothing prepared again.
        rig.action->correct({"Tom", "CM1", "Les amis", reference, "Il a vu ses amis."});
        QCOMPARE(rig.events.back(), QStringLiteral("stored: 100"));
        QCOMPARE(held.asked().size(), size_t(1));
    }

    // A copy with gaps waits the same way, and is scored on its gaps once the preparation ends.
    void a_copy_with_gaps_waits_for_its_preparation_too() {
        HeldPreparation held;
        ActionRig rig(true, held.function());
        const std::string reference = "Il a vu ses amis.";
        TypedCopy copy{"Léa", "CM1", "Les amis", reference, ""};
        copy.gaps = {DictationGap{8, 11, "ses", {}}};
        copy.gap_answers = {"ces"};
        rig.action->correct(copy);
        QCOMPARE(rig.events, (QStringList{QStringLiteral("accepted"), QStringLiteral("status: Correction en cours…")}));
        held.release();
        QVERIFY(test::wait_until([&] { return !rig.action->waiting(); }, 120000));
        QCOMPARE(rig.events.back(), QStringLiteral("stored: 0"));
        QCOMPARE(rig.last_report.errors.size(), size_t(1));
        QCOMPARE(rig.last_report.errors[0].category, ErrorCategory::homophone);
    }

    // However often the tab asks (the pick, each reading, the window shown), a dictation is
    // prepared once for each voice it is corrected with.
    void a_dictation_is_prepared_once_for_each_voice() {
        HeldPreparation held;
        held.release();
        ActionRig rig(true, held.function());
        rig.action->prepare(REFERENCE);
        rig.action->prepare(REFERENCE);
        rig.correct({"Léa", "CM1", "Le chat", REFERENCE, "L’été, le chat dort sur le lit."});
        rig.action->prepare("");
        QCOMPARE(held.asked().size(), size_t(1));
        rig.settings->set_lang_code("fr-be");
        QVERIFY(!rig.action->prepared(REFERENCE));
        rig.correct({"Léa", "CM1", "Le chat", REFERENCE, "L’été, le chat dort sur le lit."});
        const std::vector<HeldPreparation::Ask> asked = held.asked();
        QCOMPARE(asked.size(), size_t(2));
        QCOMPARE(asked[1].lang_code, std::string("fr-be"));
        const std::optional<ResultDetail> last = find_result(rig.context->database, rig.last_id);
        QVERIFY(last.has_value());
        QCOMPARE(last->provenance.voice, std::optional<std::string>("fr-be"));
    }
};

VELORA_QTEST_MAIN(CorrectionActionTest)

#include "correction_action_test.moc"
