#pragma once

#include "teacher/results_source.h"
#include "teacher/ui/source_requests.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

namespace velora {

// What the teacher reads while results are read.
QString loading_results_text();
// Logs why results could not be read and gives the status line's words for it.
QString load_failure_status(const std::exception& e);

// Where the teacher area reads its results (the room's server once it answered, else this PC),
// and its reads of it, one channel each (see SourceRequests). A server's failure is told as
// server_failed, so this PC's results can stand in, before the read's own failure path runs.
class ResultsReader final : public QObject {
    Q_OBJECT

public:
    using Channel = SourceRequests::Channel;
    // What a failed read of the room's server leads to, beyond this PC's results standing in.
    enum class AfterFallback {
        nothing,   // the table's own reload covers it
        tell,      // the failure is also told as the read's others are (a dialog)
        ask_again, // the same read, from this PC's results
    };

    ResultsReader(std::shared_ptr<UiPoster> poster, std::shared_ptr<const ResultsSource> source, QObject* parent);

    const ResultsSource& source() const { return *source_; }
    bool is_server() const { return source_->is_server(); }
    SourceRequests& requests() { return requests_; }
    const SourceRequests& requests() const { return requests_; }

    // Reads from `source` from now on. What the other source still sends is not for this one's
    // views; an export, a report still end as asked.
    void use(std::shared_ptr<const ResultsSource> source);

    // Opens the teacher's source on a worker, on the table's channel (the results server may take
    // its time-out to answer; see open_teacher_source), then hands it to `opened` without using it:
    // use() is the caller's to call. `failed`: no thread could start.
    void open(const ResultsConfig& config, const DatabaseFile& database, std::chrono::milliseconds timeout,
              std::function<void(const TeacherSource&)> opened, std::function<void()> failed);

    // Reads through the source (see SourceRequests): `read` gives the call that shows its result;
    // `failed` tells a failure other than the server's.
    void read(Channel channel, std::function<SourceRequests::Answer(const ResultsSource&)> read,
              std::function<void(const std::exception&)> failed, AfterFallback after = AfterFallback::nothing);

Q_SIGNALS:
    // The server the reads go to went away.
    void server_failed(const ResultsServerError& error);
    // A read was asked or answered: what waits for an answer may have changed.
    void waiting_changed();

private:
    std::shared_ptr<const ResultsSource> source_;
    SourceRequests requests_;
};

} // namespace velora
