#include "app/paths.h"
#include "app/ui/dictee_app.h"
#include "app/ui/qt_text.h"
#include "app/ui/theme.h"
#include "revision/course_list.h"
#include "revision/pdf_document.h"
#include "revision/ui/pdf_canvas.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <iostream>
#include <string>
#include <system_error>
#include <vector>

namespace velora {

namespace {

// Panels inside a tab's frame stand out a shade lighter than it.
constexpr const char* PANEL_COLOR = "#333333";

// Diagnostic lines are for people reading the console; nothing on screen depends on them.
void print_line(const std::string& line) {
    std::cout << line << '\n' << std::flush;
}

void set_revision_text(QLabel* label, const QString& text, bool is_error) {
    label->setText(text);
    set_tone(label, is_error ? StatusTone::error : StatusTone::info);
}

// Hands the rendered buffer to a QImage without copying it; the image frees it when its last
// copy goes.
QImage to_qimage(RgbPixels pixels) {
    const int width = pixels.width();
    const int height = pixels.height();
    const auto stride = static_cast<qsizetype>(pixels.stride());
    unsigned char* data = pixels.release();
    return QImage(
        data, width, height, stride, QImage::Format_RGB888,
        [](void* buffer) { delete[] static_cast<unsigned char*>(buffer); }, data);
}

void fill_menu(QComboBox* combo, const std::vector<std::string>& entries) {
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const std::string& entry : entries) {
        combo->addItem(qs(entry));
    }
}

} // namespace

void DicteeApp::_build_revision_tab(QWidget* tab_frame) {
    QFrame* main_frame = make_rounded_frame(tab_frame, 12);
    main_frame->setObjectName(QStringLiteral("revision_container"));
    tab_frame->layout()->addWidget(main_frame);
    auto* row = new QHBoxLayout(main_frame);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);

    QFrame* left = make_rounded_frame(main_frame, 8, QString::fromLatin1(PANEL_COLOR));
    left->setObjectName(QStringLiteral("revision_left_panel"));
    left->setFixedWidth(360);
    auto* left_layout = new QVBoxLayout(left);
    left_layout->setContentsMargins(16, 20, 16, 16);
    left_layout->setSpacing(14);

    auto* title = new QLabel(QStringLiteral("\U0001F4D8 Sélectionnez un cours :"), left);
    title->setObjectName(QStringLiteral("revision_title_label"));
    title->setFont(verdana(14, true));
    set_text_color(title, QString::fromLatin1(THEME_TEXT_COLOR));
    left_layout->addWidget(title);

    pdf_combo = new QComboBox(left);
    pdf_combo->setObjectName(QStringLiteral("pdf_combo"));
    // Long course names must not widen the fixed panel.
    pdf_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    pdf_combo->setMinimumContentsLength(12);
    left_layout->addWidget(pdf_combo);
    connect(pdf_combo, &QComboBox::currentTextChanged, this, [this](const QString& text) { pdf_var = text; });

    pdf_open_btn = new QPushButton(QStringLiteral("\U0001F4C4 Ouvrir "), left);
    pdf_open_btn->setObjectName(QStringLiteral("pdf_open_btn"));
    pdf_open_btn->setFixedWidth(200);
    left_layout->addWidget(pdf_open_btn, 0, Qt::AlignHCenter);
    connect(pdf_open_btn, &QPushButton::clicked, this, [this] { display_pdf_in_tab(); });

    revision_status = new QLabel(QString(), left);
    revision_status->setObjectName(QStringLiteral("revision_status"));
    // Course names and error texts are shown as they are, never read as markup.
    revision_status->setTextFormat(Qt::PlainText);
    revision_status->setWordWrap(true);
    revision_status->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    set_tone(revision_status, StatusTone::info);
    left_layout->addWidget(revision_status);
    left_layout->addStretch(1);
    row->addWidget(left);

    QFrame* right = make_rounded_frame(main_frame, 8, QString::fromLatin1(PANEL_COLOR));
    right->setObjectName(QStringLiteral("revision_right_panel"));
    auto* right_layout = new QVBoxLayout(right);
    right_layout->setContentsMargins(8, 8, 8, 8);
    QFrame* holder = make_rounded_frame(right, 0, QString::fromLatin1(PANEL_COLOR));
    auto* holder_layout = new QVBoxLayout(holder);
    holder_layout->setContentsMargins(0, 0, 0, 0);
    right_layout->addWidget(holder);

    auto* canvas = new PdfCanvas(holder);
    canvas->setObjectName(QStringLiteral("pdf_canvas"));
    pdf_canvas = canvas;
    pdf_frame = new QWidget();
    pdf_frame->setObjectName(QStringLiteral("pdf_frame"));
    QPalette white = pdf_frame->palette();
    white.setColor(QPalette::Window, Qt::white);
    pdf_frame->setPalette(white);
    pdf_frame->setAutoFillBackground(true);
    auto* pages_layout = new QVBoxLayout(pdf_frame);
    pages_layout->setContentsMargins(0, 10, 0, 10);
    pages_layout->setSpacing(10);
    pages_layout->addStretch(1);
    canvas->setWidget(pdf_frame);
    holder_layout->addWidget(canvas);
    row->addWidget(right, 1);

    // The course list as it stands now; the viewer's folder is fixed from here on.
    std::vector<std::string> entries;
    std::error_code ec;
    if (std::filesystem::is_directory(paths().cours_dir, ec)) {
        COURS_DIR = qs(path_to_utf8(paths().cours_dir));
        try {
            entries = list_course_entries(paths().cours_dir);
        } catch (const std::exception& e) {
            print_line(std::string("ERREUR lors de la lecture du dossier : ") + e.what());
            entries.clear();
        }
    } else {
        COURS_DIR.clear();
        print_line("ERREUR : Dossier de cours non défini, introuvable ou inaccessible.");
    }
    print_line(std::string(35, '-'));
    print_line("");
    if (entries.empty()) {
        entries.emplace_back();
    }
    fill_menu(pdf_combo, entries);
    pdf_combo->setCurrentIndex(0);
    pdf_var = qs(entries.front());
    pdf_images.clear();
}

void DicteeApp::load_pdf_list() {
    std::vector<std::string> courses;
    std::error_code ec;
    // The course folder of the installation, not the viewer's field: an update may have made it.
    if (std::filesystem::is_directory(paths().cours_dir, ec)) {
        try {
            courses = list_course_entries(paths().cours_dir);
        } catch (const std::exception& e) {
            print_line(std::string("Erreur lors du chargement des PDF : ") + e.what());
            set_status(QStringLiteral("Erreur de lecture des cours PDF : ") + QString::fromUtf8(e.what()), true);
            courses.clear();
        }
    }
    const std::vector<std::string> entries = reloaded_menu_entries(courses);
    fill_menu(pdf_combo, entries);
    pdf_var = qs(entry_kept_after_reload(entries, pdf_var.toStdString()));
    const QSignalBlocker blocker(pdf_combo);
    pdf_combo->setCurrentIndex(pdf_combo->findText(pdf_var));
}

void DicteeApp::display_pdf_in_tab() {
    if (pdf_display_running) {
        return;
    }
    const QString pdf_name = pdf_var;
    if (pdf_name.isEmpty() || pdf_name == qs(std::string(PDF_PLACEHOLDER))) {
        set_revision_text(revision_status, QStringLiteral("Aucun PDF sélectionné."), true);
        return;
    }
    if (COURS_DIR.isEmpty()) {
        set_revision_text(revision_status, QStringLiteral("Erreur : Chemin du dossier (COURS_DIR) non initialisé."),
                          true);
        return;
    }
    const std::filesystem::path path = path_from_utf8(COURS_DIR.toStdString()) / path_from_utf8(pdf_name.toStdString());
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        set_revision_text(revision_status, QStringLiteral("Fichier introuvable."), true);
        return;
    }

    pdf_display_running = true;
    set_revision_text(revision_status, QStringLiteral("Chargement de %1...").arg(pdf_name), false);

    // The previous document's pages go first, so two documents are never held at once.
    for (PdfPageLabel* label : pdf_frame->findChildren<PdfPageLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        delete label;
    }
    pdf_images.clear();

    auto* pages_layout = static_cast<QVBoxLayout*>(pdf_frame->layout());
    try {
        const PdfDocument document(path);
        // Show the loading text and let the canvas take its current size before the long part.
        // Clicks wait until the display is done.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        revision_status->repaint();
        const int display_width = pdf_display_width(pdf_canvas->viewport()->width());
        for (int i = 0; i < document.page_count(); ++i) {
            QImage image = to_qimage(document.render_page_to_width(i, display_width));
            auto* label = new PdfPageLabel(image, pdf_frame);
            pages_layout->insertWidget(pages_layout->count() - 1, label);
            label->show(); // now, not at the next turn of the event loop: a later failure keeps it
            pdf_images.push_back(std::move(image));
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        set_revision_text(revision_status, QStringLiteral("%1 affiché avec succès ✅").arg(pdf_name), false);
    } catch (const std::exception& e) {
        set_revision_text(revision_status, QStringLiteral("Erreur d'affichage PDF : ") + QString::fromUtf8(e.what()),
                          true);
    }
    pdf_display_running = false;
}

} // namespace velora
