#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace velora::test {

// The window builds a tab's page when the tab is first shown: builds every page still missing in
// the window that holds `root` (if any), so that a search finds the widgets of any tab.
void build_every_tab(const QObject& root);

// The widget of `root` named `object_name` (its objectName), as tests find the widgets they drive,
// in whichever tab it is; a widget that is not there ends the test program at once, naming it.
template <typename T> T* find(const QObject& root, const char* object_name) {
    build_every_tab(root);
    T* found = root.findChild<T*>(QString::fromLatin1(object_name));
    if (found == nullptr) {
        qFatal("no widget named %s", object_name);
    }
    return found;
}

// What is wrong with how `widgets` sit in `container` (as laid out now): two drawn over each
// other, one outside the container, one narrower than its minimum; "" when nothing is.
QString layout_fault(const QWidget& container, const QList<QWidget*>& widgets);

// Runs posted calls until `done` holds or the time-out passes; false on time-out.
bool wait_until(const std::function<bool()>& done, int timeout_ms = 5000);

} // namespace velora::test
