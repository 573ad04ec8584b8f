#pragma once

#include "base/ui/tab_page.h"

class QFrame;

namespace velora {

// The support tab ("Offrir un Café"): a title, a line of thanks and the donation QR image, or a
// placeholder when the image is missing or cannot be shown.
class SupportTab final : public TabPage {
    Q_OBJECT

public:
    SupportTab(std::shared_ptr<const SharedContext> context, QWidget* parent);

    // Rebuilds the content (the QR image read afresh) and says so on the status line.
    void update_coffee_tab();

protected:
    // The first showing builds the content, the QR image with it.
    void showEvent(QShowEvent* event) override;

private:
    // Empties parent_frame and builds the support content in it.
    void _create_coffee_content(QWidget* parent_frame);

    QFrame* coffee_center_frame_;
    bool content_built_ = false;
};

} // namespace velora
