#pragma once

#include "base/ui/tab_page.h"

namespace velora {

// The About tab: the version information, the support address and the privacy page, read once.
class AboutTab final : public TabPage {
    Q_OBJECT

public:
    AboutTab(std::shared_ptr<const SharedContext> context, QWidget* parent);
};

} // namespace velora
