#include "support/ui/app_fixture.h"

#include "support/ui/test_context.h"

#include "teacher/teacher_access.h"
#include "teacher/ui/teacher_tab.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QThread>

namespace velora::test {

void build_every_tab(const QObject& root) {
    for (const QObject* o = &root; o != nullptr; o = o->parent()) {
        if (const auto* app = qobject_cast<const DicteeApp*>(o)) {
            const_cast<DicteeApp*>(app)->build_every_tab();
            return;
        }
    }
}

void show_tab(DicteeApp& app, const char* page_name) {
    app.tabs()->setCurrentWidget(find<QWidget>(app, page_name));
}

bool log_in_teacher(DicteeApp& app) {
    find<QLineEdit>(app, "teacher_password_entry")->setText(QString::fromStdString(app.config().default_password));
    find<TeacherTab>(app, "teacher_tab")->teacher_login();
    return app.teacher_access().is_open();
}

QString layout_fault(const QWidget& container, const QList<QWidget*>& widgets) {
    const auto rect_of = [&container](const QWidget* w) {
        return QRect(w->mapTo(&container, QPoint(0, 0)), w->size());
    };
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        const QRect rect = rect_of(widgets[i]);
        if (!container.rect().contains(rect)) {
            return widgets[i]->objectName() + QStringLiteral(" cut by its container");
        }
        if (widgets[i]->width() < widgets[i]->minimumSizeHint().width()) {
            return widgets[i]->objectName() + QStringLiteral(" narrower than its minimum");
        }
        for (qsizetype j = i + 1; j < widgets.size(); ++j) {
            if (rect.intersects(rect_of(widgets[j]))) {
                return widgets[i]->objectName() + QStringLiteral(" over ") + widgets[j]->objectName();
            }
        }
    }
    return QString();
}

void log_out_teacher(DicteeApp& app) {
    find<TeacherTab>(app, "teacher_tab")->teacher_logout();
}

AppFixture::AppFixture(const std::function<void(const AppPaths&)>& prepare_root, const std::string& extra_config,
                       const std::function<void(AppContext&)>& adjust_context)
    : paths_(AppPaths::from_root(dir_.path())), dialogs_(std::make_shared<FakeDialogs>()) {
    app_ =
        std::make_unique<DicteeApp>(prepare_test_context(paths_, dialogs_, prepare_root, extra_config, adjust_context));
}

AppFixture::~AppFixture() {
    app_.reset();
}

bool wait_until(const std::function<bool()>& done, int timeout_ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout_ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

} // namespace velora::test
