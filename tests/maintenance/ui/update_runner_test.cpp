/*
 * Runs content updates from the settings tab of a real application window against a local HTTPS
 * server, and checks what the user sees: status label, message boxes, class list and status bar.
 * Each test builds an UpdateWindow, serves a manifest and its archives, starts the update and
 * waits for the worker to end. The worker posts its texts and boxes to the window, so widgets may
 * be read only after events have been processed. The dialogs object is shared by the fixture and
 * the window, which is how tests read the boxes and how they outlive the window.
 */
#include "app/ui/dictee_app.h"
#include "base/install_config.h"
#include "maintenance/ui/settings_tab.h"
#include "support/https_test_server.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/ui/app_fixture.h"
#include "support/ui/fake_dialogs.h"
#include "support/ui/qtest_main.h"
#include "support/ui/student_widgets.h"
#include "support/zip_writer.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <nlohmann/json.hpp>

using namespace velora;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// A window whose configuration points at a local content server.
struct UpdateWindow {
    test::HttpsTestServer server;
    test::TempDir dir;
    std::shared_ptr<test::FakeDialogs> dialogs = std::make_shared<test::FakeDialogs>();
    // Derived from dir, so it must stay declared after it.
    AppPaths paths = AppPaths::from_root(dir.path());
    // Declared last and so destroyed first, while the server and the folder it works with still
    // exist.
    std::unique_ptr<DicteeApp> app;

    UpdateWindow() {
        create_data_folders(paths);
        // CE1 is the one class present before an update; tests compare the class list and the menu
        // with this starting state.
        test::write_file(paths.dictees_dir / "CE1" / "Le chat.txt", "Le chat dort.");
        // The configured address is the folder /updates/; the manifest is requested below it, at
        // the path that manifest() serves.
        const std::string toml =
            test::content_server_config_toml(server.url("/updates/"), server.certificates().ca_cert.string());
        AppContext context;
        context.paths = paths;
        context.config = parse_install_config(toml, dir / "velora.toml").config;
        context.dialogs = dialogs;
        app = std::make_unique<DicteeApp>(std::move(context));
        // The update button works for the teacher only.
        test::log_in_teacher(*app);
    }

    // Uses the same /files/ path as the url built by entry(), so both must be given the same name.
    void serve_archive(const std::string& name, const std::string& bytes) {
        server.serve("/files/" + name, 200, bytes);
    }
    void manifest(const std::vector<json>& entries) {
        json body;
        body["files_to_download"] = entries;
        server.serve("/updates/manifest.json", 200, body.dump());
    }
    // Gives no checksum, so the archive is downloaded whatever the root already holds.
    json entry(const std::string& name) const { return {{"filename", name}, {"url", server.url("/files/" + name)}}; }

    SettingsTab& settings_tab() const { return *test::find<SettingsTab>(*app, "settings_tab"); }
    QLabel* pred_status() const { return test::find<QLabel>(*app, "pred_status"); }
    QString status_text() const { return pred_status()->text(); }
    QColor status_colour() const { return pred_status()->palette().color(QPalette::WindowText); }
    // Says only that the worker has ended. What it posted may still be queued, so follow it with
    // processEvents() or wait for a visible result too.
    bool finished() const { return !settings_tab().update_worker().alive(); }
};

QString u(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

class UpdateRunnerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The archive is unpacked into the folder that bears its name, here the dictations folder, so
    // the member CM2/La rentrée.txt turns into a new class CM2.
    void update_button_brings_a_new_class_and_refreshes_the_window() {
        UpdateWindow w;
        test::ZipMember member;
        member.name = "CM2/La rentrée.txt";
        member.data = "Voici la rentrée.";
        // Marks the member's name as UTF-8; under the ZIP format an unmarked name may be read in
        // another code page, which would spoil the é.
        member.utf8_flag = true;
        w.serve_archive("VL_Dictées.zip", test::make_zip({member}));
        w.manifest({w.entry("VL_Dictées.zip")});
        QCOMPARE(w.status_text(), u("Statut : prêt"));
        QVERIFY(std::find(test::student_tab(*w.app).classes().begin(), test::student_tab(*w.app).classes().end(),
                          "CM2") == test::student_tab(*w.app).classes().end());

        test::find<QPushButton>(*w.app, "update_button")->click();
        QVERIFY(w.settings_tab().update_worker().alive());
        // The end of the worker is not enough: the refresh happens in the window, and the status
        // bar text shows that it has run.
        QVERIFY(test::AppFixture::wait_until(
            [&] { return w.finished() && w.app->status_bar()->text() == u("Onglet 'Offrir un Café' actualisé."); },
            10000));

        QCOMPARE(w.status_text(), u("Statut : Synchronisation terminée (1 fichiers traités)."));
        QCOMPARE(w.status_colour(), QColor(QStringLiteral("#2ECC71")));
        QCOMPARE(w.dialogs->boxes.size(), size_t{1});
        QCOMPARE(w.dialogs->boxes[0].kind, QStringLiteral("info"));
        QCOMPARE(w.dialogs->boxes[0].title, u("Mise à jour réussie"));
        QCOMPARE(w.dialogs->boxes[0].text, u("1 fichiers ZIP décompressés avec succès."));
        QVERIFY(std::find(test::student_tab(*w.app).classes().begin(), test::student_tab(*w.app).classes().end(),
                          "CM2") != test::student_tab(*w.app).classes().end());
        QVERIFY(fs::exists(w.paths.dictees_dir / "CM2" / path_from_utf8("La rentrée.txt")));
        QVERIFY(!fs::exists(w.paths.root / path_from_utf8("VL_Dictées.zip")));
    }

    void a_catalogue_that_cannot_be_listed_skips_only_the_class_refresh() {
        UpdateWindow w;
        test::ZipMember member;
        member.name = "notes.txt";
        member.data = "Cours";
        // This archive unpacks to a folder of its own, so the update succeeds although the
        // dictations folder is unusable.
        w.serve_archive("VL_Cours.zip", test::make_zip({member}));
        w.manifest({w.entry("VL_Cours.zip")});
        // Done after the window was built, so the menu already holds CE1. Putting a file in the
        // folder's place makes the listing fail whatever the access rights are.
        fs::remove_all(w.paths.dictees_dir);
        test::write_file(w.paths.dictees_dir, "not a folder"); // the refresh's listing fails
        test::find<QPushButton>(*w.app, "update_button")->click();
        QVERIFY(test::AppFixture::wait_until(
            [&] { return w.finished() && w.app->status_bar()->text() == u("Onglet 'Offrir un Café' actualisé."); },
            10000));
        QCOMPARE(test::class_combo(*w.app)->currentText(), QStringLiteral("CE1")); // the menu as it was
    }

    void a_second_click_while_running_changes_nothing() {
        UpdateWindow w;
        test::Reply slow;
        slow.body = R"({"files_to_download": []})";
        // Keeps the first run waiting for its manifest long enough for the second call to fall
        // within it.
        slow.delay = std::chrono::milliseconds(800);
        w.server.serve("/updates/manifest.json", slow);

        w.settings_tab().update_dictations();
        QVERIFY(
            test::AppFixture::wait_until([&] { return w.status_text() == u("Statut : Recherche du manifeste..."); }));
        QCOMPARE(w.status_colour(), QColor(QStringLiteral("#F7DC6F")));
        // A second run would overwrite this marker with its own search message; if the marker
        // survives, the call was ignored.
        w.pred_status()->setText(QStringLiteral("marque"));
        w.settings_tab().update_dictations();
        QCoreApplication::processEvents();
        QCOMPARE(w.status_text(), QStringLiteral("marque"));

        // Once the worker has ended, everything it posted is applied by the next turn of events.
        QVERIFY(test::AppFixture::wait_until([&] { return w.finished(); }, 10000));
        QCoreApplication::processEvents();
        QCOMPARE(w.status_text(), u("Statut : Synchronisation terminée (Aucune mise à jour)."));
        QCOMPARE(w.server.hits("/updates/manifest.json"), 1);
        QVERIFY(w.dialogs->boxes.empty());

        // Once the run is over the button works again.
        w.settings_tab().update_dictations();
        // The hit count can reach 2 while the worker is still waiting for the delayed reply, hence
        // the second condition.
        QVERIFY(
            test::AppFixture::wait_until([&] { return w.server.hits("/updates/manifest.json") == 2 && w.finished(); }));
    }

    void boxes_come_one_at_a_time_in_order_and_fatal_errors_show_a_box() {
        UpdateWindow w;
        w.serve_archive("bon.zip", test::make_zip(test::plain_members({{"a.txt", "a"}})));
        // Without a checksum these bytes download normally and fail only when unpacked. That is
        // why the status counts 2 files while the final box reports 1 success and 1 failure.
        w.serve_archive("abime.zip", "ce n'est pas une archive");
        w.manifest({w.entry("bon.zip"), w.entry("abime.zip")});
        w.settings_tab().update_dictations();
        QVERIFY(test::AppFixture::wait_until([&] { return w.finished(); }, 10000));
        QCoreApplication::processEvents();
        QCOMPARE(w.dialogs->boxes.size(), size_t{2});
        QCOMPARE(w.dialogs->boxes[0].title, u("Erreur ZIP"));
        QCOMPARE(w.dialogs->boxes[0].text, u("Le fichier abime.zip est corrompu. Il n'a pas été supprimé."));
        QCOMPARE(w.dialogs->boxes[1].text, u("1 fichiers ZIP décompressés avec succès. (1 échec(s))."));
        QCOMPARE(w.status_text(), u("Statut : Synchronisation terminée (2 fichiers traités)."));

        // Emptied so that the wait below can only be ended by a box of the second run.
        w.dialogs->boxes.clear();
        // An entry without a url has the wrong shape, which ends the whole run instead of failing
        // that entry alone.
        w.manifest({json{{"filename", "sans_url.zip"}}});
        w.settings_tab().update_dictations();
        // The fatal box is posted without being waited for, so it may appear after the worker has
        // ended.
        QVERIFY(test::AppFixture::wait_until([&] { return w.finished() && !w.dialogs->boxes.empty(); }, 10000));
        QCOMPARE(w.dialogs->boxes[0].kind, QStringLiteral("error"));
        QCOMPARE(w.dialogs->boxes[0].title, QStringLiteral("Erreur"));
        QCOMPARE(w.dialogs->boxes[0].text, u("Impossible de mettre à jour. Veuillez redémarrer."));
        QVERIFY(w.status_text().startsWith(u("Erreur critique de mise à jour : ")));
        QCOMPARE(w.status_colour(), QColor(QStringLiteral("#FF6B6B")));
    }

    void closing_the_window_abandons_the_update_without_a_hang() {
        auto w = std::make_unique<UpdateWindow>();
        w->serve_archive("abime.zip", "pas une archive");
        w->manifest({w->entry("abime.zip")});
        w->settings_tab().update_dictations();
        // Copied before the window goes: the settings tab that finished() asks is destroyed with
        // it.
        const WorkerHandle worker = w->settings_tab().update_worker();
        // The worker will want to show "Erreur ZIP" and wait for it: the window is gone by then.
        w->app.reset();
        QVERIFY(test::eventually([&] { return !worker.alive(); }, std::chrono::seconds(10)));
        QVERIFY(w->dialogs->boxes.empty());
    }
};

VELORA_QTEST_MAIN(UpdateRunnerTest)
#include "update_runner_test.moc"
