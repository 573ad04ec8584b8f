// The start-up anchor: a bare Qt Widgets window with six tabs, each with a label, shown the way
// velora-zivov shows its own and reporting the same moment on stdout.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QElapsedTimer since_start;
    since_start.start();
    QApplication app(argc, argv);
    QTabWidget window;
    for (int k = 1; k <= 6; ++k) {
        auto* page = new QLabel(QStringLiteral("Onglet %1").arg(k));
        window.addTab(page, QStringLiteral("Onglet %1").arg(k));
    }
    window.resize(1150, 760);
    window.show();
    QTimer::singleShot(0, &window, [&since_start] {
        std::printf("[DÉMARRAGE] fenêtre affichée après %lld ms\n", static_cast<long long>(since_start.elapsed()));
        std::fflush(stdout);
    });
    return app.exec();
}
