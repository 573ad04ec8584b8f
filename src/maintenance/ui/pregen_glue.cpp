// The settings tab's side of the audio pre-generation: a worker runs the core loop, and each task
// it finishes is posted back to move the window's progress bar.
#include "base/ui/dialogs.h"
#include "base/ui/ui_poster.h"
#include "dictation/audio_cache.h"
#include "dictation/live_settings.h"
#include "maintenance/pregen.h"
#include "maintenance/ui/settings_tab.h"

#include <QLabel>
#include <QPointer>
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
    std::shared_ptr<const LiveReadingSettings> settings;
    std::shared_ptr<UiPoster> poster;
    QPointer<SettingsTab> tab; // used only inside posts, which run on the UI thread
};

// Reports a run to the tab: each change is posted to the UI thread, in order, and dropped once
// the window is gone.
class PostingObserver final : public PregenObserver {
public:
    explicit PostingObserver(const PredownloadCopy& copy) : poster_(copy.poster), tab_(copy.tab) {}

    void diagnostic(const std::string& line) override { std::cout << line << std::endl; }

    void task_finished(const PregenTask&, const AudioResult&, const PregenProgress& p) override {
        poster_->post([tab = tab_, p] {
            if (tab) {
                Q_EMIT tab->pregen_progress(p.attempted, p.total);
            }
        });
    }

private:
    std::shared_ptr<UiPoster> poster_;
    QPointer<SettingsTab> tab_;
};

void _run_predownload(const PredownloadCopy& copy, const std::atomic<bool>& stop,
                      const std::function<void(int done, int total)>& finished) {
    PostingObserver observer(copy);
    PregenOutcome outcome;
    try {
        outcome = run_pregen(copy.dictees_dir, copy.classes, *copy.cache, *copy.settings, observer, &stop);
    } catch (const std::exception& e) {
        // Every run ends with its final post, so the button comes back and the bar goes.
        std::cerr << "[ERREUR PRÉCHARGEMENT] " << e.what() << std::endl;
        outcome.total = std::max(outcome.total, 1);
    }
    copy.poster->post([finished, outcome] { finished(outcome.done, outcome.total); });
}

} // namespace

void SettingsTab::confirm_predownload() {
    if (dialogs().ask_yes_no(window(), QStringLiteral("Confirmer"),
                             QStringLiteral("Générer tous les MP3 (peut prendre du temps). Continuer ?"))) {
        start_predownload_thread();
    }
}

void SettingsTab::start_predownload_thread() {
    if (predownload_under_way_) {
        set_status(QStringLiteral("Préchargement déjà en cours."), true);
        return;
    }
    if (!context().audio_cache) {
        set_status(QStringLiteral("Synthèse vocale indisponible."), true);
        return;
    }

    pred_status_->setText(QStringLiteral("Statut : Préchargement des dictées en cours..."));
    pred_btn_->setEnabled(false);
    predownload_under_way_ = true;
    Q_EMIT pregen_started();

    PredownloadCopy copy{class_list_ ? class_list_() : std::vector<std::string>(),
                         context().paths.dictees_dir,
                         context().audio_cache,
                         context().live_settings,
                         context().poster,
                         this};
    const QPointer<SettingsTab> tab(this);
    const auto finished = [tab](int done, int total) {
        if (tab) {
            tab->_predownload_finished(done, total);
        }
    };
    predownload_thread_ = WorkerHandle::start(
        [copy = std::move(copy), finished](const std::atomic<bool>& stop) { _run_predownload(copy, stop, finished); });
}

void SettingsTab::_predownload_finished(int done, int total) {
    pred_btn_->setEnabled(true);
    predownload_under_way_ = false;
    Q_EMIT pregen_finished();
    if (total > 0 && done == total) {
        pred_status_->setText(QStringLiteral("Statut : Préchargement terminé (%1/%2)").arg(done).arg(total));
        set_status(QStringLiteral("Préchargement terminé."));
    } else {
        pred_status_->setText(QStringLiteral("Statut : Incomplet (%1/%2)").arg(done).arg(total));
        set_status(QStringLiteral("Préchargement incomplet."), true);
    }
}

} // namespace velora
