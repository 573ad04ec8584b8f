/*
 * Checks the settings tab: what its controls show at start, what a change stores and puts in use,
 * and what happens when storing fails. Most tests prepare the database through with_settings, open
 * the window, log the teacher in and act on a control. They then compare three places that must
 * agree: the stored row, the live settings that readings use, and the control itself, along with
 * the message in the status bar. Tests that use SettingsFixture look at the tab without logging
 * in. The login comes first wherever a control is used, because the teacher's section is disabled
 * until then.
 */
#include "dictation/live_settings.h"
#include "maintenance/ui/settings_tab.h"
#include "store/database.h"
#include "store/settings_store.h"
#include "support/ui/app_fixture.h"
#include "support/ui/qtest_main.h"
#include "support/ui/tab_fixture.h"
#include "teacher/ui/password_change.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <filesystem>

using namespace velora;
namespace fs = std::filesystem;

namespace {

using SettingsFixture = test::TabFixture<SettingsTab>;

// What an option menu shows: its current choice, or the value in use outside the choices.
QString shown(const QComboBox* menu) {
    // An index of -1 means that no choice is selected; the menu then shows its placeholder, which
    // holds a value such as a pause outside the list.
    return menu->currentIndex() >= 0 ? menu->currentText() : menu->placeholderText();
}

// A pick by the teacher: the menu changes and reports the picked text.
void pick(QComboBox* menu, const QString& text) {
    // Checked by hand because setCurrentIndex also works on a disabled menu, which a teacher could
    // not use. A failed QVERIFY2 leaves this helper but not the calling test, which goes on
    // although it is marked as failed.
    QVERIFY2(menu->isEnabled(), qPrintable(menu->objectName()));
    const int index = menu->findText(text);
    // findText gives -1 for a text that is not a choice.
    QVERIFY2(index >= 0, qPrintable(text));
    menu->setCurrentIndex(index);
    // Qt does not emit textActivated for a change made from code, so it is emitted here, after the
    // index has changed as with a real pick.
    Q_EMIT menu->textActivated(text);
}

std::function<void(const AppPaths&)> with_settings(std::vector<std::pair<std::string, std::string>> rows) {
    // The rows are copied into the lambda because it outlives this call: the fixture receives it
    // to prepare its data folder.
    return [rows](const AppPaths& paths) {
        // The tables must exist before a row can be set.
        init_db(paths.db_path);
        for (const auto& [key, value] : rows) {
            set_setting(paths.db_path, key, value);
        }
    };
}

std::optional<std::string> stored(const test::AppFixture& f, const std::string& key) {
    // Empty when the key has no row, which tells "not stored" from a stored value.
    return get_setting(f.paths().db_path, key);
}

QColor text_colour(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

// Any later database operation fails: a folder stands where the database file was.
void break_database(const test::AppFixture& f) {
    // The file goes first, since a folder cannot be created under a name already taken.
    fs::remove(f.paths().db_path);
    fs::create_directory(f.paths().db_path);
}

// Every control a user can act on inside `root`.
QList<QWidget*> controls_in(QWidget* root) {
    QList<QWidget*> found;
    // The search goes through all levels below root, so controls nested in layouts and frames are
    // found too.
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // A menu's pop-up is a window of its own, only reachable through its menu.
        if (w->window() != root->window()) {
            continue;
        }
        // Buttons cover check boxes as well; labels and plain containers are left out because a
        // user cannot change anything with them.
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractSlider*>(w)) {
            found << w;
        }
    }
    return found;
}

} // namespace

class SettingsTabTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The teacher's settings work only while the teacher area is open, whatever control they use.
    void the_teacher_settings_are_locked_until_a_login_and_again_after_a_logout() {
        test::AppFixture f;
        DicteeApp& app = f.app();
        app.resize(1150, 760);
        app.show();
        // The mouse clicks and the isVisible checks below need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        test::show_tab(app, "settings_tab");
        QCoreApplication::processEvents();
        // Names that must be in the section. Without them the checks on all controls could pass on
        // a list that lacks an important one.
        const char* const named[] = {"pause_menu",     "reps_menu",          "lang_menu",          "slow_check",
                                     "bareme_menu",    "second_try_check",   "pred_btn",           "update_button",
                                     "new_pass_entry", "confirm_pass_entry", "change_password_btn"};
        QWidget* section = test::find<QWidget>(app, "settings_teacher_section");
        // Collected once and used again after the login and the logout, so the section must keep
        // the same widgets throughout.
        QList<QWidget*> controls = controls_in(section);
        for (const char* name : named) {
            QVERIFY2(controls.contains(test::find<QWidget>(app, name)), name);
        }
        // Stops at the first control in the wrong state and names it, since a bare false would not
        // say which one it was.
        const auto all_enabled_are = [&](bool enabled) {
            for (QWidget* w : controls) {
                // isEnabled is also false when a parent is disabled, so locking the section as a
                // whole is enough.
                if (w->isEnabled() != enabled) {
                    qWarning("%s is %s", qPrintable(w->objectName()), w->isEnabled() ? "enabled" : "disabled");
                    return false;
                }
            }
            return true;
        };
        auto* banner = test::find<QWidget>(app, "settings_lock_banner");
        QVERIFY(all_enabled_are(false));
        QVERIFY(banner->isVisible());
        QCOMPARE(test::find<QLabel>(app, "settings_lock_label")->text(),
                 QStringLiteral("Réservé à l'enseignant : connectez-vous dans l'onglet « Mode Professeur »."));
        // This button has to stay usable while the rest is locked, being the way to the login.
        QVERIFY(test::find<QPushButton>(app, "settings_login_btn")->isEnabled());

        // A pupil's click on a locked control does nothing (the box clicked on its tick mark).
        auto* slow = test::find<QCheckBox>(app, "slow_check");
        QTest::mouseClick(test::find<QPushButton>(app, "pred_btn"), Qt::LeftButton);
        QTest::mouseClick(slow, Qt::LeftButton, {}, QPoint(8, slow->height() / 2));
        // No box means the click on the preload button did not even bring up its question.
        QVERIFY(f.dialogs().boxes.empty());
        // No row was written and the live value is still the default, slow reading on.
        QCOMPARE(stored(f, "slow"), std::nullopt);
        QVERIFY(app.live_settings().slow());

        // The banner's button leads to the login.
        QTest::mouseClick(test::find<QPushButton>(app, "settings_login_btn"), Qt::LeftButton);
        QCOMPARE(app.tabs()->currentWidget(), test::find<QWidget>(app, "teacher_tab"));

        QVERIFY(test::log_in_teacher(app));
        test::show_tab(app, "settings_tab");
        QCoreApplication::processEvents();
        QVERIFY(all_enabled_are(true));
        QVERIFY(!banner->isVisible());
        QTest::mouseClick(slow, Qt::LeftButton, {}, QPoint(8, slow->height() / 2));
        // One click from on gives "0". Had the earlier click on the locked box counted, this one
        // would have turned it back on and stored "1".
        QCOMPARE(stored(f, "slow"), std::optional<std::string>("0"));

        test::log_out_teacher(app);
        test::show_tab(app, "settings_tab");
        // The logout locks the same controls again, not just those that were used.
        QVERIFY(all_enabled_are(false));
        QVERIFY(banner->isVisible());
    }

    void without_stored_settings_the_defaults_are_shown() {
        SettingsFixture f;
        SettingsTab& app = f.tab();
        // Nothing was stored, so these are the built-in values: 12 seconds, 3 readings, the accent
        // of France, slow reading and second try on.
        QCOMPARE(shown(test::find<QComboBox>(app, "pause_menu")), QStringLiteral("12"));
        QCOMPARE(shown(test::find<QComboBox>(app, "reps_menu")), QStringLiteral("3"));
        QCOMPARE(shown(test::find<QComboBox>(app, "lang_menu")), QStringLiteral("Français (France)"));
        QVERIFY(test::find<QCheckBox>(app, "slow_check")->isChecked());
        QVERIFY(test::find<QCheckBox>(app, "second_try_check")->isChecked());
        QCOMPARE(shown(test::find<QComboBox>(app, "bareme_menu")), QStringLiteral("Une erreur = 1 point"));
        QCOMPARE(test::find<QComboBox>(app, "bareme_menu")->itemText(1), QStringLiteral("Demi-fautes"));
        QCOMPARE(test::find<QComboBox>(app, "pause_menu")->count(), 8);
        QCOMPARE(test::find<QComboBox>(app, "lang_menu")->itemText(1), QStringLiteral("Français (Canada)"));
        QCOMPARE(test::find<QLabel>(app, "pred_status")->text(), QStringLiteral("Statut : prêt"));
        QCOMPARE(text_colour(test::find<QLabel>(app, "pred_status")), QColor(QStringLiteral("#9CCCF6")));
        QCOMPARE(test::find<QPushButton>(app, "pred_btn")->text(), QStringLiteral("Précharger toutes les dictées"));
        QCOMPARE(test::find<QPushButton>(app, "pred_btn")->width(), 260);
        // The status label must be inside the tab, not elsewhere in the window.
        QVERIFY(f.tab().isAncestorOf(test::find<QLabel>(app, "pred_status")));
    }

    void stored_values_are_shown_even_outside_the_choices_data() {
        // QtTest pairs this function with the test of the same name without _data and runs that
        // test once per row.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("shown_text");
        QTest::addRow("fr-be") << "lang"
                               << "fr-be"
                               << "lang_menu"
                               << "Français (Belgique)";
        // The one row where the menu and the value in use differ: the menu shows France while "de"
        // stays the code in use.
        QTest::addRow("unknown code") << "lang"
                                      << "de"
                                      << "lang_menu"
                                      << "Français (France)";
        QTest::addRow("pause 3") << "pause"
                                 << "3"
                                 << "pause_menu"
                                 << "3";
        QTest::addRow("pause 20") << "pause"
                                  << "20"
                                  << "pause_menu"
                                  << "20";
        QTest::addRow("reps 4") << "reps"
                                << "4"
                                << "reps_menu"
                                << "4";
        QTest::addRow("demi-fautes") << "bareme"
                                     << "demi-fautes"
                                     << "bareme_menu"
                                     << "Demi-fautes";
    }
    void stored_values_are_shown_even_outside_the_choices() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, menu);
        QFETCH(QString, shown_text);
        SettingsFixture f(with_settings({{key.toStdString(), value.toStdString()}}));
        // Looked up by the name in the row, as the menu under test changes from row to row.
        auto* combo = f.tab().findChild<QComboBox*>(menu);
        QVERIFY(combo);
        QCOMPARE(shown(combo), shown_text);
        // A value outside the choices is shown without becoming a choice, and is the one in use.
        const int choices = menu == QStringLiteral("pause_menu")    ? 8
                            : menu == QStringLiteral("reps_menu")   ? 4
                            : menu == QStringLiteral("bareme_menu") ? 2
                                                                    : 3;
        // The count must be that of the fixed list; a stored value added as an item would make it
        // one higher.
        QCOMPARE(combo->count(), choices);
        if (key == QStringLiteral("lang")) {
            // Compared with the stored code, not with the text shown: for "de" the menu reads
            // "Français (France)".
            QCOMPARE(QString::fromStdString(f.shared()->live_settings->lang_code()), value);
        } else if (key == QStringLiteral("pause")) {
            QCOMPARE(f.shared()->live_settings->pause_seconds(), value.toInt());
        } else if (key == QStringLiteral("bareme")) {
            // The single row with this key stores demi-fautes, so the expected scheme is fixed.
            QCOMPARE(f.shared()->live_settings->marking_scheme(), MarkingScheme::demi_fautes);
        }
    }

    void the_accent_label_names_the_configured_engine() {
        // The second argument is configuration text; the engine's name in it must appear in the
        // label.
        SettingsFixture f({}, "[speech]\nname = \"Voix Test\"\n");
        QCOMPARE(test::find<QLabel>(f.tab(), "lang_label")->text(), QStringLiteral("Accent/Langue Voix Test:"));
    }

    void picking_the_accent_in_use_stores_nothing_and_leaves_the_status() {
        test::AppFixture f(with_settings({{"lang", "fr-be"}}), "[speech]\nname = \"Voix Test\"\n");
        DicteeApp& app = f.app();
        QVERIFY(test::log_in_teacher(app));
        // A marker text: if it is still there after the pick, the pick said nothing.
        app.set_status(QStringLiteral("avant"));
        pick(test::find<QComboBox>(app, "lang_menu"), QStringLiteral("Français (Belgique)"));
        QCOMPARE(app.status_bar()->text(), QStringLiteral("avant"));
        // The row keeps its value, and the next pick, a different accent, shows that the menu does
        // store.
        QCOMPARE(stored(f, "lang"), std::optional<std::string>("fr-be"));

        pick(test::find<QComboBox>(app, "lang_menu"), QStringLiteral("Français (Canada)"));
        QCOMPARE(stored(f, "lang"), std::optional<std::string>("fr-ca"));
        QCOMPARE(app.live_settings().lang_code(), std::string("fr-ca"));
        QCOMPARE(app.status_bar()->text(), QStringLiteral("Langue Voix Test réglée : Français (Canada)"));
    }

    void picking_france_over_an_unknown_code_stores_fr() {
        test::AppFixture f(with_settings({{"lang", "de"}}));
        DicteeApp& app = f.app();
        QVERIFY(test::log_in_teacher(app));
        // The menu already shows France for the unknown code, yet this pick must store. The
        // comparison therefore has to be with the code in use, "de" against "fr", and not with the
        // text shown.
        pick(test::find<QComboBox>(app, "lang_menu"), QStringLiteral("Français (France)"));
        QCOMPARE(stored(f, "lang"), std::optional<std::string>("fr"));
        QCOMPARE(app.live_settings().lang_code(), std::string("fr"));
        // Just the end is compared, because the sentence begins with the engine's name, which this
        // test does not configure.
        QVERIFY(app.status_bar()->text().endsWith(QStringLiteral(" réglée : Français (France)")));
    }

    void the_marking_scheme_is_stored_and_used_at_once() {
        test::AppFixture f;
        DicteeApp& app = f.app();
        QVERIFY(test::log_in_teacher(app));
        pick(test::find<QComboBox>(app, "bareme_menu"), QStringLiteral("Demi-fautes"));
        QCOMPARE(stored(f, "bareme"), std::optional<std::string>("demi-fautes"));
        QCOMPARE(app.live_settings().marking_scheme(), MarkingScheme::demi_fautes);
        QCOMPARE(app.status_bar()->text(), QStringLiteral("Barème réglé : Demi-fautes."));
        // The scheme in use again: nothing stored, nothing said.
        app.set_status(QStringLiteral("avant"));
        // Written straight to the database, behind the window's back. If picking the scheme in use
        // stored it again, this value would be replaced by "demi-fautes".
        set_setting(f.paths().db_path, "bareme", "témoin");
        pick(test::find<QComboBox>(app, "bareme_menu"), QStringLiteral("Demi-fautes"));
        QCOMPARE(app.status_bar()->text(), QStringLiteral("avant"));
        QCOMPARE(stored(f, "bareme"), std::optional<std::string>("témoin"));
        // A different scheme does store, and replaces the marker.
        pick(test::find<QComboBox>(app, "bareme_menu"), QStringLiteral("Une erreur = 1 point"));
        QCOMPARE(stored(f, "bareme"), std::optional<std::string>("standard"));
        QCOMPARE(app.live_settings().marking_scheme(), MarkingScheme::standard);
    }

    void emptying_the_audio_cache_asks_first_then_deletes_every_file() {
        test::AppFixture f;
        DicteeApp& app = f.app();
        const fs::path cache = f.paths().cache_dir;
        test::write_file(cache / "0123456789abcdef0123456789abcdef.mp3", std::string(400, 'M'));
        // A file two folders down, so emptying has to remove the folders under the cache as well
        // as the files directly in it.
        test::write_file(cache / "CM1" / "Dictée 1" / "phrase_00.mp3", std::string(400, 'M'));
        QPushButton* button = test::find<QPushButton>(app, "clear_cache_button");
        QCOMPARE(button->text(), QStringLiteral("Vider le cache audio"));
        QVERIFY(!button->isEnabled()); // the teacher's, locked with the rest of the section
        QVERIFY(test::log_in_teacher(app));

        // Answered no first: the question is asked and the files stay.
        f.dialogs().yes_no_answers = {false};
        button->click();
        QCOMPARE(f.dialogs().boxes.back().title, QStringLiteral("Vider le cache audio"));
        QVERIFY(fs::exists(cache / "CM1"));

        f.dialogs().yes_no_answers = {true};
        button->click();
        // The cache folder itself must survive, empty.
        QVERIFY(fs::is_directory(cache));
        QVERIFY(fs::is_empty(cache));
        QCOMPARE(app.status_bar()->text(), QStringLiteral("Cache audio vidé."));

        // A cache that cannot be listed (a file in place of the folder): said in the error colour.
        fs::remove_all(cache);
        test::write_file(cache, "pas un dossier");
        f.dialogs().yes_no_answers = {true};
        button->click();
        // The message goes on with the cause of the failure, which depends on the system, so the
        // beginning alone is compared.
        QVERIFY(app.status_bar()->text().startsWith(QStringLiteral("Erreur : le cache audio n'a pas pu être vidé : ")));
        QCOMPARE(text_colour(app.status_bar()), QColor(QStringLiteral("#FF6B6B")));
        // The plain file is left where it was: a failed emptying must not delete it.
        QVERIFY(fs::is_regular_file(cache));
    }

    void review_on_demand_is_allowed_by_default_and_stored_when_forbidden() {
        test::AppFixture f;
        DicteeApp& app = f.app();
        QVERIFY(test::log_in_teacher(app));
        QComboBox* menu = test::find<QComboBox>(app, "review_menu");
        QCOMPARE(shown(menu), QStringLiteral("autorisée"));
        // Nothing is stored at this point, so allowed is the default, both in the menu and in use.
        QVERIFY(app.live_settings().review_allowed());
        pick(menu, QStringLiteral("interdite"));
        QCOMPARE(stored(f, "reecoute"), std::optional<std::string>("interdite"));
        // The live value changes together with the row, without a restart.
        QVERIFY(!app.live_settings().review_allowed());
        QCOMPARE(app.status_bar()->text(), QStringLiteral("Réécoute à la demande : interdite."));

        // A new window shows what is stored.
        test::AppFixture again(with_settings({{"reecoute", "interdite"}}));
        // This second fixture gets its value from its own prepared row, not from the database of
        // the first.
        QCOMPARE(shown(test::find<QComboBox>(again.app(), "review_menu")), QStringLiteral("interdite"));
        QVERIFY(!again.app().live_settings().review_allowed());
    }

    void pause_reps_and_slow_are_stored_and_used_at_once() {
        test::AppFixture f(with_settings({{"pause", "3"}}));
        DicteeApp& app = f.app();
        QVERIFY(test::log_in_teacher(app));
        pick(test::find<QComboBox>(app, "pause_menu"), QStringLiteral("20"));
        QCOMPARE(stored(f, "pause"), std::optional<std::string>("20"));
        // The stored row is text, "20", while the live setting is the number 20 that readings use.
        QCOMPARE(app.live_settings().pause_seconds(), 20);
        QCOMPARE(shown(test::find<QComboBox>(app, "pause_menu")), QStringLiteral("20"));
        QCOMPARE(app.status_bar()->text(), QStringLiteral("Pause réglée à 20s."));

        pick(test::find<QComboBox>(app, "reps_menu"), QStringLiteral("1"));
        QCOMPARE(stored(f, "reps"), std::optional<std::string>("1"));
        QCOMPARE(app.live_settings().read_repetitions(), 1);
        QCOMPARE(app.status_bar()->text(), QStringLiteral("Répétitions réglées à 1."));

        // Slow reading is on by default, so this first click turns it off and the second one below
        // turns it on again.
        test::find<QCheckBox>(app, "slow_check")->click();
        QCOMPARE(stored(f, "slow"), std::optional<std::string>("0"));
        QVERIFY(!app.live_settings().slow());
        QCOMPARE(app.status_bar()->text(), QStringLiteral("Lecture lente : Désactivée."));
        // Reads the settings from the database as at a start, which shows that "0" is understood
        // there as off.
        QVERIFY(!read_startup_settings(f.paths().db_path, "x").slow);

        test::find<QCheckBox>(app, "slow_check")->click();
        QCOMPARE(stored(f, "slow"), std::optional<std::string>("1"));
        QCOMPARE(app.status_bar()->text(), QStringLiteral("Lecture lente : Activée."));

        // "Deuxième essai", on until the teacher turns it off.
        QVERIFY(app.live_settings().second_try());
        test::find<QCheckBox>(app, "second_try_check")->click();
        QCOMPARE(stored(f, "deuxieme_essai"), std::optional<std::string>("0"));
        QVERIFY(!app.live_settings().second_try());
        QCOMPARE(app.status_bar()->text(), QStringLiteral("Deuxième essai : Désactivé."));
        // Same check for the second try: what was stored must read back as off.
        QVERIFY(!read_startup_settings(f.paths().db_path, "x").second_try);
    }

    // When storing fails, the error is said and every control shows the value in use again.
    void a_failed_store_reports_and_shows_the_value_in_use() {
        test::AppFixture f(with_settings({{"pause", "3"}, {"lang", "fr-be"}}));
        DicteeApp& app = f.app();
        QVERIFY(test::log_in_teacher(app));
        // Broken after the login and after the stored values were read, so the window opens
        // normally and the failures below come from storing.
        break_database(f);
        const QColor error(QStringLiteral("#FF6B6B"));

        pick(test::find<QComboBox>(app, "pause_menu"), QStringLiteral("20"));
        QCOMPARE(app.status_bar()->text(), QStringLiteral("Erreur pause."));
        QCOMPARE(text_colour(app.status_bar()), error);
        // The live value must not move before the store has succeeded: it stays at 3, the value
        // prepared above.
        QCOMPARE(app.live_settings().pause_seconds(), 3);
        // pick had already moved the menu to 20, so the tab has to set it back itself.
        QCOMPARE(shown(test::find<QComboBox>(app, "pause_menu")), QStringLiteral("3"));

        pick(test::find<QComboBox>(app, "reps_menu"), QStringLiteral("1"));
        QCOMPARE(app.status_bar()->text(), QStringLiteral("Erreur répétitions."));
        // No number of readings was stored, so the value in use is the default, 3.
        QCOMPARE(app.live_settings().read_repetitions(), 3);
        QCOMPARE(shown(test::find<QComboBox>(app, "reps_menu")), QStringLiteral("3"));

        pick(test::find<QComboBox>(app, "lang_menu"), QStringLiteral("Français (Canada)"));
        QCOMPARE(app.status_bar()->text(), QStringLiteral("Erreur langue."));
        QCOMPARE(text_colour(app.status_bar()), error);
        QCOMPARE(app.live_settings().lang_code(), std::string("fr-be"));
        // The accent goes back to the one prepared in the database, not to the default.
        QCOMPARE(shown(test::find<QComboBox>(app, "lang_menu")), QStringLiteral("Français (Belgique)"));

        test::find<QCheckBox>(app, "slow_check")->click();
        QCOMPARE(app.status_bar()->text(), QStringLiteral("Erreur lecture lente."));
        // The click has already unticked the box when the store fails; both the setting and the
        // tick must be on again.
        QVERIFY(app.live_settings().slow());
        QVERIFY(test::find<QCheckBox>(app, "slow_check")->isChecked());

        pick(test::find<QComboBox>(app, "bareme_menu"), QStringLiteral("Demi-fautes"));
        QCOMPARE(app.status_bar()->text(), QStringLiteral("Erreur barème."));
        // Here too the scheme in use and the menu stay on the default.
        QCOMPARE(app.live_settings().marking_scheme(), MarkingScheme::standard);
        QCOMPARE(shown(test::find<QComboBox>(app, "bareme_menu")), QStringLiteral("Une erreur = 1 point"));
    }

    // The update writes the failure's own description into the status label: a teacher must be
    // able to read all of it, at the window's smallest size too.
    void a_long_status_is_shown_whole() {
        test::AppFixture f;
        DicteeApp& app = f.app();
        test::show_tab(app, "settings_tab");
        app.show();
        const QString text = QStringLiteral(
            "Erreur réseau : impossible de lire le manifeste (échec de la connexion à "
            "https://contenu.velora.example/updates/manifest.json (Could not resolve host: contenu.velora.example))");
        // Called directly with a long text, so no update or network access is needed to get such a
        // message.
        test::find<SettingsTab>(app, "settings_tab")->_show_update_status(text, StatusTone::error);
        // Both sizes are read before the first resize, so the first pass uses the normal size and
        // the second the smallest allowed.
        for (const QSize size : {app.size(), app.minimumSize()}) {
            app.resize(size);
            QVERIFY(QTest::qWaitForWindowExposed(&app));
            // Lets the layout settle after the resize; the label would otherwise be measured at
            // its former size.
            QCoreApplication::processEvents();
            QLabel* label = test::find<QLabel>(app, "pred_status");
            const QRect room = label->contentsRect();
            const QFontMetrics metrics(label->font());
            // Measures the text in the label's own width with a height that is practically
            // unlimited. If the label wraps, the lines add up in the height; if not, the text is
            // one long line and its width gives it away.
            const QRect needed =
                metrics.boundingRect(QRect(0, 0, room.width(), 100000), label->wordWrap() ? Qt::TextWordWrap : 0, text);
            // The text must fit both ways, and the message gives the two sizes when it does not.
            QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
                     qPrintable(QStringLiteral("%1x%2 needed, %3x%4 shown")
                                    .arg(needed.width())
                                    .arg(needed.height())
                                    .arg(room.width())
                                    .arg(room.height())));
            // A label large enough for its text could still stick out of its parent and be cut off
            // there.
            QVERIFY(label->parentWidget()->rect().contains(label->geometry()));
        }
    }

    void the_password_form_is_laid_out_in_the_settings_tab() {
        SettingsFixture f;
        SettingsTab& app = f.tab();
        QWidget* tab = &f.tab();
        for (QLineEdit* entry :
             {test::find<QLineEdit>(app, "new_pass_entry"), test::find<QLineEdit>(app, "confirm_pass_entry")}) {
            QVERIFY(entry);
            QVERIFY(tab->isAncestorOf(entry));
            QCOMPARE(entry->echoMode(), QLineEdit::Password);
            QCOMPARE(entry->width(), 260);
            // isVisibleTo tells whether the field would be seen if the tab were shown, so the
            // window need not be on screen.
            QVERIFY(entry->isVisibleTo(tab));
        }
        QCOMPARE(test::find<QPushButton>(app, "change_password_btn")->text(),
                 QStringLiteral("Modifier le mot de passe"));
        // Locked with the rest of the teacher's settings; the form itself still asks for a login.
        QVERIFY(!test::find<QPushButton>(app, "change_password_btn")->isEnabled());
        // Called directly, past the disabled button, to reach the form's own check.
        test::find<PasswordForm>(app, "password_form")->save_teacher_password();
        // Exactly one box: the request to log in, with no second message after it.
        QCOMPARE(f.dialogs().boxes.size(), size_t(1));
        QCOMPARE(f.dialogs().boxes.back().kind, QStringLiteral("error"));
        QVERIFY(f.dialogs().boxes.back().text.startsWith(QStringLiteral("Connectez-vous")));
    }
};

// As Q_OBJECT is used in a .cpp file, the .moc include below must stay with this line.
VELORA_QTEST_MAIN(SettingsTabTest)

#include "settings_tab_test.moc"
