#include "app/ui/dictee_app.h"
#include "maintenance/pregen.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <iostream>

namespace velora {

namespace {

// What a run takes with it when it starts. The class list is copied: a reload during the run
// affects the next run only. The accent and speed are not: they are read at each task.
struct PredownloadCopy {
    std::vector<std::string> classes;
    std::filesystem::path dictees_dir;
    std::shared_ptr<AudioCache> cache;
    std::shared_ptr<LiveReadingSettings> settings;
    std::shared_ptr<UiPoster> poster;
    DicteeApp* app;
};

// Reports a run to the window: each change is posted to the UI thread, in order, and dropped
// once the window is gone.
class PostingObserver final : public PregenObserver {
public:
    PostingObserver(std::shared_ptr<UiPoster> poster, DicteeApp* app) : poster_(std::move(poster)), app_(app) {}

    void diagnostic(const std::string& line) override { std::cout << line << std::endl; }

    void task_finished(const PregenTask&, const AudioResult&, const PregenProgress& p) override {
        poster_->post([app = app_, p] {
            if (QProgressBar* bar = app->preddownload_progress) {
                bar->setMaximum(p.total);
                bar->setValue(p.attempted);
            }
        });
    }

private:
    std::shared_ptr<UiPoster> poster_;
    DicteeApp* app_;
};

void _run_predownload(const PredownloadCopy& copy, const std::atomic<bool>& stop) {
    PostingObserver observer(copy.poster, copy.app);
    PregenOutcome outcome;
    try {
        outcome = run_pregen(copy.dictees_dir, copy.classes, *copy.cache, *copy.settings, observer, &stop);
    } catch (const std::exception& e) {
        // Every run ends with its final post, so the button comes back and the bar goes.
        std::cerr << "[ERREUR PRÉCHARGEMENT] " << e.what() << std::endl;
        outcome.total = std::max(outcome.total, 1);
    }
    copy.poster->post([app = copy.app, outcome] { app->_predownload_finished(outcome.done, outcome.total); });
}

} // namespace

void DicteeApp::confirm_predownload() {
    if (dialogs().ask_yes_no(this, QStringLiteral("Confirmer"),
                             QStringLiteral("Générer tous les MP3 (peut prendre du temps). Continuer ?"))) {
        start_predownload_thread();
    }
}

void DicteeApp::start_predownload_thread() {
    if (predownload_under_way()) {
        set_status(QStringLiteral("Préchargement déjà en cours."), true);
        return;
    }
    if (!audio_cache) {
        set_status(QStringLiteral("Synthèse vocale indisponible."), true);
        return;
    }

    pred_status->setText(QStringLiteral("Statut : Préchargement des dictées en cours..."));
    pred_btn->setEnabled(false);

    // A child of the window itself, not of the tab, so it shows whichever tab is open.
    preddownload_progress = new QProgressBar(this);
    preddownload_progress->setObjectName(QStringLiteral("preddownload_progress"));
    preddownload_progress->setOrientation(Qt::Horizontal);
    preddownload_progress->setFixedWidth(400);
    preddownload_progress->setTextVisible(false);
    preddownload_progress->setRange(0, 1);
    preddownload_progress->setValue(0);
    add_above_status_line(preddownload_progress);

    PredownloadCopy copy{classes, paths().dictees_dir, audio_cache, live_settings, poster(), this};
    predownload_thread =
        WorkerHandle::start([copy = std::move(copy)](const std::atomic<bool>& stop) { _run_predownload(copy, stop); });
}

void DicteeApp::_predownload_finished(int done, int total) {
    pred_btn->setEnabled(true);
    if (preddownload_progress != nullptr) {
        delete preddownload_progress;
        preddownload_progress = nullptr;
    }
    if (total > 0 && done == total) {
        pred_status->setText(QStringLiteral("Statut : Préchargement terminé (%1/%2)").arg(done).arg(total));
        set_status(QStringLiteral("Préchargement terminé."));
    } else {
        pred_status->setText(QStringLiteral("Statut : Incomplet (%1/%2)").arg(done).arg(total));
        set_status(QStringLiteral("Préchargement incomplet."), true);
    }
}

} // namespace velora
