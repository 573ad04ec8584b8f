/*
 * Drives the correction page through its widgets and checks three outcomes together: what the
 * pupil sees, the status message, and what lands in the results database. A test writes a
 * dictation file before the window starts, types a name and a text, starts the correction and
 * waits for it to end before reading anything. Labels and the corrected document are then compared
 * with exact French strings, and the stored rows with exact values. Further tests cover refused
 * input, a reading in progress, very long text and a locked database.
 */
#include "base/ui/qt_text.h"
#include "correction/ui/correction_view.h"
#include "store/results_store.h"
#include "support/audio_fakes.h"
#include "support/sqlite_lock.h"
#include "support/ui/app_fixture.h"
#include "support/ui/qtest_main.h"
#include "support/ui/student_widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QtTest>

using namespace velora;

namespace {

// One class with one dictation, so the window picks it at start.
std::function<void(const AppPaths&)> one_dictation(const std::string& text, const std::string& cls = "CM1",
                                                   const std::string& name = "Le chat.txt") {
    // Captures by copy on purpose: the parameters are references, often to temporaries made from
    // literals, and the returned function runs later, when the fixture prepares its folders.
    return [=](const AppPaths& paths) {
        test::write_file(paths.dictees_dir / cls / name, text);
    };
}

// Fills in both fields, then refreshes the controls by hand so that the state of the correct
// button matches the new input at once. A simulated click on a button still disabled would do
// nothing.
void type_in(QWidget& app, const QString& name, const QString& text) {
    test::student_name_entry(app)->setText(name);
    test::dictation_text_entry(app)->setPlainText(text);
    test::student_tab(app).update_controls();
}

// A rich text label as it reads, its non-breaking spaces as spaces.
QString plain_text(const QLabel* label) {
    // Besides trimming the ends, simplified() folds line breaks and repeated spaces into one
    // space, so comparisons made through this helper check the words and their order, not the
    // spacing.
    return QTextDocumentFragment::fromHtml(label->text()).toPlainText().replace(QChar(0x00A0), u' ').simplified();
}

// For the fixtures that hold a single tab: there is no status bar to read, so the last recorded
// message is used. The overload below reads the bar of the whole window.
QString status_of(const test::TabContext& f) {
    return f.last_status().message;
}
QString status_of(test::AppFixture& f) {
    return f.app().status_bar()->text();
}

// A stretch of the corrected text with the tag of its format ("" for a line break).
struct Run {
    QString text;
    QString tag;
    // Lets two whole vectors of runs be compared with ==. Text and tag must both match, so the
    // right words in the wrong format still fail.
    bool operator==(const Run&) const = default;
};

// The corrected text read back as runs of one tag each, block ends as "\n" runs; the white space
// between words reads as the words around it.
std::vector<Run> runs_of(const QTextDocument* doc) {
    std::vector<Run> out;
    const auto add = [&out](const QString& text, QString tag) {
        // Spaces carry their own tag in the document. Read as "equal", they let "Le", " " and
        // "chat" join into the single run "Le chat", which keeps the expected lists short.
        if (tag == QStringLiteral("space")) {
            tag = QStringLiteral("equal");
        }
        // Neighbours with the same tag are merged, so the result does not depend on how the
        // document splits its fragments. Line breaks merge as well: an empty line between two
        // paragraphs gives one "\n\n" run.
        if (!out.empty() && out.back().tag == tag) {
            out.back().text += text;
        } else {
            out.push_back({text, tag});
        }
    };
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // The tag comes from a custom property set on the character format, not from colours.
            // A fragment without that property reads as the empty tag, the same one used for line
            // breaks.
            add(it.fragment().text(), it.fragment().charFormat().property(CORRECTION_TAG_PROPERTY).toString());
        }
        // The break is added between blocks and not after the last one, so a text of one paragraph
        // yields no "\n" run.
        if (block.next().isValid()) {
            add(QStringLiteral("\n"), QString());
        }
    }
    return out;
}

QString describe(const std::vector<Run>& runs) {
    QString out;
    for (const Run& r : runs) {
        // Gives for instance "[mistake:dors]", for the failure message. Passing both values to one
        // arg() call matters: a "%1" inside the pupil's text is not replaced a second time.
        out += QStringLiteral("[%1:%2]").arg(r.tag, r.text);
    }
    return out;
}

// The stored errors in text order, with their results' schemes.
std::vector<ResultErrorRow> stored_errors(const AppPaths& paths) {
    std::vector<ResultErrorRow> out;
    for_each_result_error(paths.db_path, [&](const ResultErrorRow& row) { out.push_back(row); });
    return out;
}

ResultClock fixed_clock() {
    using namespace std::chrono;
    return [] {
        // sys_days counts from midnight UTC, so this is the same instant in whatever time zone the
        // test runs. The stored row is expected to show 14:03:09 with the offset +00:00.
        return system_clock::time_point(sys_days{year{2025} / 10 / 26} + hours{14} + minutes{3} + seconds{9});
    };
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test itself:
// it supplies the rows for the slot of the same name, which then runs once per row, so the two
// names must be changed together.
class CorrectionViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formats_of_the_tags() {
        const struct {
            CorrectionTag tag;
            const char* fg;
            const char* bg; // nullptr: no background
            bool struck;
        } cases[] = {{CorrectionTag::mistake, "#FFFFFF", "#C0392B", false},
                     {CorrectionTag::missing, "#000000", "#F39C12", false},
                     {CorrectionTag::extra, "#FF8A80", nullptr, true},
                     {CorrectionTag::equal, "#DCE4EE", nullptr, false},
                     {CorrectionTag::space, "#DCE4EE", nullptr, false}};
        for (const auto& c : cases) {
            const QTextCharFormat f = correction_format(c.tag);
            QCOMPARE(f.foreground().color(), QColor(QString::fromLatin1(c.fg)));
            // Tests for the property itself, because a format without a background still returns a
            // default brush whose colour would say nothing about whether one was set.
            QCOMPARE(f.hasProperty(QTextFormat::BackgroundBrush), c.bg != nullptr);
            if (c.bg != nullptr) {
                QCOMPARE(f.background().color(), QColor(QString::fromLatin1(c.bg)));
            }
            QCOMPARE(f.fontStrikeOut(), c.struck);
        }
        QCOMPARE(correction_beside_format().foreground().color(), QColor(QStringLiteral("#2ECC71")));
    }

    // Follows one correction from click to database. The reference has 7 tokens, 6 words and a
    // full stop; "dors" for "dort" and the missing full stop make 2 errors, so the score is 5/7 =
    // 71.4, shown as 71.
    void correction_shows_score_status_view_and_stores_one_row() {
        test::StudentFixture f(one_dictation("Le chat dort sur le tapis.\n"), "",
                               [](AppContext& c) { c.result_clock = fixed_clock(); });
        StudentTab& app = f.tab();
        // The blanks around the name and around the text are expected to be gone from the stored
        // row, while the double space inside "Le chat  dors" must survive both on screen and in
        // the database.
        type_in(app, QStringLiteral("  Léa  "), QStringLiteral("\n\n  Le chat  dors sur le tapis  \n"));
        QVERIFY(test::button(app, "correct_button")->isEnabled());
        QTest::mouseClick(test::button(app, "correct_button"), Qt::LeftButton);
        test::wait_for_correction(app);

        QCOMPARE(test::result_label(app)->text(),
                 QStringLiteral("Score : 71% | 2 erreurs sur 6 mots et 1 signe de ponctuation"));
        QCOMPARE(status_of(f), QStringLiteral("Correction terminée. Score : 71%"));
        QCOMPARE(f.last_status().is_error, false);

        // The correction takes the text area's place.
        QVERIFY(test::student_tab(app).shows_correction());
        // isVisibleTo() asks whether the widget would show if the tab itself were shown, so the
        // check holds even when the tab is not on screen.
        QVERIFY(test::correction_label(app, "correction_score")->isVisibleTo(&app));
        QVERIFY(!test::dictation_text_entry(app)->isVisibleTo(&app));
        QCOMPARE(test::correction_label(app, "correction_score")->text(), QStringLiteral("71\u00A0%"));
        QCOMPARE(test::correction_label(app, "correction_encouragement")->text(),
                 QStringLiteral("Continue, tu progresses !"));
        QCOMPARE(test::correction_label(app, "correction_count")->text(),
                 QStringLiteral("2 erreurs sur 6 mots et 1 signe de ponctuation"));
        // The categories are not listed in text order: the full stop is the last error of the
        // sentence, yet its category comes first here.
        QCOMPARE(plain_text(test::correction_label(app, "correction_categories")),
                 QStringLiteral("ponctuation ×1 accord ×1"));
        QVERIFY(!test::correction_label(app, "correction_points")->isVisibleTo(&app));
        // The pupil's text as typed (their two spaces included), the right form beside the mistake
        // and the full stop left out put back in its place.
        const std::vector<Run> expected = {{QStringLiteral("Le chat  "), QStringLiteral("equal")},
                                           {QStringLiteral("dors"), QStringLiteral("mistake")},
                                           {QStringLiteral("\u00A0(dort)"), QStringLiteral("correction")},
                                           {QStringLiteral(" sur le tapis"), QStringLiteral("equal")},
                                           {QStringLiteral("."), QStringLiteral("missing")}};
        // Reads the fragments rather than toPlainText(), which would lose the tags and also turn
        // the non-breaking space before "(dort)" into a plain one.
        const std::vector<Run> shown = runs_of(test::correction_text(app, "corrected_text")->document());
        QVERIFY2(shown == expected, qPrintable(describe(shown)));
        QCOMPARE(test::correction_label(app, "reference_heading")->text(), QStringLiteral("Le texte de la dictée"));
        QCOMPARE(test::correction_text(app, "reference_text")->toPlainText(),
                 QStringLiteral("Le chat dort sur le tapis."));
        QVERIFY(test::correction_text(app, "corrected_text")->isReadOnly());
        QVERIFY(!test::button(app, "correct_button")->isEnabled());
        // The view stays put: the enabling rule leaves the button alone while it shows.
        test::student_tab(app).update_controls();
        QVERIFY(!test::button(app, "correct_button")->isEnabled());

        const auto rows = query_results(f.paths().db_path);
        QCOMPARE(rows.size(), size_t(1));
        // The numbers 71, 7 and 2 are the score, the token total and the mistakes. The total
        // counts the full stop, whereas word_count, set next, leaves it out. The dictation is
        // stored under its file name without ".txt".
        ResultRow stored{
            1, "Léa", "CM1", "Le chat", "2025-10-26T14:03:09+00:00", 71, 7, 2, "Le chat  dors sur le tapis"};
        stored.word_count = 6; // "Le chat dort sur le tapis." as the header counts it, the full stop apart
        QCOMPARE(rows[0], stored);
        const std::vector<ResultErrorRow> errors = stored_errors(f.paths());
        QCOMPARE(errors.size(), size_t(2));
        // The scheme may be absent from a row. value_or() turns that into a readable mismatch
        // instead of undefined access to an empty optional.
        QCOMPARE(errors[0].marking_scheme.value_or("NULL"), std::string("standard"));
        // The leading number is the error's rank, counted from 0, not its place in the sentence.
        // The expected form comes before the typed one, and the last value is the points it costs.
        QCOMPARE(errors[0].error, (ResultError{0, "accord", "dort", "dors", 1.0}));
        // For something left out, the typed form is the empty string, and the omission still costs
        // a full point.
        QCOMPARE(errors[1].error, (ResultError{1, "ponctuation", ".", "", 1.0}));
    }

    // An accent, an agreement and a homophone, marked under the scheme picked in the settings tab.
    void three_kinds_of_mistakes_under_either_scheme_data() {
        QTest::addColumn<QString>("marking_scheme");
        QTest::addColumn<QString>("score");
        QTest::addColumn<QString>("points");
        QTest::addColumn<double>("accent_points");
        QTest::addColumn<QString>("stored_marking_scheme");
        // The reference makes 14 tokens: "l’école" counts as three (l, the apostrophe, école),
        // next to nine other words and two punctuation marks. Three points lost leave 11/14 =
        // 78.6, hence 79.
        QTest::addRow("one point each") << QStringLiteral("Une erreur = 1 point") << QStringLiteral("79") << QString()
                                        << 1.0 << QStringLiteral("standard");
        // Here the accent costs half a point, so 2.5 points are lost and 11.5/14 = 82.1 gives 82.
        // The number of errors stays at 3; the score and the points line are what change.
        QTest::addRow("demi-fautes") << QStringLiteral("Demi-fautes") << QStringLiteral("82")
                                     << QStringLiteral("Demi-fautes : 2,5 fautes comptées") << 0.5
                                     << QStringLiteral("demi-fautes");
    }
    void three_kinds_of_mistakes_under_either_scheme() {
        QFETCH(QString, marking_scheme);
        QFETCH(QString, score);
        QFETCH(QString, points);
        QFETCH(double, accent_points);
        QFETCH(QString, stored_marking_scheme);
        // The scheme is picked in the settings tab: the whole window.
        test::AppFixture f(one_dictation("Ce matin, les enfants vont à l’école avec leurs amis.\n"));
        DicteeApp& app = f.app();
        // Must come before the correction starts, since the scheme picked here is expected in the
        // score, in the points line and in the stored errors.
        test::pick(test::find<QComboBox>(app, "bareme_menu"), marking_scheme);
        type_in(app, QStringLiteral("Hugo"), QStringLiteral("Ce matin, les enfant vont a l'ecole avec leurs amis."));
        test::student_tab(app).correct_student_dictation();
        test::wait_for_correction(test::student_tab(app));

        QCOMPARE(test::result_label(app)->text(),
                 QStringLiteral("Score : %1% | 3 erreurs sur 10 mots et 2 signes de ponctuation").arg(score));
        QCOMPARE(status_of(f), QStringLiteral("Correction terminée. Score : %1%").arg(score));
        QCOMPARE(test::correction_label(app, "correction_score")->text(), score + QStringLiteral("\u00A0%"));
        QCOMPARE(test::correction_label(app, "correction_encouragement")->text(), QStringLiteral("Très bien !"));
        QCOMPARE(test::correction_label(app, "correction_count")->text(),
                 QStringLiteral("3 erreurs sur 10 mots et 2 signes de ponctuation"));
        QCOMPARE(plain_text(test::correction_label(app, "correction_categories")),
                 QStringLiteral("accord ×1 homophone ×1 accent ×1"));
        // An empty points column stands for the scheme of one point per error, where the label
        // must be hidden as well as empty.
        QCOMPARE(test::correction_label(app, "correction_points")->isVisibleTo(&app), !points.isEmpty());
        QCOMPARE(test::correction_label(app, "correction_points")->text(), points);
        // toPlainText() gives non-breaking spaces back as plain ones, which is why the expected
        // string has ordinary spaces before the brackets. The straight apostrophe typed in
        // "l'ecole" shows as a typographic one.
        QCOMPARE(test::correction_text(app, "corrected_text")->toPlainText(),
                 QStringLiteral("Ce matin, les enfant (enfants) vont a (à) l’ecole (école) avec leurs amis."));

        const auto rows = query_results(f.paths().db_path);
        QCOMPARE(rows.size(), size_t(1));
        // A score that is missing becomes -1, which matches neither expected value, so the
        // comparison fails cleanly.
        QCOMPARE(QString::number(rows[0].score.value_or(-1)), score);
        QCOMPARE(rows[0].mistakes, 3);
        const std::vector<ResultErrorRow> errors = stored_errors(f.paths());
        QCOMPARE(errors.size(), size_t(3));
        QCOMPARE(QString::fromStdString(errors[0].marking_scheme.value_or("NULL")), stored_marking_scheme);
        QCOMPARE(errors[0].error, (ResultError{0, "accord", "enfants", "enfant", 1.0}));
        QCOMPARE(errors[1].error, (ResultError{1, "homophone", "à", "a", 1.0}));
        QCOMPARE(errors[2].error, (ResultError{2, "accent", "école", "ecole", accent_points}));
    }

    // The kind of apostrophe must not count as a mistake, whichever side uses which, and the
    // stored text is expected with the typographic form. Leaving it out is a mistake, but "Lécole"
    // counts as one error, not one for each of the three tokens it replaces.
    void apostrophes_data() {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("mistakes");
        QTest::addColumn<QString>("stored");
        QTest::addRow("ASCII in the file, typed the same")
            << QStringLiteral("L'école est fermée.") << QStringLiteral("L'école est fermée.") << 0
            << QStringLiteral("L’école est fermée.");
        QTest::addRow("typographic in the file, ASCII typed")
            << QStringLiteral("L’école est fermée.") << QStringLiteral("L'école est fermée.") << 0
            << QStringLiteral("L’école est fermée.");
        QTest::addRow("typographic both")
            << QStringLiteral("L’école est fermée.") << QStringLiteral("L’école est fermée.") << 0
            << QStringLiteral("L’école est fermée.");
        QTest::addRow("apostrophe left out")
            << QStringLiteral("L'école est fermée.") << QStringLiteral("Lécole est fermée.") << 1
            << QStringLiteral("Lécole est fermée.");
    }
    void apostrophes() {
        QFETCH(QString, reference);
        QFETCH(QString, typed);
        QFETCH(int, mistakes);
        QFETCH(QString, stored);
        test::StudentFixture f(one_dictation(reference.toStdString()));
        StudentTab& app = f.tab();
        type_in(app, QStringLiteral("Léa"), typed);
        test::student_tab(app).correct_student_dictation();
        test::wait_for_correction(test::student_tab(app));
        const auto rows = query_results(f.paths().db_path);
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].mistakes, mistakes);
        // The total is taken from the reference: L, ’, école, est, fermée and the full stop. It
        // therefore stays at 6 in the last row too, where the pupil typed fewer tokens.
        QCOMPARE(rows[0].total_words, 6);
        QCOMPARE(QString::fromStdString(rows[0].student_text), stored);
    }

    // Blank means more than ordinary spaces: the rows include a tab, a non-breaking space and a
    // narrow non-breaking space. A missing name and a missing dictation share one message; an
    // empty text has its own.
    void refusals_change_nothing_but_the_button_data() {
        QTest::addColumn<bool>("choose_no_class");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString no_name = QStringLiteral("Sélectionnez une dictée et saisissez le prénom.");
        const QString no_text = QStringLiteral("Veuillez entrer du texte avant de corriger.");
        QTest::addRow("first name of blanks")
            << false << QStringLiteral(" \t\u00A0 ") << QStringLiteral("Le chat") << no_name;
        QTest::addRow("no dictation") << true << QStringLiteral("Léa") << QStringLiteral("Le chat") << no_name;
        QTest::addRow("white space only")
            << false << QStringLiteral("Léa") << QStringLiteral("  \n\t \u202F\n") << no_text;
        QTest::addRow("nothing typed") << false << QStringLiteral("Léa") << QString() << no_text;
    }
    void refusals_change_nothing_but_the_button() {
        QFETCH(bool, choose_no_class);
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        test::StudentFixture f(one_dictation("Le chat dort."));
        StudentTab& app = f.tab();
        if (choose_no_class) {
            // The window has already picked the one class at start. Choosing the first entry of
            // the list undoes that, which leaves no dictation selected.
            test::pick(test::class_combo(app), test::class_combo(app)->itemText(0));
        }
        type_in(app, name, typed);
        // A marker text: if a refusal cleared or rewrote the score line, the comparison at the end
        // would show it.
        test::result_label(app)->setText(QStringLiteral("avant"));
        // type_in() may already have disabled the button. Enabling it by force makes the later
        // check prove that the refusal itself switches it off.
        test::button(app, "correct_button")->setEnabled(true);
        test::student_tab(app).correct_student_dictation();
        test::wait_for_correction(test::student_tab(app));
        QCOMPARE(status_of(f), message);
        QCOMPARE(f.last_status().is_error, true);
        QVERIFY(!test::button(app, "correct_button")->isEnabled());
        QCOMPARE(test::dictation_text_entry(app)->toPlainText(), typed);
        QVERIFY(!test::student_tab(app).shows_correction());
        QCOMPARE(test::result_label(app)->text(), QStringLiteral("avant"));
        QVERIFY(query_results(f.paths().db_path).empty());
    }

    // Quotes, semicolons, an SQL fragment and an emoji built from several code points must come
    // back from the database as text. Two changes are expected: the outer blanks go, and the
    // straight apostrophe before the bracket becomes typographic.
    void stored_text_keeps_inner_line_breaks_and_hostile_characters() {
        test::StudentFixture f(one_dictation("Le chat dort. Il rêve ; il sourit.", "CE2 \"A\"", "Le rêve.2.txt"));
        StudentTab& app = f.tab();
        const QString typed =
            QStringLiteral("\n \nLe chat dort.\nIl rêve ; il \"sourit\" 🧑‍🎓'); DROP TABLE results;--\n\n ");
        type_in(app, QStringLiteral("Zoé;\"x\""), typed);
        test::student_tab(app).correct_student_dictation();
        test::wait_for_correction(test::student_tab(app));
        const auto rows = query_results(f.paths().db_path);
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(QString::fromStdString(rows[0].student_text),
                 QStringLiteral("Le chat dort.\nIl rêve ; il \"sourit\" 🧑‍🎓’); DROP TABLE results;--"));
        QCOMPARE(rows[0].student, std::string("Zoé;\"x\""));
        QCOMPARE(rows[0].cls, std::string("CE2 \"A\""));
        // Just the last extension is dropped from "Le rêve.2.txt"; cutting at the first dot would
        // lose the ".2".
        QCOMPARE(rows[0].dictation, std::string("Le rêve.2"));
    }

    void a_reading_under_way_is_stopped_first() {
        // Declared before the player that holds its address, so it is destroyed after both the
        // player and the fixture.
        test::EventLog log;
        auto speech = std::make_shared<test::RecordingSpeech>();
        auto player = std::make_shared<test::RecordingPlayer>(&log);
        player->seconds = 30; // the first sentence plays until the reading is stopped
        test::StudentFixture f(one_dictation("Le chat dort."), "", [&](AppContext& c) {
            c.speech = speech;
            c.audio_output = player;
        });
        StudentTab& app = f.tab();
        StudentTab& student = test::student_tab(app);
        test::student_name_entry(app)->setText(QStringLiteral("Léa"));
        student.start_dictation();
        // Waits until sound is really playing; without this the correction could start before the
        // reading had got under way, and the stop would go untested.
        QVERIFY(test::TabContext::wait_until([&] { return player->playing.load(); }));
        test::dictation_text_entry(app)->setPlainText(QStringLiteral("Le chat dort."));
        QVERIFY(student.is_running());
        student.correct_student_dictation();
        test::wait_for_correction(student);
        QVERIFY(!student.is_running());
        QVERIFY(student.reading_token()->is_set());
        QCOMPARE(status_of(f), QStringLiteral("Correction terminée. Score : 100%"));
        QVERIFY(!test::button(app, "correct_button")->isEnabled());
        QVERIFY(student.shows_correction());
        QCOMPARE(query_results(f.paths().db_path).size(), size_t(1));
        // The stop is checked above as soon as the correction ends, but the reading's thread may
        // take a little longer to finish, so its end is waited for separately.
        const WorkerHandle reading = student.reading_worker();
        QVERIFY(test::TabContext::wait_until([&] { return !reading.alive(); }));
    }

    // The 8000 words use 97 different forms and a full stop after every tenth, so the same words
    // recur some 82 times. An exact copy must still give no mistakes, and nothing may be cut from
    // the screen or the row.
    void a_long_text_is_corrected_and_stored_whole() {
        std::string reference;
        for (int i = 0; i < 8000; ++i) {
            reference += "mot" + std::to_string(i % 97) + (i % 10 == 9 ? ". " : " ");
        }
        test::StudentFixture f(one_dictation(reference));
        StudentTab& app = f.tab();
        // The generated text ends with a space. It is trimmed here because the stored text loses
        // its outer blanks and would otherwise differ from what was typed.
        const QString typed = QString::fromStdString(reference).trimmed();
        type_in(app, QStringLiteral("Léa"), typed);
        test::student_tab(app).correct_student_dictation();
        test::wait_for_correction(test::student_tab(app));
        const auto rows = query_results(f.paths().db_path);
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].mistakes, 0);
        QCOMPARE(QString::fromStdString(rows[0].student_text), typed);
        QVERIFY(test::student_tab(app).shows_correction());
        QCOMPARE(test::correction_text(app, "corrected_text")->toPlainText(), typed);
    }

    // A database held by another program past the busy time-out: the pupil is told, keeps the
    // typing and can try again once the database is free.
    void result_not_stored_is_reported_and_can_be_retried() {
        // The window waits 5 seconds for a lock; this one gives up after a fifth of a second.
        test::StudentFixture f(one_dictation("Le chat dort sur le tapis."), "",
                               [](AppContext& c) { c.db_busy_timeout = std::chrono::milliseconds(200); });
        StudentTab& app = f.tab();
        const QString typed = QStringLiteral("Le chat dors sur le tapis");
        type_in(app, QStringLiteral("Léa"), typed);
        {
            // The lock may last 30 seconds, far beyond the 200 ms the save waits, so the first
            // attempt has to fail. The block ends before the second click, which then finds the
            // database free.
            test::HeldDatabaseLock lock(f.paths().db_path, std::chrono::seconds(30));
            QTest::mouseClick(test::button(app, "correct_button"), Qt::LeftButton);
            test::wait_for_correction(app);
        }
        // The score is worked out before the save and stays on display although nothing was
        // stored.
        QCOMPARE(test::result_label(app)->text(),
                 QStringLiteral("Score : 71% | 2 erreurs sur 6 mots et 1 signe de ponctuation"));
        QCOMPARE(status_of(f),
                 QStringLiteral("Erreur : résultat non enregistré (la base de données est occupée par un autre "
                                "programme (verrouillée))"));
        QCOMPARE(f.last_status().is_error, true);
        QCOMPARE(test::dictation_text_entry(app)->toPlainText(), typed);
        QVERIFY(!test::student_tab(app).shows_correction());
        QVERIFY(test::button(app, "correct_button")->isEnabled());
        QVERIFY(query_results(f.paths().db_path).empty());
        // Both tables must be empty: a result without its errors, or the reverse, would mean that
        // a failed save had left half its data behind.
        QVERIFY(stored_errors(f.paths()).empty());

        QTest::mouseClick(test::button(app, "correct_button"), Qt::LeftButton);
        test::wait_for_correction(app);
        QCOMPARE(status_of(f), QStringLiteral("Correction terminée. Score : 71%"));
        // Exactly one row after two clicks shows that the failed attempt added nothing later on.
        QCOMPARE(query_results(f.paths().db_path).size(), size_t(1));
        QCOMPARE(stored_errors(f.paths()).size(), size_t(2));
        QVERIFY(test::student_tab(app).shows_correction());
    }

    // The header and the line under the button give one count: the dictation's written words
    // ("aujourd’hui" and "l’école" one each), its punctuation marks apart, over one glued error.
    void header_and_score_line_count_the_same_words() {
        test::StudentFixture f(one_dictation("Le chat de Léa dort sur le tapis. Il fait beau aujourd’hui ! Les enfants "
                                             "jouent dans la cour de l’école ; ils rient très fort. Où est passé le "
                                             "ballon rouge ?\n"));
        StudentTab& app = f.tab();
        type_in(app, QStringLiteral("Léa"),
                QStringLiteral("Le chat de Léa dort sur le tapis. Il fait beau aujourd’hui ! Les enfants jouent dans "
                               "la cour de lécole ; ils rient très fort. Où est passé le ballon rouge ?"));
        test::student_tab(app).correct_student_dictation();
        test::wait_for_correction(test::student_tab(app));
        const QString count = test::correction_label(app, "correction_count")->text();
        QCOMPARE(count, QStringLiteral("1 erreur sur 30 mots et 5 signes de ponctuation"));
        // The score keeps its denominator of tokens: 1 error in 39.
        QCOMPARE(test::result_label(app)->text(), QStringLiteral("Score : 97% | ") + count);
    }

    void a_short_lock_only_delays_the_save() {
        test::StudentFixture f(one_dictation("Le chat dort."));
        StudentTab& app = f.tab();
        type_in(app, QStringLiteral("Léa"), QStringLiteral("Le chat dort."));
        {
            // The lock lasts 600 ms, well within the window's usual 5-second wait, which this
            // fixture leaves unchanged. The save should therefore wait and succeed without an
            // error message.
            test::HeldDatabaseLock lock(f.paths().db_path, std::chrono::milliseconds(600));
            test::student_tab(app).correct_student_dictation();
            test::wait_for_correction(test::student_tab(app));
        }
        QCOMPARE(status_of(f), QStringLiteral("Correction terminée. Score : 100%"));
        QCOMPARE(query_results(f.paths().db_path).size(), size_t(1));
    }
};

// The test class is declared in this source file, so the moc output has to be included below;
// without it the class's meta-object code would be missing at link time.
VELORA_QTEST_MAIN(CorrectionViewTest)

#include "correction_view_test.moc"
