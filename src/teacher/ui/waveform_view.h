#pragma once

#include <QWidget>

#include <cstddef>
#include <optional>
#include <vector>

namespace velora {

// A recording of the whole dictation drawn as its peak levels, with the cut points between
// sentences as red lines the teacher drags to where a sentence really ends. Each part is
// numbered with its sentence.
class WaveformView final : public QWidget {
    Q_OBJECT

public:
    explicit WaveformView(QWidget* parent);

    // `peaks` from 0 to 1, in equal parts of `duration` seconds; `cuts` in seconds, in order.
    void set_recording(std::vector<float> peaks, double duration, std::vector<double> cuts);
    const std::vector<double>& cuts() const { return cuts_; }
    // Moves cut `index` to `seconds`, kept a little inside its neighbours.
    void move_cut(std::size_t index, double seconds);
    // Where a time is drawn, and the time under a point of the view.
    int x_of(double seconds) const;
    double seconds_at(int x) const;

    QSize sizeHint() const override { return {360, 110}; }

Q_SIGNALS:
    void cuts_changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::vector<float> peaks_;
    double duration_ = 0.0;
    std::vector<double> cuts_;
    std::optional<std::size_t> dragged_;
};

} // namespace velora
