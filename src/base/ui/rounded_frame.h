#pragma once

#include <QColor>
#include <QFrame>

namespace velora {

// A frame painted as a rounded rectangle (radius 0 for square corners): cheaper than a style
// sheet per frame, and it does not cascade into the labels (which are frames too) inside it.
class RoundedFrame : public QFrame {
public:
    RoundedFrame(QWidget* parent, int radius, const QColor& background);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int radius_;
    QColor background_;
};

} // namespace velora
