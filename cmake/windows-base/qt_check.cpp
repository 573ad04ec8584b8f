// The cross-built Qt under wine: a window with French text drawn by the real windows platform
// plugin, saved as a PNG (the path given), then the program ends.
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qt_check FICHIER.png\n");
        return 2;
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("Velora Zivov"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Dictée : « Le château de l’île » — élève Léa, CE1")));
    window.resize(480, 120);
    window.show();
    app.processEvents();
    const bool saved = window.grab().save(QString::fromLocal8Bit(argv[1]));
    std::printf("%s %s\n", qPrintable(app.platformName()), saved ? "saved" : "not saved");
    return saved ? 0 : 1;
}
