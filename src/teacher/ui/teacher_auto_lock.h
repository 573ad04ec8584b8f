#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <vector>

class QTimer;

namespace velora {

// Watches the open teacher area for its teacher: the input in the widgets it watches (the
// teacher tab, the settings tab) counts as the teacher's; when none came for the delay, or the
// window is minimised, or the system suspends the application (the session locked), it says so
// and the tab locks the area. Input elsewhere (the student tab) does not count: a pupil at the
// keyboard does not keep the area open.
class TeacherAutoLock final : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit TeacherAutoLock(QObject* parent);

    // Input in `widget` and in its children counts as the teacher's.
    void watch(QWidget* widget);
    void set_delay(std::chrono::milliseconds delay);
    std::chrono::milliseconds delay() const { return delay_; }
    // Where the time comes from (steady_clock by default): tests move it on themselves.
    void set_clock(Clock clock);

    // The area opened: the countdown starts from now.
    void start();
    // The area closed: nothing more is watched.
    void stop();
    bool running() const { return running_; }
    // Says idle() now when the delay has passed since the last input; else waits for the rest.
    void check();

Q_SIGNALS:
    // No input for the delay.
    void idle();
    // The window was minimised or the application suspended.
    void hidden();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool is_watched(const QObject* receiver) const;
    void schedule();

    Clock clock_;
    QTimer* timer_ = nullptr;
    std::vector<QPointer<QWidget>> watched_;
    std::chrono::milliseconds delay_{std::chrono::minutes(10)};
    std::chrono::steady_clock::time_point last_input_{};
    bool running_ = false;
};

} // namespace velora
