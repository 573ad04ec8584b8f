#include "base/constants.h"
#include "base/install_config.h"
#include "base/ui/qt_text.h"
#include "base/ui/tab_titles.h"
#include "correction/gap_correction.h"
#include "correction/result_recording.h"
#include "correction/rules_version.h"
#include "correction/ui/correction_view.h"
#include "dictation/gap_text.h"
#include "dictation/live_settings.h"
#include "store/database.h"
#include "store/result_query.h"
#include "store/results_store.h"
#include "store/settings_store.h"
#include "store/teacher_password.h"
#include "support/file_size_limit.h"
#include "support/sqlite_lock.h"
#include "support/temp_dir.h"
#include "support/ui/app_fixture.h"
#include "support/ui/qtest_main.h"
#include "support/ui/teacher_fixture.h"
#include "teacher/csv_export.h"
#include "teacher/teacher_access.h"
#include "teacher/ui/day_field.h"
#include "teacher/ui/filter_bar.h"
#include "teacher/ui/password_change.h"
#include "teacher/ui/progress_view.h"
#include "teacher/ui/result_detail_tabs.h"
#include "teacher/ui/results_panel.h"
#include "teacher/ui/results_table.h"
#include "teacher/ui/teacher_tab.h"
#include "teacher/ui/word_boxes_view.h"
#include "text/french_numbers.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCalendarWidget>
#include <QChart>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedBarSeries>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

using namespace velora;
namespace fs = std::filesystem;

namespace {

// The installation's initial password in the tests' configuration.
std::string initial_password() {
    return parse_install_config(test::test_config_toml(), "velora.toml").config.default_password;
}

// Makes a clock that gives the same instant at each call, counted from 14:00 UTC on 26 October
// 2025. For example, at(60, 5) is 14:01:00.000005, which the exports write as 14:01:00.
ResultClock at(int seconds_after, int micros = 0) {
    using namespace std::chrono;
    const auto base = sys_days{year{2025} / 10 / 26} + hours{14};
    return [=] {
        return system_clock::time_point(base + seconds{seconds_after} + microseconds{micros});
    };
}

// Built at first use: GCC 12 under -fsanitize=thread wrongly sees the static initialiser's copy
// overrun the string (-Warray-bounds).
const std::string& long_text() {
    static const std::string text = std::string(50000, 'e').append(" fin");
    return text;
}

// Three results: a plain one, one with a hostile name and text, and the newest at a day's end.
void seed_results(const AppPaths& paths) {
    init_db(paths.db_path);
    save_result(paths.db_path, "Léa", "CM1", "Le loup", 100, 5, 0, "Le loup court.", at(0));
    save_result(paths.db_path, "Tom\"; DROP TABLE results; --", "", "Conte", 50, 4, 2,
                "Il a dit \"non\" ; puis\nil est parti 🧑‍🎓 " + long_text(), at(60, 5),
                ResultMarking{"demi-fautes", {{0, "usage", "dit", "\"dis;\"", 1.0}, {1, "accent", "été", "ete", 0.5}}});
    {
        using namespace std::chrono;
        const auto late = sys_days{year{2025} / 10 / 26} + hours{23} + minutes{59} + seconds{59} + microseconds{999999};
        save_result(
            paths.db_path, "Zoé", "CE2", "Dictée 1.2", 71, 7, 2, "Le chat dors sur le tapis",
            [late] { return system_clock::time_point(late); },
            ResultMarking{"standard", {{0, "accord", "dort", "dors", 1.0}, {1, "ponctuation", ".", "", 1.0}}});
    }
}

QString status_of(const test::TeacherFixture& f) {
    return f.last_status().message;
}
QString status_of(test::AppFixture& f) {
    return f.app().status_bar()->text();
}

// Reads the palette role a label uses for its plain text, so the tests can tell the red of a
// refusal from the blue of a success.
QColor text_colour(QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

void type_password(QWidget& app, const QString& password) {
    test::find<QLineEdit>(app, "teacher_password_entry")->setText(password);
}

bool login_in(QWidget& app, const TeacherAccess& access, const QString& password) {
    type_password(app, password);
    QTest::mouseClick(test::find<QPushButton>(app, "teacher_login_btn"), Qt::LeftButton);
    return access.is_open();
}
bool login(test::TeacherFixture& f, const QString& password) {
    return login_in(f.tab(), *f.shared()->teacher_access, password);
}
bool login(test::AppFixture& f, const QString& password) {
    return login_in(f.app(), f.app().teacher_access(), password);
}

QString cell(QWidget& app, int row, int column) {
    return test::find<QTableView>(app, "results_tree")->model()->index(row, column).data().toString();
}

// Every row's cell of a column, top to bottom, joined with commas.
QString column_text(QWidget& app, int column) {
    QStringList cells;
    for (int row = 0; row < test::find<QTableView>(app, "results_tree")->model()->rowCount(); ++row) {
        cells << cell(app, row, column);
    }
    return cells.join(QLatin1Char(','));
}

// A database that cannot be opened any more: its file replaced by a folder.
void make_database_unopenable(const AppPaths& paths) {
    // The file has to go first, since a folder cannot take a name already in use. Deleting it
    // alone would not be enough, because SQLite can create a missing database file when it opens
    // one, and the failure wanted here would not come.
    fs::remove(paths.db_path);
    fs::create_directory(paths.db_path);
}

// The local time zone of the process while it lives (a POSIX TZ value, so no zone file is needed).
class LocalZone {
public:
    explicit LocalZone(const char* tz) : saved_(qgetenv("TZ")) {
        qputenv("TZ", tz);
        tzset();
    }
    ~LocalZone() {
        qputenv("TZ", saved_);
        tzset();
    }

private:
    QByteArray saved_;
};

// Types a day into a period field as the teacher does, over what it showed, Entrée last.
void type_day(DayField* field, const QString& text) {
    field->edit()->selectAll();
    QTest::keyClicks(field->edit(), text);
    QTest::keyClick(field->edit(), Qt::Key_Return);
}

// The texts Qt draws in a chart once it is laid out: title, tick labels, bar labels.
QStringList drawn_texts(const QChart* chart) {
    QStringList texts;
    std::function<void(const QGraphicsItem*)> walk = [&](const QGraphicsItem* item) {
        if (const auto* text = dynamic_cast<const QGraphicsTextItem*>(item); text && text->isVisible()) {
            texts << text->toPlainText();
        } else if (const auto* simple = dynamic_cast<const QGraphicsSimpleTextItem*>(item);
                   simple && simple->isVisible()) {
            texts << simple->text();
        }
        for (const QGraphicsItem* child : item->childItems()) {
            walk(child);
        }
    };
    walk(chart);
    return texts;
}

// Léa's term: twelve results nine days apart, up to eight kinds of error each, three dictations
// with long names; the last ten of them show all eight kinds.
void seed_a_term(const AppPaths& paths) {
    init_db(paths.db_path);
    const char* kinds[] = {"accent", "ponctuation", "majuscule", "accord", "homophone", "omission", "ajout", "usage"};
    const char* dictations[] = {"Le Corbeau et le Renard", "Demain, dès l’aube", "La chèvre de M. Seguin"};
    for (int i = 0; i < 12; ++i) {
        ResultMarking marking{"standard", {}};
        for (int e = 0; e <= i % 8; ++e) {
            marking.errors.push_back({e, kinds[(i + e) % 8], "x", "y", 1.0});
        }
        save_result(paths.db_path, "Léa", "CM2", dictations[i % 3], 60 + 3 * i, 53,
                    static_cast<int>(marking.errors.size()), "texte", at(9 * 86400 * i), marking);
    }
}

// Texts Qt cut short for want of room.
QStringList cut_texts(const QChart* chart) {
    QStringList cut;
    for (const QString& text : drawn_texts(chart)) {
        if (text.endsWith(u'…') || text.endsWith(QStringLiteral("..."))) {
            cut << text;
        }
    }
    return cut;
}

// A one-set bar chart's value for each name of its category axis, wherever the bars stand.
QMap<QString, qreal> bar_values(const QChart* chart) {
    QMap<QString, qreal> values;
    const auto* series = qobject_cast<const QAbstractBarSeries*>(chart->series().at(0));
    for (const QAbstractAxis* axis : chart->axes()) {
        if (const auto* names = qobject_cast<const QBarCategoryAxis*>(axis)) {
            for (int i = 0; i < names->count(); ++i) {
                values.insert(names->at(i), series->barSets().at(0)->at(i));
            }
        }
    }
    return values;
}

// Whether every text of `wanted` is drawn in the chart, and none of `unwanted`.
bool draws(const QChart* chart, const QStringList& wanted, const QStringList& unwanted = {}) {
    const QStringList texts = drawn_texts(chart);
    return std::all_of(wanted.begin(), wanted.end(), [&](const QString& text) { return texts.contains(text); }) &&
           std::none_of(unwanted.begin(), unwanted.end(), [&](const QString& text) { return texts.contains(text); });
}

} // namespace

class TeacherAreaTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Local time is UTC unless a test says otherwise.
    void initTestCase() {
        qputenv("TZ", "UTC0");
        tzset();
    }

    // The password form is in the settings tab: the whole window.
    void starts_locked_with_login_panel_and_disabled_buttons() {
        test::AppFixture f;
        DicteeApp& app = f.app();
        QVERIFY(!app.teacher_access().is_open());
        // isHidden looks at the widget's own flag and so gives an answer before the window is
        // shown. isVisible would be false for both panels at this point, as their window is not on
        // screen yet.
        QVERIFY(!test::find<QFrame>(app, "login_panel")->isHidden());
        QVERIFY(test::find<QFrame>(app, "results_panel")->isHidden());
        QCOMPARE(test::find<QFrame>(app, "login_panel")->width(), 360);
        QCOMPARE(test::find<QLineEdit>(app, "teacher_password_entry")->echoMode(), QLineEdit::Password);
        // Four characters must give four stars, although "é" takes two bytes in UTF-8. The mask is
        // a plain asterisk, not the dot that a style may choose by default.
        for (QLineEdit* entry :
             {test::find<QLineEdit>(app, "teacher_password_entry"), test::find<QLineEdit>(app, "new_pass_entry"),
              test::find<QLineEdit>(app, "confirm_pass_entry")}) {
            entry->setText(QStringLiteral("abcé"));
            QCOMPARE(entry->displayText(), QStringLiteral("****"));
            entry->clear();
        }
        QCOMPARE(test::find<QLineEdit>(app, "teacher_password_entry")->width(), 300);
        QCOMPARE(test::find<QPushButton>(app, "teacher_login_btn")->text(), QStringLiteral("Connexion \U0001F511"));
        QCOMPARE(test::find<QLabel>(app, "teacher_error_label")->text(), QString());
        for (QPushButton* b :
             {test::find<QPushButton>(app, "reload_btn"), test::find<QPushButton>(app, "export_btn"),
              test::find<QPushButton>(app, "export_errors_btn"), test::find<QPushButton>(app, "logout_btn")}) {
            QVERIFY(!b->isEnabled());
        }
        QCOMPARE(test::find<QTextEdit>(app, "detail_text")->toPlainText(),
                 QStringLiteral("Sélectionnez une ligne dans le tableau pour voir le "
                                "texte de l'élève et la correction."));
        QVERIFY(test::find<QTextEdit>(app, "detail_text")->isReadOnly());
        // The settings tab lays these out; they exist once, masked, named after their field.
        for (const char* name : {"new_pass_entry", "confirm_pass_entry"}) {
            // Counting the matches, rather than taking the first, catches a second entry created
            // under the same name, which would leave a search by name with two candidates.
            QCOMPARE(app.findChildren<QLineEdit*>(QString::fromLatin1(name)).size(), qsizetype(1));
            QCOMPARE(test::find<QLineEdit>(app, name)->echoMode(), QLineEdit::Password);
        }
        // Once the window shows, they are not left hidden.
        app.show();
        for (const char* name : {"new_pass_entry", "confirm_pass_entry"}) {
            QVERIFY(!test::find<QLineEdit>(app, name)->isHidden());
        }
    }

    void login_refuses_empty_wrong_and_trailing_space_passwords() {
        const QString right = QString::fromStdString(initial_password());
        const std::pair<QString, QString> refused[] = {
            {QString(), QStringLiteral("Entrez le mot de passe.")},
            {QStringLiteral("faux"), QStringLiteral("Mot de passe incorrect.")},
            {right + QStringLiteral(" "), QStringLiteral("Mot de passe incorrect.")},
            {QStringLiteral(" ") + right, QStringLiteral("Mot de passe incorrect.")},
            {right.toUpper(), QStringLiteral("Mot de passe incorrect.")},
        };
        // A window makes a fourth wrong password in a row wait: the last case, and the login by
        // Entrée, are tried in a window of their own.
        const auto refuses = [](test::TeacherFixture& f, const QString& typed, const QString& message) {
            TeacherTab& app = f.tab();
            QVERIFY(!login(f, typed));
            QCOMPARE(test::find<QLabel>(app, "teacher_error_label")->text(), message);
            QCOMPARE(text_colour(test::find<QLabel>(app, "teacher_error_label")), QColor(QStringLiteral("#FF6B6B")));
            QVERIFY(test::find<QFrame>(app, "results_panel")->isHidden());
            QVERIFY(!test::find<QPushButton>(app, "export_btn")->isEnabled());
        };
        {
            test::TeacherFixture f;
            for (std::size_t k = 0; k + 1 < std::size(refused); ++k) {
                refuses(f, refused[k].first, refused[k].second);
            }
        }
        test::TeacherFixture f;
        TeacherTab& app = f.tab();
        refuses(f, refused[std::size(refused) - 1].first, refused[std::size(refused) - 1].second);
        // Entrée in the entry logs in, as the button does.
        type_password(app, right);
        QTest::keyClick(test::find<QLineEdit>(app, "teacher_password_entry"), Qt::Key_Return);
        QVERIFY(f.shared()->teacher_access->is_open());
    }

    void wrong_passwords_in_a_row_make_the_next_tries_wait_without_checking_them() {
        test::TeacherFixture f;
        TeacherTab& app = f.tab();
        QLabel* error = test::find<QLabel>(app, "teacher_error_label");
        for (int k = 0; k < FREE_LOGIN_FAILURES; ++k) {
            QVERIFY(!login(f, QStringLiteral("faux")));
            QCOMPARE(error->text(), QStringLiteral("Mot de passe incorrect."));
        }
        // Tried again and again, the window turns the tries away until the second that the third
        // wrong password earned is over; the one checked then earns two.
        const QRegularExpression waiting(QStringLiteral("^Trop d'essais : réessayez dans ([0-9]+) s\\.$"));
        QVERIFY(test::TabContext::wait_until(
            [&] {
                login(f, QStringLiteral("faux"));
                const QRegularExpressionMatch m = waiting.match(error->text());
                return m.hasMatch() && m.captured(1).toInt() == 2;
            },
            20000));
        QCOMPARE(text_colour(error), QColor(QStringLiteral("#FF6B6B")));
        // More than a second is left, and the right password is not even checked.
        QVERIFY(!login(f, QString::fromStdString(initial_password())));
        QVERIFY(waiting.match(error->text()).hasMatch());
        QVERIFY(test::find<QFrame>(app, "results_panel")->isHidden());
    }

    // The area stays open while another tab is in front: the whole window.
    void login_opens_the_area_and_loads_the_table_logout_locks_it_again() {
        test::AppFixture f(seed_results);
        DicteeApp& app = f.app();
        test::show_tab(app, "teacher_tab");
        const QString right = QString::fromStdString(initial_password());
        QVERIFY(login(f, right));
        QCOMPARE(test::find<QLabel>(app, "teacher_error_label")->text(), QStringLiteral("Connexion réussie."));
        QCOMPARE(text_colour(test::find<QLabel>(app, "teacher_error_label")), QColor(QStringLiteral("#A8D0FF")));
        QVERIFY(test::find<QFrame>(app, "login_panel")->isHidden());
        QVERIFY(!test::find<QFrame>(app, "results_panel")->isHidden());
        for (QPushButton* b :
             {test::find<QPushButton>(app, "reload_btn"), test::find<QPushButton>(app, "export_btn"),
              test::find<QPushButton>(app, "export_errors_btn"), test::find<QPushButton>(app, "logout_btn")}) {
            QVERIFY(b->isEnabled());
        }
        QCOMPARE(test::find<QLineEdit>(app, "teacher_password_entry")->text(), right);
        QCOMPARE(test::find<QTableView>(app, "results_tree")->model()->rowCount(), 3);
        QCOMPARE(status_of(f), QStringLiteral("Affichage de 3/3 résultats."));

        // Switching tabs leaves the area open.
        test::show_tab(app, "settings_tab");
        QVERIFY(app.teacher_access().is_open());
        test::show_tab(app, "teacher_tab");

        QTest::mouseClick(test::find<QPushButton>(app, "logout_btn"), Qt::LeftButton);
        QVERIFY(!app.teacher_access().is_open());
        QCOMPARE(test::find<QLineEdit>(app, "teacher_password_entry")->text(), QString());
        QCOMPARE(test::find<QLabel>(app, "teacher_error_label")->text(), QString());
        QVERIFY(test::find<QFrame>(app, "results_panel")->isHidden());
        QVERIFY(!test::find<QFrame>(app, "login_panel")->isHidden());
        for (QPushButton* b :
             {test::find<QPushButton>(app, "reload_btn"), test::find<QPushButton>(app, "export_btn"),
              test::find<QPushButton>(app, "export_errors_btn"), test::find<QPushButton>(app, "logout_btn")}) {
            QVERIFY(!b->isEnabled());
        }
        QCOMPARE(app.tabs()->currentIndex(), 0);
        // The table keeps its rows while hidden.
        QCOMPARE(test::find<QTableView>(app, "results_tree")->model()->rowCount(), 3);

        QTest::mouseClick(test::find<QPushButton>(app, "teacher_login_btn"), Qt::LeftButton);
        QCOMPARE(test::find<QLabel>(app, "teacher_error_label")->text(), QStringLiteral("Entrez le mot de passe."));
        QCOMPARE(text_colour(test::find<QLabel>(app, "teacher_error_label")), QColor(QStringLiteral("#FF6B6B")));
    }

    void stored_empty_hash_lets_no_password_in() {
        test::TeacherFixture f([](const AppPaths& paths) {
            init_db(paths.db_path);
            set_setting(paths.db_path, std::string(TEACHER_PASSWORD_KEY), std::string());
        });
        for (const std::string& typed : {initial_password(), std::string(" "), std::string("x")}) {
            QVERIFY(!login(f, QString::fromStdString(typed)));
            QCOMPARE(test::find<QLabel>(f.tab(), "teacher_error_label")->text(),
                     QStringLiteral("Mot de passe incorrect."));
        }
    }

    // The password form is in the settings tab: the whole window.
    void password_change_refused_while_locked_stores_nothing() {
        test::AppFixture f;
        DicteeApp& app = f.app();
        test::find<QLineEdit>(app, "new_pass_entry")->setText(QStringLiteral("nouveau"));
        test::find<QLineEdit>(app, "confirm_pass_entry")->setText(QStringLiteral("nouveau"));
        // Called directly rather than through a button, so the refusal has to come from the form
        // itself, whatever state the button is in.
        test::find<PasswordForm>(app, "password_form")->save_teacher_password();
        QCOMPARE(f.dialogs().boxes.size(), size_t(1));
        QCOMPARE(f.dialogs().boxes[0].kind, QStringLiteral("error"));
        QCOMPARE(f.dialogs().boxes[0].title, QStringLiteral("Erreur"));
        QVERIFY(f.dialogs().boxes[0].text.contains(QStringLiteral("Connectez-vous")));
        QCOMPARE(get_setting(f.paths().db_path, std::string(TEACHER_PASSWORD_KEY)), std::nullopt);
        // A refused change leaves both entries filled, whereas a successful one empties them.
        QCOMPARE(test::find<QLineEdit>(app, "new_pass_entry")->text(), QStringLiteral("nouveau"));
        QCOMPARE(test::find<QLineEdit>(app, "confirm_pass_entry")->text(), QStringLiteral("nouveau"));
    }

    void password_change_refusals_keep_both_entries_data() {
        QTest::addColumn<QString>("new_password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        const QString too_short = QStringLiteral("Le mot de passe doit contenir au moins 4 caractères.");
        QTest::addRow("empty") << QString() << QString() << too_short;
        QTest::addRow("3 letters") << QStringLiteral("abc") << QStringLiteral("abc") << too_short;
        // Six bytes in UTF-8, but three characters.
        QTest::addRow("3 accented letters") << QStringLiteral("éàü") << QStringLiteral("éàü") << too_short;
        QTest::addRow("differ") << QStringLiteral("abcd") << QStringLiteral("abce")
                                << QStringLiteral("Les deux mots de passe ne correspondent pas.");
        QTest::addRow("differ by a trailing space") << QStringLiteral("abcd") << QStringLiteral("abcd ")
                                                    << QStringLiteral("Les deux mots de passe ne correspondent pas.");
    }
    // The password form is in the settings tab: the whole window.
    void password_change_refusals_keep_both_entries() {
        QFETCH(QString, new_password);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        test::AppFixture f;
        DicteeApp& app = f.app();
        QVERIFY(login(f, QString::fromStdString(initial_password())));
        const std::string hash_before = app.teacher_access().password_hash();
        test::find<QLineEdit>(app, "new_pass_entry")->setText(new_password);
        test::find<QLineEdit>(app, "confirm_pass_entry")->setText(confirmation);
        test::find<PasswordForm>(app, "password_form")->save_teacher_password();
        QCOMPARE(f.dialogs().boxes.size(), size_t(1));
        QCOMPARE(f.dialogs().boxes[0].title, QStringLiteral("Erreur"));
        QCOMPARE(f.dialogs().boxes[0].text, message);
        QCOMPARE(app.teacher_access().password_hash(), hash_before);
        QCOMPARE(get_setting(f.paths().db_path, std::string(TEACHER_PASSWORD_KEY)), std::nullopt);
        QCOMPARE(test::find<QLineEdit>(app, "new_pass_entry")->text(), new_password);
        QCOMPARE(test::find<QLineEdit>(app, "confirm_pass_entry")->text(), confirmation);
    }

    // The password form is in the settings tab: the whole window.
    void four_accented_letters_become_the_password_at_once() {
        test::AppFixture f;
        DicteeApp& app = f.app();
        const QString old_password = QString::fromStdString(initial_password());
        QVERIFY(login(f, old_password));
        const QString new_password = QStringLiteral("éàüç");
        test::find<QLineEdit>(app, "new_pass_entry")->setText(new_password);
        test::find<QLineEdit>(app, "confirm_pass_entry")->setText(new_password);
        // Through the settings tab's button, as the teacher does it.
        auto* change = app.findChild<QPushButton*>(QStringLiteral("change_password_btn"));
        QVERIFY(change != nullptr);
        QTest::mouseClick(change, Qt::LeftButton);
        QCOMPARE(f.dialogs().boxes.size(), size_t(1));
        QCOMPARE(f.dialogs().boxes[0].kind, QStringLiteral("info"));
        QCOMPARE(f.dialogs().boxes[0].title, QStringLiteral("Succès"));
        QCOMPARE(f.dialogs().boxes[0].text, QStringLiteral("Mot de passe professeur modifié."));
        QCOMPARE(status_of(f), QStringLiteral("Mot de passe professeur mis à jour."));
        QCOMPARE(test::find<QLineEdit>(app, "new_pass_entry")->text(), QString());
        QCOMPARE(test::find<QLineEdit>(app, "confirm_pass_entry")->text(), QString());
        // Stored salted and slow, never as a bare digest.
        QVERIFY(app.teacher_access().password_hash().starts_with("$argon2id$"));
        QCOMPARE(get_setting(f.paths().db_path, std::string(TEACHER_PASSWORD_ARGON2_KEY)),
                 std::optional(app.teacher_access().password_hash()));
        QCOMPARE(get_setting(f.paths().db_path, std::string(TEACHER_PASSWORD_KEY)), std::nullopt);

        // No restart needed: the old one fails, the new one opens.
        test::find<TeacherTab>(app, "teacher_tab")->teacher_logout();
        QVERIFY(!login(f, old_password));
        QVERIFY(login(f, new_password));
    }

    // A database from before the salted form: the first good login replaces its bare digest.
    void older_digest_gives_way_to_the_salted_form_at_the_first_login() {
        test::TeacherFixture f([](const AppPaths& paths) {
            init_db(paths.db_path);
            set_setting(paths.db_path, std::string(TEACHER_PASSWORD_KEY), hash_password("Secret 1"));
        });
        const auto db = f.paths().db_path;
        QVERIFY(!login(f, QStringLiteral("Secret")));
        QCOMPARE(get_setting(db, std::string(TEACHER_PASSWORD_KEY)), std::optional(hash_password("Secret 1")));
        QVERIFY(!login(f, QString::fromStdString(initial_password())));

        QVERIFY(login(f, QStringLiteral("Secret 1")));
        const std::optional<std::string> stored = get_setting(db, std::string(TEACHER_PASSWORD_ARGON2_KEY));
        QVERIFY(stored && stored->starts_with("$argon2id$"));
        QCOMPARE(get_setting(db, std::string(TEACHER_PASSWORD_KEY)), std::nullopt); // only one form is kept
        QCOMPARE(f.shared()->teacher_access->password_hash(), *stored);
        test::log_out_teacher(f);
        QVERIFY(login(f, QStringLiteral("Secret 1")));
        QCOMPARE(get_setting(db, std::string(TEACHER_PASSWORD_ARGON2_KEY)), stored); // upgraded once
        QCOMPARE(read_startup_settings(db, initial_password()).teacher_password_hash, *stored);
    }

    // The password form is in the settings tab: the whole window.
    void new_password_with_a_trailing_space_needs_that_space() {
        test::AppFixture f;
        DicteeApp& app = f.app();
        QVERIFY(login(f, QString::fromStdString(initial_password())));
        test::find<QLineEdit>(app, "new_pass_entry")->setText(QStringLiteral("abcd "));
        test::find<QLineEdit>(app, "confirm_pass_entry")->setText(QStringLiteral("abcd "));
        test::find<PasswordForm>(app, "password_form")->save_teacher_password();
        test::find<TeacherTab>(app, "teacher_tab")->teacher_logout();
        QVERIFY(!login(f, QStringLiteral("abcd")));
        QVERIFY(login(f, QStringLiteral("abcd ")));
    }

    // The password form is in the settings tab: the whole window.
    void password_that_cannot_be_stored_is_reported_and_changes_nothing() {
        // The window waits 5 seconds for a lock; this one gives up after a fifth of a second.
        test::AppFixture f({}, "", [](AppContext& c) { c.db_busy_timeout = std::chrono::milliseconds(200); });
        DicteeApp& app = f.app();
        QVERIFY(login(f, QString::fromStdString(initial_password())));
        app.set_status(QStringLiteral("avant"));
        const std::string hash_before = app.teacher_access().password_hash();
        test::find<QLineEdit>(app, "new_pass_entry")->setText(QStringLiteral("nouveau"));
        test::find<QLineEdit>(app, "confirm_pass_entry")->setText(QStringLiteral("nouveau"));
        {
            // Another program holds the database longer than the busy time-out.
            test::HeldDatabaseLock lock(f.paths().db_path, std::chrono::seconds(30));
            test::find<PasswordForm>(app, "password_form")->save_teacher_password();
        }
        QCOMPARE(f.dialogs().boxes.size(), size_t(1));
        QCOMPARE(f.dialogs().boxes[0].kind, QStringLiteral("error"));
        QCOMPARE(f.dialogs().boxes[0].title, QStringLiteral("Erreur"));
        QVERIFY2(f.dialogs().boxes[0].text.contains(QStringLiteral("occupée par un autre programme")),
                 qPrintable(f.dialogs().boxes[0].text));
        QCOMPARE(app.teacher_access().password_hash(), hash_before);
        QCOMPARE(get_setting(f.paths().db_path, std::string(TEACHER_PASSWORD_KEY)), std::nullopt);
        QCOMPARE(test::find<QLineEdit>(app, "new_pass_entry")->text(), QStringLiteral("nouveau"));
        QCOMPARE(test::find<QLineEdit>(app, "confirm_pass_entry")->text(), QStringLiteral("nouveau"));
        QCOMPARE(status_of(f), QStringLiteral("avant"));
    }

    void table_shows_newest_first_with_whole_names_local_times_and_counts() {
        // Paris, in winter time: 23:59:59 UTC is 00:59 the next day.
        const LocalZone paris("CET-1CEST,M3.5.0,M10.5.0/3");
        test::TeacherFixture f(seed_results);
        TeacherTab& app = f.tab();
        QVERIFY(login(f, QString::fromStdString(initial_password())));
        QAbstractItemModel* model = test::find<QTableView>(app, "results_tree")->model();
        QCOMPARE(model->columnCount(), 9);
        const char* headings[] = {"ID", "Élève", "Classe", "Dictée", "Date", "Score", "Erreurs", "Mode", "Essai"};
        for (int c = 0; c < 9; ++c) {
            QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), QString::fromUtf8(headings[c]));
            QCOMPARE(model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                         Qt::AlignHorizontal_Mask,
                     Qt::AlignLeft);
            QVERIFY(test::find<QTableView>(app, "results_tree")->horizontalHeader()->sectionSize(c) >=
                    RESULT_COLUMN_WIDTHS[c]);
            const Qt::Alignment expected = (c == 0 || c == 5 || c == 6 || c == 8) ? Qt::AlignHCenter : Qt::AlignLeft;
            QCOMPARE(model->index(0, c).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
                     expected);
        }
        const QStringList newest = {QStringLiteral("3"),
                                    QStringLiteral("Zoé"),
                                    QStringLiteral("CE2"),
                                    QStringLiteral("Dictée 1.2"),
                                    QStringLiteral("27/10/2025 00:59"),
                                    QStringLiteral("71%"),
                                    QStringLiteral("2/7"),
                                    QStringLiteral("dictée"),
                                    QStringLiteral("1")};
        for (int c = 0; c < 9; ++c) {
            QCOMPARE(cell(app, 0, c), newest[c]);
        }
        QCOMPARE(cell(app, 1, 1), QStringLiteral("Tom\"; DROP TABLE results; --"));
        QCOMPARE(cell(app, 1, 2), QString());
        QCOMPARE(cell(app, 2, 0), QStringLiteral("1"));
        QCOMPARE(test::find<ResultsPanel>(app, "results_panel")->model().rowCount(), 3);
        QVERIFY(test::find<QTableView>(app, "results_tree")->verticalHeader()->isHidden());

        // Every heading fits whole in its column, the narrow "Score" included: drawn in its own
        // width it looks exactly as the left part of the same heading drawn much wider.
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        QHeaderView* header = test::find<QTableView>(app, "results_tree")->horizontalHeader();
        QVERIFY(header->height() > 0);
        for (int c = 0; c < 7; ++c) {
            const int width = header->sectionSize(c);
            const QRect own(header->sectionViewportPosition(c), 0, width - 1, header->height());
            const QImage shown = header->grab(own).toImage();
            QVERIFY(!shown.isNull());
            header->resizeSection(c, width + 100);
            const QImage whole = header->grab(own).toImage();
            header->resizeSection(c, width);
            QVERIFY2(shown == whole, qPrintable(QStringLiteral("%1 is cut off").arg(QString::fromUtf8(headings[c]))));
        }

        // A column cannot be dragged narrower than its width.
        test::find<QTableView>(app, "results_tree")->horizontalHeader()->resizeSection(3, 40);
        QCOMPARE(test::find<QTableView>(app, "results_tree")->horizontalHeader()->sectionSize(3),
                 RESULT_COLUMN_WIDTHS[3]);
    }

    void heading_under_the_pointer_is_lit() {
        test::TeacherFixture f(seed_results);
        TeacherTab& app = f.tab();
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        QVERIFY(login(f, QString::fromStdString(initial_password())));
        QHeaderView* header = test::find<QTableView>(app, "results_tree")->horizontalHeader();
        // Right of each heading's text, clear of the rule between two headings.
        const auto colour_in = [header](int section) {
            const QImage image = header->viewport()->grab().toImage();
            const int x = header->sectionViewportPosition(section) + header->sectionSize(section) - 8;
            return QColor(image.pixel(x, header->height() / 2));
        };
        QCOMPARE(colour_in(3), QColor(QStringLiteral("#343638")));
        const QPoint over_dictee(header->sectionViewportPosition(3) + 150, header->height() / 2);
        QTest::mouseMove(header->viewport(), over_dictee);
        QTest::mouseMove(header->viewport(), over_dictee + QPoint(1, 0));
        QCoreApplication::processEvents();
        QCOMPARE(colour_in(3), QColor(QStringLiteral("#3E4346")));
        QCOMPARE(colour_in(1), QColor(QStringLiteral("#343638")));

        // A click on a heading sorts by it, a second click the other way, with the indicator.
        QCOMPARE(header->sortIndicatorSection(), -1); // newest first, by no heading
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, over_dictee);
        QCOMPARE(header->sortIndicatorSection(), 3);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(column_text(app, 3), QStringLiteral("Conte,Dictée 1.2,Le loup"));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, over_dictee);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(column_text(app, 3), QStringLiteral("Le loup,Dictée 1.2,Conte"));
        QCOMPARE(status_of(f), QStringLiteral("Affichage de 3/3 résultats."));
    }

    // The filter bar, one control at a time and together; the count says what is shown.
    void the_filter_bar_narrows_the_table_and_counts_what_it_shows() {
        const LocalZone paris("CET-1CEST,M3.5.0,M10.5.0/3");
        test::TeacherFixture f(seed_results);
        TeacherTab& app = f.tab();
        QVERIFY(login(f, QString::fromStdString(initial_password())));
        auto* panel = test::find<ResultsPanel>(app, "results_panel");
        auto* classes = test::find<QComboBox>(app, "class_filter");
        auto* dictations = test::find<QComboBox>(app, "dictation_filter");
        auto* student = test::find<QLineEdit>(app, "pupil_filter");
        auto* from = test::find<DayField>(app, "from_filter");
        auto* to = test::find<DayField>(app, "to_filter");
        auto* score = test::find<QSpinBox>(app, "score_filter");
        auto* count = test::find<QLabel>(app, "results_count_label");
        QCOMPARE(count->text(), QStringLiteral("Affichage de 3/3 résultats."));
        // The menus offer what is stored: "(sans classe)" for the results without one.
        QStringList class_items;
        for (int i = 0; i < classes->count(); ++i) {
            class_items << classes->itemText(i);
        }
        QCOMPARE(class_items.join(u'|'), QStringLiteral("Toutes les classes|(sans classe)|CE2|CM1"));
        QCOMPARE(dictations->itemText(2), QStringLiteral("Dictée 1.2"));

        const auto pick = [](QComboBox* menu, const QString& text) {
            const int index = menu->findText(text);
            QVERIFY2(index >= 0, qPrintable(text));
            menu->setCurrentIndex(index);
            Q_EMIT menu->activated(index);
        };
        pick(classes, QStringLiteral("CM1"));
        QCOMPARE(column_text(app, 0), QStringLiteral("1"));
        QCOMPARE(count->text(), QStringLiteral("Affichage de 1/3 résultats."));
        QCOMPARE(status_of(f), QStringLiteral("Affichage de 1/3 résultats."));
        pick(classes, QStringLiteral("(sans classe)"));
        QCOMPARE(column_text(app, 0), QStringLiteral("2"));
        pick(classes, QStringLiteral("Toutes les classes"));
        pick(dictations, QStringLiteral("Dictée 1.2"));
        QCOMPARE(column_text(app, 0), QStringLiteral("3"));
        pick(dictations, QStringLiteral("Toutes les dictées"));

        // Typed names wait for a pause; case, accents and SQL signs are only characters.
        QTest::keyClicks(student, QStringLiteral("ZOE"));
        QCOMPARE(column_text(app, 0), QStringLiteral("3,2,1"));
        QVERIFY(test::TabContext::wait_until([&] { return column_text(app, 0) == QStringLiteral("3"); }));
        student->setText(QStringLiteral("\"; drop"));
        panel->apply_filters();
        QCOMPARE(column_text(app, 0), QStringLiteral("2"));
        student->setText(QStringLiteral("%"));
        panel->apply_filters();
        QCOMPARE(column_text(app, 0), QString());
        QCOMPARE(count->text(), QStringLiteral("Aucun résultat pour ces filtres."));
        QCOMPARE(test::find<QTableView>(app, "results_tree")->model()->rowCount(), 0);
        student->clear();
        panel->apply_filters();

        // The period is in local days: 23:59:59 UTC on the 26th is the 27th in Paris.
        type_day(from, QStringLiteral("27/10/2025"));
        QCOMPARE(column_text(app, 0), QStringLiteral("3"));
        from->edit()->clear(); // no limit
        // Picked in the calendar, which opens on the other limit's day when the field is empty.
        to->open_calendar();
        QCOMPARE(to->calendar()->selectedDate(), QDate::currentDate());
        Q_EMIT to->calendar()->clicked(QDate(2025, 10, 26));
        QCOMPARE(column_text(app, 0), QStringLiteral("2,1"));
        QCOMPARE(to->edit()->text(), QStringLiteral("26/10/2025"));
        from->open_calendar();
        QCOMPARE(from->calendar()->selectedDate(), QDate(2025, 10, 26));
        from->calendar()->hide();
        // Typed short, the same day.
        type_day(to, QStringLiteral("26/10/25"));
        QCOMPARE(column_text(app, 0), QStringLiteral("2,1"));

        score->setValue(60);
        QCOMPARE(column_text(app, 0), QStringLiteral("2"));
        to->edit()->clear();
        QCOMPARE(column_text(app, 0), QStringLiteral("2"));
        score->setValue(72);
        pick(classes, QStringLiteral("CE2"));
        QCOMPARE(column_text(app, 0), QStringLiteral("3"));
        QCOMPARE(count->text(), QStringLiteral("Affichage de 1/3 résultats."));

        // A sort keeps the filter; clearing the filters keeps the sort.
        test::find<QTableView>(app, "results_tree")->sortByColumn(5, Qt::AscendingOrder);
        QCOMPARE(column_text(app, 0), QStringLiteral("3"));
        QTest::mouseClick(test::find<QPushButton>(app, "clear_filters_btn"), Qt::LeftButton);
        QCOMPARE(column_text(app, 5), QStringLiteral("50%,71%,100%"));
        QCOMPARE(count->text(), QStringLiteral("Affichage de 3/3 résultats."));
        QCOMPARE(score->text(), QStringLiteral("—"));
        QCOMPARE(from->edit()->text(), QString());
        QCOMPARE(from->date(), std::nullopt);
    }

    // From 1000 px: the filter bar on two rows with nothing drawn over another nor cut, the table
    // the larger part of the panel, the splitter moving both ways, a six-digit id in full.
    // The window's own widths: the whole window.
    void at_1000_px_the_bar_wraps_and_the_table_has_room() {
        test::AppFixture f(seed_results);
        DicteeApp& app = f.app();
        QVERIFY(login(f, QString::fromStdString(initial_password())));
        test::show_tab(app, "teacher_tab");
        app.resize(1000, 650);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        auto* bar = test::find<QWidget>(app, "results_filter_bar");
        QList<QWidget*> controls;
        for (const char* name : {"class_filter", "dictation_filter", "pupil_filter", "from_filter", "to_filter",
                                 "score_filter", "clear_filters_btn"}) {
            controls << test::find<QWidget>(app, name);
        }
        QVERIFY(test::AppFixture::wait_until([&] { return test::layout_fault(*bar, controls).isEmpty(); }));
        QVERIFY(!static_cast<ResultFilterBar*>(bar)->is_one_row());
        // Wide, one row again.
        app.resize(1600, 900);
        QVERIFY(test::AppFixture::wait_until([&] { return static_cast<ResultFilterBar*>(bar)->is_one_row(); }));
        QVERIFY(test::AppFixture::wait_until([&] { return test::layout_fault(*bar, controls).isEmpty(); }));

        app.resize(1150, 760);
        auto* splitter = test::find<QSplitter>(app, "results_splitter");
        QVERIFY(test::AppFixture::wait_until([&] { return splitter->height() > 300; }));
        QVERIFY(test::AppFixture::wait_until([&] { return splitter->sizes().at(0) >= splitter->sizes().at(1); }));
        const int total = splitter->sizes().at(0) + splitter->sizes().at(1);
        const int table_height = splitter->sizes().at(0);
        splitter->setSizes({total - 10, 10});
        QVERIFY(splitter->sizes().at(0) > table_height);
        splitter->setSizes({10, total - 10});
        QVERIFY(splitter->sizes().at(0) < table_height);

        auto* view = test::find<QTableView>(app, "results_tree");
        QVERIFY(view->horizontalHeader()->sectionSize(0) >=
                QFontMetrics(view->font()).horizontalAdvance(QStringLiteral("123456")) + 8);
        QVERIFY(view->horizontalHeader()->sectionSize(4) >=
                QFontMetrics(view->font()).horizontalAdvance(QStringLiteral("04/01/2027 14:50")) + 8);
    }

    // The smallest window: the charts under the table read in full, compact (the title beside
    // the tabs, the legend beside the bars, fewer ticks), while the table keeps three whole rows;
    // a tall window gives back the usual charts.
    void charts_read_in_full_in_the_smallest_window() {
        test::AppFixture f(seed_a_term);
        DicteeApp& app = f.app();
        QVERIFY(login(f, QString::fromStdString(initial_password())));
        test::show_tab(app, "teacher_tab");
        app.resize(1000, 650);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        auto* tabs = test::find<ResultDetailTabs>(app, "detail_tabs");
        auto* progress = test::find<ProgressView>(app, "progress_view");
        auto* table = test::find<QTableView>(app, "results_tree");
        test::find<ResultsPanel>(app, "results_panel")->show_progress("Léa");
        QVERIFY(test::AppFixture::wait_until([&] { return progress->title().startsWith(u"Progression de Léa"); }));
        QCOMPARE(tabs->currentWidget(), progress);

        const auto three_rows = [&] {
            return table->viewport()->height() >= 3 * table->verticalHeader()->defaultSectionSize();
        };
        QVERIFY(test::AppFixture::wait_until([&] {
            return progress->is_compact() && three_rows() && cut_texts(progress->scores_chart()).isEmpty() &&
                   cut_texts(progress->categories_chart()).isEmpty();
        }));
        QVERIFY2(cut_texts(progress->categories_chart()).isEmpty(),
                 qPrintable(cut_texts(progress->categories_chart()).join(u'|')));
        QVERIFY(progress->scores_chart()->plotArea().height() >= 40);
        // Scores by fifties, and the last result's day under its bar.
        QVERIFY(draws(progress->scores_chart(), {QStringLiteral("0"), QStringLiteral("50"), QStringLiteral("100")},
                      {QStringLiteral("20"), QStringLiteral("40")}));
        QVERIFY(draws(progress->categories_chart(), {QStringLiteral("2/2")})); // 2 February 2026
        // Every kind of error named, in the legend beside the bars.
        const QString legend = test::find<QLabel>(app, "progress_compact_legend")->text();
        for (const char* kind : {"Accents", "Ponctuation", "Majuscules", "Accords", "Homophones", "Mots oubliés",
                                 "Mots en trop", "Orthographe"}) {
            QVERIFY2(legend.contains(QString::fromUtf8(kind)), kind);
        }
        QCOMPARE(tabs->corner_heading(), progress->title());
        QVERIFY(!test::find<QLabel>(app, "progress_title")->isVisible());

        // The class: bars standing over the dictations, every number whole, every name begun.
        auto* classes = test::find<ClassView>(app, "class_view");
        auto* class_menu = test::find<QComboBox>(app, "class_filter");
        class_menu->setCurrentIndex(class_menu->findText(QStringLiteral("CM2")));
        Q_EMIT class_menu->activated(class_menu->currentIndex());
        tabs->setCurrentWidget(classes);
        QVERIFY(test::AppFixture::wait_until([&] {
            return classes->title() == QStringLiteral("Classe CM2 : 12 résultats") && classes->is_compact() &&
                   three_rows() && qobject_cast<const QBarSeries*>(classes->averages_chart()->series().at(0));
        }));
        for (const QChart* chart : {classes->averages_chart(), classes->categories_chart()}) {
            for (const QString& text : cut_texts(chart)) {
                QVERIFY2(text.size() > 4, qPrintable(text)); // a few letters at least, never "…" alone
            }
        }
        QVERIFY(test::AppFixture::wait_until([&] {
            return draws(classes->averages_chart(), {QStringLiteral("0"), QStringLiteral("50"), QStringLiteral("100")});
        }));
        QCOMPARE(tabs->corner_heading(), classes->title());

        // Tall: the usual charts again, their titles above them, nothing cut.
        app.resize(1400, 900);
        QVERIFY(test::AppFixture::wait_until([&] {
            return !classes->is_compact() &&
                   qobject_cast<const QHorizontalBarSeries*>(classes->averages_chart()->series().at(0)) &&
                   cut_texts(classes->averages_chart()).isEmpty() && cut_texts(classes->categories_chart()).isEmpty();
        }));
        QVERIFY(draws(classes->averages_chart(),
                      {QStringLiteral("Score moyen par dictée"), QStringLiteral("Le Corbeau et le Renard (4)")}));
        QCOMPARE(tabs->corner_heading(), QString());
        tabs->setCurrentWidget(progress);
        QVERIFY(test::AppFixture::wait_until([&] {
            return !progress->is_compact() && cut_texts(progress->categories_chart()).isEmpty() &&
                   draws(progress->scores_chart(), {QStringLiteral("20"), QStringLiteral("Score par date")});
        }));
        QVERIFY(test::find<QLabel>(app, "progress_title")->isVisible());
    }

    void sorting_by_each_heading_orders_the_rows_both_ways() {
        test::TeacherFixture f(seed_results);
        TeacherTab& app = f.tab();
        QVERIFY(login(f, QString::fromStdString(initial_password())));
        auto* table = test::find<QTableView>(app, "results_tree");
        const struct {
            int column;
            const char* ascending; // ids, top to bottom
        } cases[] = {
            {0, "1,2,3"}, {1, "1,2,3"}, {2, "2,3,1"}, {3, "2,3,1"}, {4, "1,2,3"}, {5, "2,3,1"}, {6, "1,2,3"},
        };
        for (const auto& c : cases) {
            table->sortByColumn(c.column, Qt::AscendingOrder);
            QCOMPARE(column_text(app, 0), QString::fromLatin1(c.ascending));
            table->sortByColumn(c.column, Qt::DescendingOrder);
            QStringList reversed = QString::fromLatin1(c.ascending).split(u',');
            std::reverse(reversed.begin(), reversed.end());
            QCOMPARE(column_text(app, 0), reversed.join(u','));
            QCOMPARE(table->horizontalHeader()->sortIndicatorSection(), c.column);
        }
    }

    void deleting_selected_results_asks_first_and_takes_their_errors() {
        test::TeacherFixture f(seed_results);
        TeacherTab& app = f.tab();
        auto* remove = test::find<QPushButton>(app, "delete_btn");
        QVERIFY(!remove->isEnabled());
        QVERIFY(login(f, QString::fromStdString(initial_password())));
        QVERIFY(!remove->isEnabled()); // nothing selected
        auto* table = test::find<QTableView>(app, "results_tree");
        table->selectRow(0);
        table->selectionModel()->select(table->model()->index(1, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QVERIFY(remove->isEnabled());

        // No is the answer when none is given (the box's default).
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(f.dialogs().boxes.back().kind, QStringLiteral("question"));
        QCOMPARE(f.dialogs().boxes.back().text, QStringLiteral("Supprimer 2 résultats ?"));
        QCOMPARE(column_text(app, 0), QStringLiteral("3,2,1"));

        f.dialogs().yes_no_answers.push_back(true);
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(column_text(app, 0), QStringLiteral("1"));
        QCOMPARE(status_of(f), QStringLiteral("2 résultats supprimés."));
        QCOMPARE(count_results(f.paths().db_path), 1);
        std::size_t errors_left = 0;
        for_each_result_error(f.paths().db_path, [&](const ResultErrorRow&) { ++errors_left; });
        QCOMPARE(errors_left, size_t(0));
        QVERIFY(!remove->isEnabled());
        // The menus no longer offer what was deleted.
        QCOMPARE(test::find<QComboBox>(app, "class_filter")->count(), 2);

        table->selectRow(0);
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(f.dialogs().boxes.back().text, QStringLiteral("Supprimer 1 résultat ?"));
        test::log_out_teacher(f);
        QVERIFY(!remove->isEnabled());
    }

    // The detail under the table: as tall as it, the correction as the pupil saw it, drawn from
    // what was stored with it, whatever the voice or the marking scheme in use now.
    void the_detail_shows_the_correction_the_pupil_saw() {
        test::TeacherFixture f([](const AppPaths& paths) {
            init_db(paths.db_path);
            // A new result; one with gaps; an older one (no stored view) whose dictation file is
            // still there; an older one whose file is gone.
            CorrectedCopy chat{"Léa", "CM1", "Le chat", "Le chat dors sur le tapis", "Le chat dort sur le tapis."};
            chat.voice = "fr";
            save_correction(paths.db_path, chat, correct_dictation(chat.reference, chat.student_text), "", at(0));
            const GapDictation gaps = parse_gap_dictation("Le chien fait un [[saut|seau|sot]] dans la cour.");
            CorrectedCopy holes{"Tom", "CM1", "Le saut", filled_gap_text(gaps, {"seau"}), gaps.text};
            holes.mode = std::string(RESULT_MODE_GAPS);
            holes.voice = "fr";
            save_correction(paths.db_path, holes, correct_gaps(gaps, {"seau"}, CorrectionOptions{}).report, "", at(30));
            test::write_file(paths.dictees_dir / "CE1" / "Le loup.txt", "Le loup court.");
            save_result(paths.db_path, "Noé", "CE1", "Le loup", 75, 4, 1, "Le loup cour.", at(60));
            save_result(paths.db_path, "Zoé", "CE1", "Partie", 50, 4, 2, "Un texte seul.", at(120));
        });
        TeacherTab& app = f.tab();
        // The settings changed since: another voice, another scheme.
        f.shared()->live_settings->set_lang_code("fr-be");
        f.shared()->live_settings->set_marking_scheme(MarkingScheme::demi_fautes);
        f.window().resize(1150, 800);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        QVERIFY(login(f, QString::fromStdString(initial_password())));
        QCoreApplication::processEvents();
        auto* splitter = test::find<QSplitter>(app, "results_splitter");
        QCOMPARE(splitter->orientation(), Qt::Vertical);
        QVERIFY2(splitter->sizes()[0] >= splitter->sizes()[1],
                 qPrintable(QStringLiteral("%1 / %2").arg(splitter->sizes()[0]).arg(splitter->sizes()[1])));

        auto* table = test::find<QTableView>(app, "results_tree");
        auto* stack = test::find<QStackedWidget>(app, "detail_stack");
        auto* view = test::find<QWidget>(app, "detail_correction");
        const auto corrected_tags = [view] {
            auto* text = view->findChild<QTextEdit*>(QStringLiteral("corrected_text"));
            QStringList runs;
            for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
                for (auto it = block.begin(); !it.atEnd(); ++it) {
                    const QString tag = it.fragment().charFormat().property(CORRECTION_TAG_PROPERTY).toString();
                    if (!tag.isEmpty() && tag != QStringLiteral("equal") && tag != QStringLiteral("space")) {
                        runs << tag + u':' + it.fragment().text().trimmed();
                    }
                }
            }
            return runs.join(u' ');
        };

        table->selectRow(3); // Léa: stored with its view
        QCOMPARE(stack->currentWidget(), test::find<QWidget>(app, "detail_correction_page"));
        const QString header = test::find<QLabel>(app, "detail_header")->text();
        QVERIFY2(header.startsWith(QStringLiteral("ID: 1 | Dictée: Le chat\nÉlève: Léa (CM1) | Score: 71% | "
                                                  "Erreurs: 2/6\nDate: 26/10/2025 14:00\n")),
                 qPrintable(header));
        QVERIFY2(header.contains(QStringLiteral("Voix : fr · Règles de correction : version %1 · Barème : Une "
                                                "erreur = 1 point")
                                     .arg(CORRECTION_RULES_VERSION)),
                 qPrintable(header));
        QVERIFY2(header.contains(QStringLiteral("Erreurs enregistrées : ")), qPrintable(header));
        QVERIFY2(corrected_tags().contains(QStringLiteral("mistake:dors")), qPrintable(corrected_tags()));
        QVERIFY2(corrected_tags().contains(QStringLiteral("correction:(dort)")), qPrintable(corrected_tags()));
        QCOMPARE(view->findChild<QLabel*>(QStringLiteral("correction_score"))->text(), QStringLiteral("71\u00A0%"));
        // Marked as the pupil saw it, not under today's half faults.
        QVERIFY(view->findChild<QLabel*>(QStringLiteral("correction_points"))->isHidden());
        QCOMPARE(view->findChild<QTextEdit*>(QStringLiteral("reference_text"))->toPlainText(),
                 QStringLiteral("Le chat dort sur le tapis."));
        QVERIFY(view->findChild<QLabel*>(QStringLiteral("correction_categories"))->text().contains(u"accord"));

        table->selectRow(2); // Tom: the gaps alone, not the whole text compared
        QCOMPARE(stack->currentWidget(), test::find<QWidget>(app, "detail_correction_page"));
        QCOMPARE(corrected_tags(), QStringLiteral("mistake:seau correction:(saut)"));
        QVERIFY(view->findChild<QTextEdit*>(QStringLiteral("corrected_text"))
                    ->toPlainText()
                    .startsWith(QStringLiteral("Le chien fait un seau")));

        table->selectRow(1); // Noé: an older result, stored without its view: the text alone
        QCOMPARE(stack->currentWidget(), test::find<QTextEdit>(app, "detail_text"));
        QVERIFY(test::find<QTextEdit>(app, "detail_text")->toPlainText().contains(QStringLiteral("Le loup cour.")));

        table->selectRow(0); // Zoé: the text alone
        QCOMPARE(stack->currentWidget(), test::find<QTextEdit>(app, "detail_text"));
        QVERIFY(test::find<QTextEdit>(app, "detail_text")->toPlainText().contains(QStringLiteral("Un texte seul.")));

        // A reload shows the invitation again.
        test::find<ResultsPanel>(app, "results_panel")->load_results();
        QCOMPARE(stack->currentWidget(), test::find<QTextEdit>(app, "detail_text"));
    }

    void bilan_pdf_writes_the_report_of_the_student_pointed_at() {
        test::TeacherFixture f(seed_results);
        TeacherTab& app = f.tab();
        QVERIFY(login(f, QString::fromStdString(initial_password())));
        auto* report = test::find<QPushButton>(app, "report_btn");
        QVERIFY(report->isEnabled());

        // Nobody pointed at: the teacher is told how to choose.
        QTest::mouseClick(report, Qt::LeftButton);
        QCOMPARE(f.dialogs().boxes.back().kind, QStringLiteral("info"));
        QVERIFY(f.dialogs().boxes.back().text.startsWith(QStringLiteral("Sélectionnez un résultat")));

        const fs::path target = f.root() / "bilan.pdf";
        f.dialogs().save_answers.push_back(QString::fromStdString(path_to_utf8(target)));
        test::find<QTableView>(app, "results_tree")->selectRow(2); // Léa
        QTest::mouseClick(report, Qt::LeftButton);
        QCOMPARE(f.dialogs().last_save_request->filter, QStringLiteral("PDF (*.pdf)"));
        QVERIFY2(f.dialogs().last_save_request->proposed_path.endsWith(
                     QStringLiteral("/bilan_Léa_%1.pdf").arg(QDate::currentDate().toString(Qt::ISODate))),
                 qPrintable(f.dialogs().last_save_request->proposed_path));
        QCOMPARE(f.dialogs().boxes.back().text,
                 QStringLiteral("Bilan écrit : ") + QString::fromStdString(path_to_utf8(target)));
        QCOMPARE(status_of(f), QStringLiteral("Bilan PDF de Léa enregistré."));
        QCOMPARE(test::read_file(target).substr(0, 5), std::string("%PDF-"));

        // A folder that is not there: an error box, and nothing written.
        const fs::path nowhere = f.root() / "absent" / "bilan.pdf";
        f.dialogs().save_answers.push_back(QString::fromStdString(path_to_utf8(nowhere)));
        QTest::mouseClick(report, Qt::LeftButton);
        QCOMPARE(f.dialogs().boxes.back().kind, QStringLiteral("error"));
        QVERIFY2(status_of(f).startsWith(QStringLiteral("Bilan PDF non enregistré : ")), qPrintable(status_of(f)));
        QCOMPARE(f.dialogs().boxes.back().text, status_of(f));
        QVERIFY(!fs::exists(f.root() / "absent"));
        // The dialog offers an absolute path in a folder that is there (Documents, else home).
        const QString proposed = f.dialogs().last_save_request->proposed_path;
        QVERIFY2(QDir::isAbsolutePath(proposed), qPrintable(proposed));
        QVERIFY2(QFileInfo(proposed).dir().exists(), qPrintable(proposed));
        // A later success replaces the stale failure on the status line.
        f.dialogs().save_answers.push_back(QString::fromStdString(path_to_utf8(target)));
        QTest::mouseClick(report, Qt::LeftButton);
        QCOMPARE(status_of(f), QStringLiteral("Bilan PDF de Léa enregistré."));

        // The pupil filter names the pupil when no row is selected.
        test::find<QTableView>(app, "results_tree")->clearSelection();
        test::find<QLineEdit>(app, "pupil_filter")->setText(QStringLiteral("zoe"));
        f.dialogs().save_answers.push_back(std::nullopt);
        QTest::mouseClick(report, Qt::LeftButton);
        QVERIFY(f.dialogs().last_save_request->proposed_path.contains(u"bilan_Zoé_"));
    }

    // A pupil's progress: scores by date and the categories of the last ten results; the class's
    // averages by dictation and its five most frequent categories.
    void progress_and_class_views_chart_the_results() {
        test::TeacherFixture f([](const AppPaths& paths) {
            init_db(paths.db_path);
            // Léa: twelve results, one a week, oldest first; each with (i % 3) + 1 accent errors
            // and, every other week, one punctuation error.
            for (int i = 0; i < 12; ++i) {
                ResultMarking marking{"standard", {}};
                for (int e = 0; e < i % 3 + 1; ++e) {
                    marking.errors.push_back({e, "accent", "é", "e", 1.0});
                }
                if (i % 2 == 0) {
                    marking.errors.push_back({9, "ponctuation", ".", "", 1.0});
                }
                save_result(paths.db_path, i == 11 ? "LEA" : "Léa", "CM1", i % 2 ? "Le loup" : "Le chat", 50 + 4 * i,
                            10, static_cast<int>(marking.errors.size()), "texte", at(7 * 86400 * i), marking);
            }
            save_result(paths.db_path, "Noé", "CM1", "Le loup", 20, 10, 8, "texte", at(100),
                        ResultMarking{"standard", {{0, "omission", "le", "", 1.0}, {1, "homophone", "a", "à", 1.0}}});
            save_result(paths.db_path, "Tom", "CM2", "Le loup", 90, 10, 1, "texte", at(200));
        });
        TeacherTab& app = f.tab();
        f.window().resize(1150, 800);
        QVERIFY(login(f, QString::fromStdString(initial_password())));
        auto* tabs = test::find<QTabWidget>(app, "detail_tabs");
        auto* progress = test::find<ProgressView>(app, "progress_view");
        QVERIFY(progress->title().startsWith(QStringLiteral("Double-cliquez")));

        // A double-click on one of Léa's results (any spelling) shows her progress.
        auto* table = test::find<QTableView>(app, "results_tree");
        const int lea_row = 2; // newest first: Tom, Noé, then LEA's last result
        QCOMPARE(cell(app, lea_row, 1), QStringLiteral("LEA"));
        Q_EMIT table->doubleClicked(table->model()->index(lea_row, 1));
        QCOMPARE(tabs->currentWidget(), progress);
        QCOMPARE(progress->title(), QStringLiteral("Progression de LEA : 12 résultats, du 26/10/2025 au 11/01/2026"));
        const auto* line = qobject_cast<const QLineSeries*>(progress->scores_chart()->series().at(0));
        QVERIFY(line);
        QCOMPARE(line->count(), 12);
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(line->at(i).y(), 50.0 + 4 * i);
        }
        QVERIFY(line->at(11).x() > line->at(0).x());
        // The last ten, oldest first: results 2 to 11.
        const auto* bars = qobject_cast<const QStackedBarSeries*>(progress->categories_chart()->series().at(0));
        QVERIFY(bars);
        QCOMPARE(bars->count(), 2);
        QCOMPARE(bars->barSets().at(0)->label(), QStringLiteral("Accents"));
        QCOMPARE(bars->barSets().at(1)->label(), QStringLiteral("Ponctuation"));
        for (int i = 0; i < 10; ++i) {
            const int result = i + 2;
            QCOMPARE(bars->barSets().at(0)->at(i), static_cast<qreal>(result % 3 + 1));
            QCOMPARE(bars->barSets().at(1)->at(i), result % 2 == 0 ? 1.0 : 0.0);
        }

        // The pupil filter with one pupil's name does the same; with several, nothing changes.
        tabs->setCurrentIndex(0);
        test::find<QLineEdit>(app, "pupil_filter")->setText(QStringLiteral("o"));
        test::find<ResultsPanel>(app, "results_panel")->apply_filters();
        QCOMPARE(tabs->currentIndex(), 0);
        test::find<QLineEdit>(app, "pupil_filter")->setText(QStringLiteral("noe"));
        test::find<ResultsPanel>(app, "results_panel")->apply_filters();
        QCOMPARE(tabs->currentWidget(), progress);
        QVERIFY(progress->title().startsWith(QStringLiteral("Progression de Noé : 1 résultat, ")));

        // The class view: CM1's dictations and its most frequent categories.
        auto* classes = test::find<ClassView>(app, "class_view");
        tabs->setCurrentWidget(classes);
        QCOMPARE(classes->title(), QStringLiteral("Choisissez une classe dans le filtre pour voir sa synthèse."));
        test::find<QLineEdit>(app, "pupil_filter")->clear();
        auto* class_menu = test::find<QComboBox>(app, "class_filter");
        class_menu->setCurrentIndex(class_menu->findText(QStringLiteral("CM1")));
        Q_EMIT class_menu->activated(class_menu->currentIndex());
        QCOMPARE(classes->title(), QStringLiteral("Classe CM1 : 13 résultats"));
        // Bars along the names or, compact, standing over them: read by name, not by place.
        QCOMPARE(bar_values(classes->averages_chart()),
                 (QMap<QString, qreal>{{QStringLiteral("Le chat (6)"), 70.0},
                                       // To the tenth the teacher reads, with a decimal comma.
                                       {QStringLiteral("Le loup (7)"), 66.3}}));
        // Le chat: results 0, 2... 10 (50 + 4i: mean 70); Le loup: 1, 3... 11 and Noé's 20 (mean 66.29).
        const QMap<QString, qreal> top = bar_values(classes->categories_chart());
        // Accents 24, Ponctuation 6, then Homophones and Mots oubliés 1 each.
        QCOMPARE(top.size(), 4);
        QCOMPARE(top.value(QStringLiteral("Accents")), 24.0);
        QCOMPARE(top.value(QStringLiteral("Ponctuation")), 6.0);

        // As drawn: decimal commas, scores by twenties, counts up to a round 25 by fives.
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        QVERIFY(test::TabContext::wait_until([&] {
            return draws(classes->averages_chart(),
                         {qs(french_decimal(464.0 / 7)), QStringLiteral("70"), QStringLiteral("0"),
                          QStringLiteral("20"), QStringLiteral("40"), QStringLiteral("60"), QStringLiteral("80"),
                          QStringLiteral("100")},
                         {QStringLiteral("66.3"), QStringLiteral("66,29")});
        }));
        QVERIFY(draws(classes->categories_chart(),
                      {QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("25")},
                      {QStringLiteral("24,0"), QStringLiteral("4,8")}));
    }

    // The table, its count and the progress view read one filter; clearing it clears them all.
    void the_progress_view_and_the_table_count_the_same_rows_under_each_filter() {
        test::TeacherFixture f([](const AppPaths& paths) {
            init_db(paths.db_path);
            for (int i = 0; i < 5; ++i) {
                save_result(paths.db_path, "Léa", i < 3 ? "CM1" : "CE2", i % 2 ? "Le loup" : "Le chat", 60 + i, 10, 1,
                            "texte", at(86400 * i));
            }
            save_result(paths.db_path, "Tom", "CM1", "Le loup", 90, 10, 1, "texte", at(50));
        });
        TeacherTab& app = f.tab();
        QVERIFY(login(f, QString::fromStdString(initial_password())));
        auto* panel = test::find<ResultsPanel>(app, "results_panel");
        auto* progress = test::find<ProgressView>(app, "progress_view");
        auto* rows = test::find<QTableView>(app, "results_tree")->model();
        auto* classes = test::find<QComboBox>(app, "class_filter");
        const auto progress_count = [&] {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral(" : (\\d+) résultat")).match(progress->title());
            return m.hasMatch() ? m.captured(1).toInt() : -1;
        };
        const auto pick_class = [&](const QString& name) {
            classes->setCurrentIndex(classes->findText(name));
            Q_EMIT classes->activated(classes->currentIndex());
        };
        test::find<QLineEdit>(app, "pupil_filter")->setText(QStringLiteral("Léa"));
        panel->apply_filters();
        QCOMPARE(rows->rowCount(), 5);
        QCOMPARE(progress_count(), 5);
        pick_class(QStringLiteral("CE2"));
        QCOMPARE(rows->rowCount(), 2);
        QCOMPARE(progress_count(), 2);
        auto* dictations = test::find<QComboBox>(app, "dictation_filter");
        dictations->setCurrentIndex(dictations->findText(QStringLiteral("Le loup")));
        Q_EMIT dictations->activated(dictations->currentIndex());
        QCOMPARE(rows->rowCount(), 1);
        QCOMPARE(progress_count(), 1);
        // A pupil chosen by a double-click follows the filters too.
        test::find<QLineEdit>(app, "pupil_filter")->clear();
        pick_class(QStringLiteral("CM1"));
        dictations->setCurrentIndex(0);
        Q_EMIT dictations->activated(0);
        QCOMPARE(rows->rowCount(), 4);
        auto* table = test::find<QTableView>(app, "results_tree");
        int lea_row = 0;
        while (cell(app, lea_row, 1) != QStringLiteral("Léa")) {
            ++lea_row;
        }
        Q_EMIT table->doubleClicked(rows->index(lea_row, 1));
        QCOMPARE(progress_count(), 3);
        test::find<QPushButton>(app, "clear_filters_btn")->click();
        QCOMPARE(rows->rowCount(), 6);
        QVERIFY(progress->title().startsWith(QStringLiteral("Double-cliquez")));
    }

    void no_results_gives_an_empty_table_and_a_count_of_zero() {
        test::TeacherFixture f;
        QVERIFY(login(f, QString::fromStdString(initial_password())));
        QCOMPARE(test::find<QTableView>(f.tab(), "results_tree")->model()->rowCount(), 0);
        QCOMPARE(status_of(f), QStringLiteral("Affichage de 0/0 résultats."));
    }

    void selection_shows_the_detail_reload_puts_the_initial_text_back() {
        test::TeacherFixture f(seed_results);
        TeacherTab& app = f.tab();
        QVERIFY(login(f, QString::fromStdString(initial_password())));
        test::find<QTableView>(app, "results_tree")->selectRow(0);
        const QString detail = test::find<QTextEdit>(app, "detail_text")->toPlainText();
        QVERIFY2(detail.startsWith(QStringLiteral("ID: 3 | Dictée: Dictée 1.2\nÉlève: Zoé (CE2) | Score: 71% | "
                                                  "Erreurs: 2/7\nDate: 26/10/2025 23:59\n")),
                 qPrintable(detail));
        QVERIFY(detail.contains(QStringLiteral("Texte de l'élève (Complet) :\nLe chat dors sur le tapis\n\n")));
        QVERIFY(test::find<QTextEdit>(app, "detail_text")->isReadOnly());

        // The full text, all 50,000 characters of it, line break included.
        test::find<QTableView>(app, "results_tree")->selectRow(1);
        QVERIFY(
            test::find<QTextEdit>(app, "detail_text")->toPlainText().contains(QStringLiteral("puis\nil est parti")));
        QVERIFY(test::find<QTextEdit>(app, "detail_text")->toPlainText().contains(QString::fromStdString(long_text())));

        // Several rows: the first in table order wins, whatever the order of the clicks.
        test::find<QTableView>(app, "results_tree")->clearSelection();
        auto* selection = test::find<QTableView>(app, "results_tree")->selectionModel();
        selection->select(test::find<QTableView>(app, "results_tree")->model()->index(2, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection->select(test::find<QTableView>(app, "results_tree")->model()->index(1, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QVERIFY(test::find<QTextEdit>(app, "detail_text")->toPlainText().startsWith(QStringLiteral("ID: 2 |")));

        // A result stored after the load shows only after the next one, which also resets the detail.
        save_result(f.paths().db_path, "Noé", "CP", "Nouvelle", 90, 10, 1, "texte");
        QCOMPARE(test::find<QTableView>(app, "results_tree")->model()->rowCount(), 3);
        QTest::mouseClick(test::find<QPushButton>(app, "reload_btn"), Qt::LeftButton);
        QCOMPARE(test::find<QTableView>(app, "results_tree")->model()->rowCount(), 4);
        QCOMPARE(cell(app, 0, 1), QStringLiteral("Noé"));
        QCOMPARE(test::find<QTextEdit>(app, "detail_text")->toPlainText(),
                 QStringLiteral("Sélectionnez une ligne dans le tableau pour voir le "
                                "texte de l'élève et la correction."));
    }

    void failed_reload_reports_and_keeps_the_table() {
        test::TeacherFixture f(seed_results);
        TeacherTab& app = f.tab();
        QVERIFY(login(f, QString::fromStdString(initial_password())));
        make_database_unopenable(f.paths());
        test::find<ResultsPanel>(app, "results_panel")->load_results();
        QVERIFY2(status_of(f).startsWith(QStringLiteral("Erreur lors du chargement des résultats: ")),
                 qPrintable(status_of(f)));
        QCOMPARE(f.last_status().is_error, true);
        QCOMPARE(test::find<QTableView>(app, "results_tree")->model()->rowCount(), 3);
        QCOMPARE(cell(app, 2, 0), QStringLiteral("1"));
        // The texts are read when a row is selected: a database that cannot be read is said so.
        test::find<QTableView>(app, "results_tree")->selectRow(2);
        QVERIFY2(status_of(f).startsWith(QStringLiteral("Erreur lors de la lecture du résultat : ")),
                 qPrintable(status_of(f)));
        QVERIFY(test::find<QTextEdit>(app, "detail_text")->toPlainText().startsWith(QStringLiteral("Sélectionnez")));
    }

    void cancelled_export_writes_nothing_and_changes_no_status() {
        test::TeacherFixture f(seed_results);
        TeacherTab& app = f.tab();
        QVERIFY(login(f, QString::fromStdString(initial_password())));
        const QString before = status_of(f);
        QTest::mouseClick(test::find<QPushButton>(app, "export_btn"), Qt::LeftButton);
        QCOMPARE(f.dialogs().boxes.size(), size_t(1));
        QCOMPARE(f.dialogs().boxes[0].kind, QStringLiteral("save"));
        QCOMPARE(f.dialogs().last_save_request->default_suffix, QStringLiteral("csv"));
        // The choice between the rows shown and all of them is made in the dialog.
        QCOMPARE(f.dialogs().last_save_request->filter,
                 QStringLiteral("CSV – résultats affichés (*.csv);;CSV – tous les résultats (*.csv)"));
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Documents when it is there (it is not on every machine), else home.
        const bool has_documents = !documents.isEmpty() && QDir(documents).exists();
        QCOMPARE(f.dialogs().last_save_request->proposed_path,
                 QDir(has_documents ? documents : QDir::homePath())
                     .filePath(QStringLiteral("resultats_%1.csv").arg(QDate::currentDate().toString(Qt::ISODate))));
        QCOMPARE(status_of(f), before);
    }

    void export_of_the_shown_rows_writes_the_filtered_table_in_its_order() {
        test::TeacherFixture f(seed_results);
        TeacherTab& app = f.tab();
        QVERIFY(login(f, QString::fromStdString(initial_password())));
        test::find<QSpinBox>(app, "score_filter")->setValue(80); // Zoé 71, Tom 50
        test::find<QTableView>(app, "results_tree")->sortByColumn(5, Qt::AscendingOrder);
        const fs::path shown = f.root() / "affichés.csv";
        const fs::path all = f.root() / "tous.csv";
        f.dialogs().save_answers = {QString::fromStdString(path_to_utf8(shown)),
                                    QString::fromStdString(path_to_utf8(all))};
        f.dialogs().filter_choices = {0, 1};
        QTest::mouseClick(test::find<QPushButton>(app, "export_btn"), Qt::LeftButton);
        QTest::mouseClick(test::find<QPushButton>(app, "export_btn"), Qt::LeftButton);
        const std::string header = "\xEF\xBB\xBFID;Élève;Classe;Dictée;Date;Score;MotsTotaux;Erreurs;Texte de "
                                   "l'Élève;Mode;Essai;Score1erEssai\r\n";
        const std::string bytes = test::read_file(shown);
        QVERIFY(bytes.starts_with(header + "2;\"Tom"));
        QVERIFY(bytes.find("\r\n3;Zoé;CE2;Dictée 1.2;2025-10-26 23:59:59;71;7;2;") != std::string::npos);
        QVERIFY(bytes.find("Léa") == std::string::npos);
        QCOMPARE(test::read_file(all), results_csv(query_results(f.paths().db_path)));
    }

    void export_writes_every_result_exactly_and_says_so() {
        test::TeacherFixture f(seed_results);
        TeacherTab& app = f.tab();
        QVERIFY(login(f, QString::fromStdString(initial_password())));
        const fs::path target = f.root() / "exports été" / "résultats.csv";
        fs::create_directories(target.parent_path());
        test::write_file(target, "an older export");
        f.dialogs().save_answers.push_back(QString::fromStdString(path_to_utf8(target)));
        f.dialogs().filter_choices.push_back(1); // every result
        QTest::mouseClick(test::find<QPushButton>(app, "export_btn"), Qt::LeftButton);

        QCOMPARE(f.dialogs().boxes.size(), size_t(2));
        QCOMPARE(f.dialogs().boxes[1].kind, QStringLiteral("info"));
        QCOMPARE(f.dialogs().boxes[1].title, QStringLiteral("Export"));
        QCOMPARE(f.dialogs().boxes[1].text, QStringLiteral("Exporté: ") + QString::fromStdString(path_to_utf8(target)));
        QCOMPARE(status_of(f), QStringLiteral("Export CSV réussi (heures en UTC)."));

        const std::string bytes = test::read_file(target);
        QCOMPARE(bytes, results_csv(query_results(f.paths().db_path)));
        // Spot checks of the contract itself: mark, header, newest first, quoting, empty class, dates.
        QVERIFY(
            bytes.starts_with("\xEF\xBB\xBFID;Élève;Classe;Dictée;Date;Score;MotsTotaux;Erreurs;Texte de l'Élève;"
                              "Mode;Essai;Score1erEssai\r\n"
                              "3;Zoé;CE2;Dictée 1.2;2025-10-26 23:59:59;71;7;2;Le chat dors sur le tapis;dictée;1;\r\n"
                              "2;\"Tom\"\"; DROP TABLE results; --\";;Conte;2025-10-26 14:01:00;50;4;2;"
                              "\"Il a dit \"\"non\"\" ; puis\nil est parti 🧑‍🎓 "));
        QVERIFY(bytes.ends_with(
            " fin\";dictée;1;\r\n1;Léa;CM1;Le loup;2025-10-26 14:00:00;100;5;0;Le loup court.;dictée;1;\r\n"));
        QCOMPARE(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
    }

    void error_details_export_writes_one_record_per_error_and_says_so() {
        test::TeacherFixture f(seed_results);
        TeacherTab& app = f.tab();
        QVERIFY(login(f, QString::fromStdString(initial_password())));
        const fs::path target = f.root() / "exports été" / "erreurs.csv";
        fs::create_directories(target.parent_path());
        f.dialogs().save_answers.push_back(QString::fromStdString(path_to_utf8(target)));
        QTest::mouseClick(test::find<QPushButton>(app, "export_errors_btn"), Qt::LeftButton);

        QCOMPARE(f.dialogs().boxes.size(), size_t(2));
        QCOMPARE(f.dialogs().boxes[0].kind, QStringLiteral("save"));
        QCOMPARE(f.dialogs().last_save_request->filter, QStringLiteral("CSV (*.csv)"));
        QCOMPARE(f.dialogs().boxes[1].kind, QStringLiteral("info"));
        QCOMPARE(f.dialogs().boxes[1].title, QStringLiteral("Export"));
        QCOMPARE(f.dialogs().boxes[1].text, QStringLiteral("Exporté: ") + QString::fromStdString(path_to_utf8(target)));
        QCOMPARE(status_of(f), QStringLiteral("Export du détail des erreurs réussi (4 erreurs)."));
        // Newest result first, each one's errors in text order; the results export's conventions.
        QCOMPARE(
            test::read_file(target),
            std::string("\xEF\xBB\xBFID;Date;Élève;Classe;Dictée;Barème;Ordre;Catégorie;Attendu;Écrit;Points\r\n"
                        "3;2025-10-26 23:59:59;Zoé;CE2;Dictée 1.2;standard;1;accord;dort;dors;1\r\n"
                        "3;2025-10-26 23:59:59;Zoé;CE2;Dictée 1.2;standard;2;ponctuation;.;;1\r\n"
                        "2;2025-10-26 14:01:00;\"Tom\"\"; DROP TABLE results; --\";;Conte;demi-fautes;1;usage;dit;"
                        "\"\"\"dis;\"\"\";1\r\n"
                        "2;2025-10-26 14:01:00;\"Tom\"\"; DROP TABLE results; --\";;Conte;demi-fautes;2;accent;été;"
                        "ete;0,5\r\n"));
        QCOMPARE(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);

        // A database that cannot be read: told so, and the file chosen is left as it was.
        make_database_unopenable(f.paths());
        f.dialogs().save_answers.push_back(QString::fromStdString(path_to_utf8(target)));
        test::find<ResultsPanel>(app, "results_panel")->export_error_details();
        QCOMPARE(f.dialogs().boxes.back().kind, QStringLiteral("error"));
        QCOMPARE(f.dialogs().boxes.back().title, QStringLiteral("Erreur export"));
        QVERIFY2(f.dialogs().boxes.back().text.startsWith(QStringLiteral("Lecture des résultats impossible")),
                 qPrintable(f.dialogs().boxes.back().text));
        QVERIFY(test::read_file(target).ends_with("ete;0,5\r\n"));
        QCOMPARE(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
    }

    void export_that_cannot_read_the_results_says_so_and_writes_nothing() {
        test::TeacherFixture f(seed_results);
        TeacherTab& app = f.tab();
        QVERIFY(login(f, QString::fromStdString(initial_password())));
        const QString before = status_of(f);
        make_database_unopenable(f.paths());
        const fs::path target = f.root() / "out.csv";
        f.dialogs().save_answers.push_back(QString::fromStdString(path_to_utf8(target)));
        test::find<ResultsPanel>(app, "results_panel")->export_csv();
        QCOMPARE(f.dialogs().boxes.size(), size_t(2));
        QCOMPARE(f.dialogs().boxes[1].kind, QStringLiteral("error"));
        QCOMPARE(f.dialogs().boxes[1].title, QStringLiteral("Erreur export"));
        QVERIFY2(f.dialogs().boxes[1].text.contains(QStringLiteral("ne peut pas être ouvert")),
                 qPrintable(f.dialogs().boxes[1].text));
        QVERIFY(!fs::exists(target));
        QCOMPARE(status_of(f), before);
    }

    void export_on_a_full_disk_keeps_the_previous_file_whole() {
        test::TeacherFixture f(seed_results);
        TeacherTab& app = f.tab();
        QVERIFY(login(f, QString::fromStdString(initial_password())));
        const fs::path folder = f.root() / "exports";
        fs::create_directory(folder);
        const fs::path target = folder / "résultats.csv";
        test::write_file(target, "previous export\r\n");
        f.dialogs().save_answers.push_back(QString::fromStdString(path_to_utf8(target)));
        {
            // The seeded results make a file of some 50 KB: the disk fills at 16 KB.
            test::FileSizeLimit limit(16 * 1024);
            test::find<ResultsPanel>(app, "results_panel")->export_csv();
        }
        QCOMPARE(f.dialogs().boxes.size(), size_t(2));
        QCOMPARE(f.dialogs().boxes[1].kind, QStringLiteral("error"));
        QCOMPARE(f.dialogs().boxes[1].title, QStringLiteral("Erreur export"));
        QVERIFY(!f.dialogs().boxes[1].text.isEmpty());
        QVERIFY(status_of(f).startsWith(QStringLiteral("Export CSV non enregistré : ")));
        QCOMPARE(f.last_status().is_error, true);
        QCOMPARE(test::read_file(target), std::string("previous export\r\n"));
        QCOMPARE(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }

    void export_to_a_missing_folder_is_an_export_error() {
        test::TeacherFixture f(seed_results);
        TeacherTab& app = f.tab();
        QVERIFY(login(f, QString::fromStdString(initial_password())));
        f.dialogs().save_answers.push_back(QString::fromStdString(path_to_utf8(f.root() / "absent" / "out.csv")));
        test::find<ResultsPanel>(app, "results_panel")->export_csv();
        QCOMPARE(f.dialogs().boxes.back().title, QStringLiteral("Erreur export"));
        QVERIFY(status_of(f).startsWith(QStringLiteral("Export CSV non enregistré : ")));
        QVERIFY(!fs::exists(f.root() / "absent"));
    }

    // Under the charts, the pupil's words in their review boxes, and the day each comes back.
    void the_progress_view_lists_the_pupils_words_in_their_review_boxes() {
        test::TeacherFixture f([](const AppPaths& paths) {
            init_db(paths.db_path);
            save_result(paths.db_path, "Léa", "CM1", "Le loup", 80, 10, 3, "…", at(0),
                        ResultMarking{"standard",
                                      {{0, "accent", "forêt", "foret", 1.0},
                                       {1, "homophone", "ont", "on", 1.0},
                                       {2, "ponctuation", ".", "", 1.0}}},
                        "", std::string("Le loup court dans la forêt. Les enfants ont peur."));
            save_result(paths.db_path, "Tom", "CM1", "Le loup", 100, 10, 0, "…", at(60));
        });
        TeacherTab& app = f.tab();
        QVERIFY(login(f, QString::fromStdString(initial_password())));
        auto* table = test::find<QTableView>(app, "results_tree");
        auto* progress = test::find<ProgressView>(app, "progress_view");
        QCOMPARE(cell(app, 1, 1), QStringLiteral("Léa"));
        Q_EMIT table->doubleClicked(table->model()->index(1, 1));
        QVERIFY(test::TabContext::wait_until([&] { return !progress->word_boxes().lines().isEmpty(); }));
        // Missed on the 26th: both back on the 27th.
        QCOMPARE(progress->word_boxes().lines(),
                 QStringList{QStringLiteral("Boîte 1 (dès le 27/10/2025) : forêt, ont")});

        // A pupil with no word to review: no list.
        Q_EMIT table->doubleClicked(table->model()->index(0, 1));
        QVERIFY(test::TabContext::wait_until(
            [&] { return progress->title().startsWith(QStringLiteral("Progression de Tom")); }));
        QVERIFY(progress->word_boxes().lines().isEmpty());
        QVERIFY(progress->word_boxes().isHidden());
    }
};

// The test class is defined in a source file and uses Q_OBJECT, so the code that moc generates for
// it is included below, where the complete class is known.
VELORA_QTEST_MAIN(TeacherAreaTest)

#include "teacher_area_test.moc"
