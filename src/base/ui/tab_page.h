#pragma once

#include "base/ui/shared_context.h"

#include <QWidget>

#include <memory>

class QFrame;

namespace velora {

// A page of the window's tab view: the page's margins and the rounded frame that fills it, the
// window's shared context, and the signal through which a page writes the status line.
class TabPage : public QWidget {
    Q_OBJECT

public:
    // `container_name` is the object name of the rounded frame.
    TabPage(std::shared_ptr<const SharedContext> context, const QString& container_name, QWidget* parent);

Q_SIGNALS:
    // For the window's status line: `message` in the error colour when `is_error`.
    void status_changed(const QString& message, bool is_error);

protected:
    const SharedContext& context() const { return *context_; }
    std::shared_ptr<const SharedContext> shared_context() const { return context_; }
    Dialogs& dialogs() const;
    QFrame* container() const { return container_; }
    void set_status(const QString& message, bool is_error = false) { Q_EMIT status_changed(message, is_error); }

private:
    std::shared_ptr<const SharedContext> context_;
    QFrame* container_;
};

} // namespace velora
