#pragma once

#include "base/status_tone.h"
#include "base/worker.h"

#include <QObject>

#include <memory>

class QWidget;

namespace velora {

struct SharedContext;

// The content update's run: a worker runs the core update, and what it reports comes back on the
// UI thread as signals, and as boxes over the owner's window. One update at a time; a run goes on
// once the window is gone, and what it posts then is dropped.
class UpdateRunner final : public QObject {
    Q_OBJECT

public:
    // `owner` parents the runner; the update's boxes are shown over its window while it lives.
    UpdateRunner(std::shared_ptr<const SharedContext> context, QWidget* owner);

    // Starts an update; false, and nothing changed, while one is under way.
    bool start();
    // The current or last update; alive until it ends, even once the window is gone.
    const WorkerHandle& worker() const { return worker_; }

Q_SIGNALS:
    // One status of the update, for the status label.
    void status(const QString& text, StatusTone tone);
    // The update unpacked something: what lists the content reloads.
    void content_updated();

private:
    std::shared_ptr<const SharedContext> context_;
    QWidget* owner_;
    WorkerHandle worker_;
};

} // namespace velora
