/*
 * Draws a recording's peaks and lets the mouse drag the cut lines over them. A press picks a cut,
 * the moves that follow send it through move_cut(), and a release lets it go. Painting, hit tests
 * and dragging share x_of() and seconds_at(), so a line is grabbed where it is drawn. The signal
 * comes from move_cut() alone; loading a recording stays silent.
 */
#include "teacher/ui/waveform_view.h"

#include "base/ui/theme.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velora {

namespace {

// A cut is picked up this close to its line; two cuts never come closer than MIN_GAP_SECONDS.
constexpr int GRAB_PIXELS = 6;
constexpr double MIN_GAP_SECONDS = 0.05;
// Left free on every side; x_of() and seconds_at() must both count it, or the lines drift from the
// mouse.
constexpr int MARGIN = 4;

} // namespace

WaveformView::WaveformView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("editor_waveform"));
    setMinimumHeight(90);
    setMouseTracking(true);
    setToolTip(QStringLiteral("Faites glisser une ligne rouge jusqu’à la fin de sa phrase"));
}

// A drag under way ends here, since its index belongs to the old cuts.
void WaveformView::set_recording(std::vector<float> peaks, double duration, std::vector<double> cuts) {
    peaks_ = std::move(peaks);
    duration_ = duration;
    cuts_ = std::move(cuts);
    dragged_.reset();
    update();
}

void WaveformView::move_cut(std::size_t index, double seconds) {
    if (index >= cuts_.size()) {
        return;
    }
    const double low = index == 0 ? 0.0 : cuts_[index - 1];
    const double high = index + 1 == cuts_.size() ? duration_ : cuts_[index + 1];
    // With neighbours at 2.0 and 8.0, a drag to 7.99 stops at 7.95. The upper bound is never let
    // below the lower one, because std::clamp requires them in order.
    cuts_[index] = std::clamp(seconds, low + MIN_GAP_SECONDS, std::max(low + MIN_GAP_SECONDS, high - MIN_GAP_SECONDS));
    update();
    Q_EMIT cuts_changed();
}

int WaveformView::x_of(double seconds) const {
    // At least 1, so a view narrower than its margins does not divide by zero in seconds_at().
    const int span = std::max(1, width() - 2 * MARGIN);
    // In a view 360 wide the span is 352: 2.5 s of 10 falls at 4 + 88 = 92. Without a duration
    // everything sits at the left margin.
    return MARGIN + (duration_ > 0.0 ? static_cast<int>(std::lround(seconds / duration_ * span)) : 0);
}

double WaveformView::seconds_at(int x) const {
    const int span = std::max(1, width() - 2 * MARGIN);
    // A drag can leave the view; points beyond the margins count as the start or the end.
    return std::clamp(static_cast<double>(x - MARGIN) / span, 0.0, 1.0) * duration_;
}

void WaveformView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), theme_color(ThemeRole::text_box));
    const int middle = height() / 2;
    const int half = std::max(1, middle - MARGIN);
    if (!peaks_.empty()) {
        painter.setPen(theme_color(ThemeRole::accent));
        for (int x = MARGIN; x < width() - MARGIN; ++x) {
            const auto column =
                std::min(peaks_.size() - 1,
                         static_cast<std::size_t>(seconds_at(x) / duration_ * static_cast<double>(peaks_.size())));
            // At least one pixel each way, so silence still shows as a thin line.
            const int reach = std::max(1, static_cast<int>(peaks_[column] * static_cast<float>(half)));
            painter.drawLine(x, middle - reach, x, middle + reach);
        }
    }
    // The sentence numbers, in the middle of their parts.
    painter.setPen(theme_color(ThemeRole::text));
    // One part more than there are cuts: cuts at 3 and 7 in 10 s give 0–3, 3–7 and 7–10.
    for (std::size_t part = 0; part <= cuts_.size() && duration_ > 0.0; ++part) {
        const double from = part == 0 ? 0.0 : cuts_[part - 1];
        const double to = part == cuts_.size() ? duration_ : cuts_[part];
        painter.drawText(QRect(x_of(from), MARGIN, x_of(to) - x_of(from), 16), Qt::AlignHCenter | Qt::AlignTop,
                         QString::number(part + 1));
    }
    for (std::size_t k = 0; k < cuts_.size(); ++k) {
        const int x = x_of(cuts_[k]);
        // An empty dragged_ equals no index, so every line is then 2 wide.
        painter.setPen(QPen(theme_color(ThemeRole::danger), dragged_ == k ? 3 : 2));
        painter.drawLine(x, 0, x, height());
        painter.fillRect(QRect(x - 4, height() - 10, 9, 10), theme_color(ThemeRole::danger));
    }
}

void WaveformView::mousePressEvent(QMouseEvent* event) {
    const int x = static_cast<int>(event->position().x());
    std::optional<std::size_t> nearest;
    for (std::size_t k = 0; k < cuts_.size(); ++k) {
        const int distance = std::abs(x_of(cuts_[k]) - x);
        // The closest line wins: with lines at 100 and 108, a press at 105 takes the second. On a
        // tie the earlier cut is kept.
        if (distance <= GRAB_PIXELS && (!nearest || distance < std::abs(x_of(cuts_[*nearest]) - x))) {
            nearest = k;
        }
    }
    dragged_ = nearest;
    update();
}

void WaveformView::mouseMoveEvent(QMouseEvent* event) {
    const int x = static_cast<int>(event->position().x());
    if (dragged_) {
        move_cut(*dragged_, seconds_at(x));
        return;
    }
    // Moves without a button held arrive only because the constructor turns mouse tracking on.
    const bool over_cut =
        std::any_of(cuts_.begin(), cuts_.end(), [&](double cut) { return std::abs(x_of(cut) - x) <= GRAB_PIXELS; });
    setCursor(over_cut ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void WaveformView::mouseReleaseEvent(QMouseEvent*) {
    dragged_.reset();
    update();
}

} // namespace velora
