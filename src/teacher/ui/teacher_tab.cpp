#include "app/ui/dictee_app.h"

#include "app/ui/theme.h"

#include <QFrame>
#include <QLayout>

namespace velora {

void DicteeApp::_build_teacher_tab(QWidget* tab_frame) {
    QFrame* container = make_rounded_frame(tab_frame, 12);
    container->setObjectName(QStringLiteral("teacher_container"));
    tab_frame->layout()->addWidget(container);
}

} // namespace velora
