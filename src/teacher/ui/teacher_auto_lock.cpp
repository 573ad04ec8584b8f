/*
 * Turns a lack of input into a signal. While running, a filter on the whole application stamps
 * last_input_ whenever input reaches a watched widget, and a single-shot timer wakes check(),
 * which emits idle() or schedules the time still left. hidden() has two other sources: a watched
 * widget's window being minimised, and the application's state changing. The signals only report;
 * the countdown and the filter stay in place until stop().
 */
#include "teacher/ui/teacher_auto_lock.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>

namespace velora {

namespace {

bool is_input(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
        return true;
    default:
        return false;
    }
}

} // namespace

TeacherAutoLock::TeacherAutoLock(QObject* parent)
    : QObject(parent), clock_([] { return std::chrono::steady_clock::now(); }) {
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &TeacherAutoLock::check);
    // Focus moving to another application makes it inactive too: only a suspension counts.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (running_ && (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden)) {
            Q_EMIT hidden();
        }
    });
}

void TeacherAutoLock::watch(QWidget* widget) {
    if (widget != nullptr && std::find(watched_.begin(), watched_.end(), widget) == watched_.end()) {
        watched_.emplace_back(widget);
    }
}

void TeacherAutoLock::set_delay(std::chrono::milliseconds delay) {
    // Zero or negative delays become 1 ms, so delay_ is positive.
    delay_ = std::max(delay, std::chrono::milliseconds(1));
    if (running_) {
        schedule();
    }
}

// A clock set while running must go on from the same time line, since last_input_ was read from
// the earlier one.
void TeacherAutoLock::set_clock(Clock clock) {
    clock_ = std::move(clock);
}

void TeacherAutoLock::start() {
    last_input_ = clock_();
    if (!running_) {
        running_ = true;
        // Every widget's input passes here first, wherever the pointer or the focus is.
        qApp->installEventFilter(this);
    }
    schedule();
}

void TeacherAutoLock::stop() {
    if (running_) {
        running_ = false;
        qApp->removeEventFilter(this);
    }
    timer_->stop();
}

void TeacherAutoLock::check() {
    if (!running_) {
        return;
    }
    if (clock_() - last_input_ >= delay_) {
        Q_EMIT idle();
        return;
    }
    schedule();
}

// The timer wakes when the delay would pass if no input came; input meanwhile only moves the
// last input's time, so a moving mouse does not restart a timer at each event.
void TeacherAutoLock::schedule() {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock_() - last_input_);
    // With a 10 min delay and the last input 4 min ago this gives 6 min; a delay already passed
    // gives 1 ms, so idle() still comes from the timer and not from inside the caller.
    const auto rest = std::max(delay_ - elapsed, std::chrono::milliseconds(1));
    // The cap keeps the count within an int; waking early is harmless, as check() schedules the
    // rest.
    timer_->start(static_cast<int>(std::min<long long>(rest.count(), 24LL * 3600 * 1000)));
}

// A watched widget that was destroyed leaves a null QPointer, which matches nothing.
bool TeacherAutoLock::is_watched(const QObject* receiver) const {
    if (!receiver->isWidgetType()) {
        return false;
    }
    const auto* widget = static_cast<const QWidget*>(receiver);
    return std::any_of(watched_.begin(), watched_.end(), [widget](const QPointer<QWidget>& area) {
        return area != nullptr && (area == widget || area->isAncestorOf(widget));
    });
}

// Input is only noted, not consumed: the base class's answer lets the event go on to its receiver.
bool TeacherAutoLock::eventFilter(QObject* watched, QEvent* event) {
    if (is_input(event->type())) {
        if (is_watched(watched)) {
            last_input_ = clock_();
        }
    } else if (event->type() == QEvent::WindowStateChange && watched->isWidgetType()) {
        const auto* window = static_cast<const QWidget*>(watched);
        const bool ours = std::any_of(watched_.begin(), watched_.end(), [window](const QPointer<QWidget>& area) {
            return area != nullptr && area->window() == window;
        });
        if (ours && window->isWindow() && window->isMinimized()) {
            Q_EMIT hidden();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velora
