/*
 * Carries the panel's reads to the current results source and brings their answers back, one
 * request channel per kind of read. A server's source is read on a worker, this PC's at once. When
 * the server fails during a read, the owner is told by a signal, is expected to call use with
 * another source, and the read is then reported, repeated or left, as its caller chose.
 */
#include "teacher/ui/results_reader.h"

#include "base/french_errors.h"
#include "base/ui/qt_text.h"

#include <iostream>

namespace velora {

QString loading_results_text() {
    return QStringLiteral("Chargement des résultats…");
}

QString load_failure_status(const std::exception& e) {
    std::cerr << "[ERREUR RÉSULTATS] " << e.what() << std::endl;
    return QStringLiteral("Erreur lors du chargement des résultats: ") + qs(french_failure(e));
}

ResultsReader::ResultsReader(std::shared_ptr<UiPoster> poster, std::shared_ptr<const ResultsSource> source,
                             QObject* parent)
    : QObject(parent), source_(std::move(source)), requests_(std::move(poster)) {}

// Only the views are dropped, since their answers would show the old source's rows. Exports under
// way go on, each holding the source it began with.
void ResultsReader::use(std::shared_ptr<const ResultsSource> source) {
    for (const Channel view : {Channel::table, Channel::detail, Channel::progress, Channel::class_view}) {
        requests_.drop(view);
    }
    source_ = std::move(source);
}

void ResultsReader::open(const ResultsConfig& config, const DatabaseFile& database, std::chrono::milliseconds timeout,
                         std::function<void(const TeacherSource&)> opened, std::function<void()> failed) {
    // Shares the table's channel, so opening a source and reading the table replace one another.
    // The settings are captured by copy because the worker may outlast the caller's references.
    requests_.ask(
        Channel::table, true,
        [config, database, timeout, opened = std::move(opened)]() -> SourceRequests::Answer {
            auto source = std::make_shared<const TeacherSource>(open_teacher_source(config, database, timeout));
            return [opened, source] {
                opened(*source);
            };
        },
        // open_teacher_source never throws; only a thread that could not start comes here.
        [failed = std::move(failed)](std::exception_ptr) { failed(); });
}

void ResultsReader::read(Channel channel, std::function<SourceRequests::Answer(const ResultsSource&)> read,
                         std::function<void(const std::exception&)> failed, AfterFallback after) {
    // Keeps the source alive for the whole read and lets the failure branch tell whether it is
    // still the current one.
    const std::shared_ptr<const ResultsSource> source = source_;
    requests_.ask(
        channel, source->is_server(),
        [this, source, read]() -> SourceRequests::Answer {
            SourceRequests::Answer answer = read(*source);
            return [this, answer = std::move(answer)] {
                Q_EMIT waiting_changed();
                answer();
            };
        },
        [this, channel, source, read, failed, after](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const ResultsServerError& e) {
                if (!source->is_server()) {
                    failed(e);
                    return;
                }
                // An export's failure may come after this PC's results already stand in.
                if (source == source_) {
                    Q_EMIT server_failed(e);
                }
                if (after == AfterFallback::tell) {
                    failed(e);
                } else if (after == AfterFallback::ask_again) {
                    // The slot on server_failed has replaced source_ by now, so this read goes to
                    // the new source. Passing nothing limits it to one repeat.
                    this->read(channel, read, failed, AfterFallback::nothing);
                }
            } catch (const std::exception& e) {
                failed(e);
            }
            Q_EMIT waiting_changed();
        });
    Q_EMIT waiting_changed();
}

} // namespace velora
