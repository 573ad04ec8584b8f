/*
 * Lays out the single frame a page's widgets go into, and reaches the dialogs through the shared
 * context.
 */
#include "base/ui/tab_page.h"

#include "base/ui/dialogs.h"
#include "base/ui/theme.h"

#include <QFrame>
#include <QVBoxLayout>

namespace velora {

TabPage::TabPage(std::shared_ptr<const SharedContext> context, const QString& container_name, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
    auto* page_layout = new QVBoxLayout(this);
    page_layout->setContentsMargins(6, 6, 6, 6);
    container_ = make_rounded_frame(this, 12);
    container_->setObjectName(container_name);
    page_layout->addWidget(container_);
}

// The context must hold a dialogs object, which has to outlive the returned reference.
Dialogs& TabPage::dialogs() const {
    return *context_->dialogs;
}

} // namespace velora
