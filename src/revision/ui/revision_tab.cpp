/*
 * Lists the courses of a folder in a menu and shows the chosen one as a column of page images. The
 * menu writes its text into pdf_var_; display_pdf_in_tab reads it there, checks it and starts a
 * worker. The worker renders page after page and posts each to show_page, then posts
 * display_finished, which writes the outcome and clears pdf_display_running_. That flag stays set
 * for the whole display, so a second one cannot start meanwhile. The worker itself touches no
 * widget: it leaves that to the closures it posts.
 */
#include "revision/ui/revision_tab.h"

#include "app/paths.h"
#include "app/ui/qt_text.h"
#include "app/ui/theme.h"
#include "app/ui/ui_poster.h"
#include "revision/course_list.h"
#include "revision/pdf_document.h"
#include "revision/ui/pdf_canvas.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <atomic>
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
    // The row length is passed on because QImage would otherwise assume rows padded to 4 bytes:
    // 101 RGB pixels take 303 bytes, which it would read as 304.
    const auto stride = static_cast<qsizetype>(pixels.stride());
    // From here on the image's clean-up function is what frees the buffer; Qt calls it with the
    // last constructor argument, `data`.
    unsigned char* data = pixels.release();
    return QImage(
        data, width, height, stride, QImage::Format_RGB888,
        [](void* buffer) { delete[] static_cast<unsigned char*>(buffer); }, data);
}

void fill_menu(QComboBox* combo, const std::vector<std::string>& entries) {
    // clear() and the first addItem() change the current text, which would reach the handler that
    // writes pdf_var_. Blocking the signals keeps the earlier choice, which load_pdf_list still
    // needs afterwards.
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const std::string& entry : entries) {
        combo->addItem(qs(entry));
    }
}

} // namespace

RevisionTab::RevisionTab(std::shared_ptr<const SharedContext> shared, QWidget* parent)
    : TabPage(std::move(shared), QStringLiteral("revision_container"), parent) {
    setObjectName(QStringLiteral("revision_tab"));
    auto* row = new QHBoxLayout(container());
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    row->addWidget(build_left_panel());
    row->addWidget(build_page_column(), 1);
    // Fills pdf_combo_, so it has to come after build_left_panel().
    list_courses_at_start();
}

RevisionTab::~RevisionTab() {
    // A rendering under way stops before its next page; what it posted is dropped with the window.
    render_worker_.request_stop();
}

QWidget* RevisionTab::build_left_panel() {
    QFrame* left = make_rounded_frame(container(), 8, QString::fromLatin1(PANEL_COLOR));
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

    pdf_combo_ = new QComboBox(left);
    pdf_combo_->setObjectName(QStringLiteral("pdf_combo"));
    // Long course names must not widen the fixed panel.
    pdf_combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    pdf_combo_->setMinimumContentsLength(12);
    left_layout->addWidget(pdf_combo_);
    connect(pdf_combo_, &QComboBox::currentTextChanged, this, [this](const QString& text) { pdf_var_ = text; });

    pdf_open_btn_ = new QPushButton(QStringLiteral("\U0001F4C4 Ouvrir "), left);
    pdf_open_btn_->setObjectName(QStringLiteral("pdf_open_btn"));
    pdf_open_btn_->setFixedWidth(200);
    left_layout->addWidget(pdf_open_btn_, 0, Qt::AlignHCenter);
    connect(pdf_open_btn_, &QPushButton::clicked, this, [this] { display_pdf_in_tab(); });

    revision_status_ = new QLabel(QString(), left);
    revision_status_->setObjectName(QStringLiteral("revision_status"));
    // Course names and error texts are shown as they are, never read as markup.
    revision_status_->setTextFormat(Qt::PlainText);
    revision_status_->setWordWrap(true);
    revision_status_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    set_tone(revision_status_, StatusTone::info);
    left_layout->addWidget(revision_status_);
    left_layout->addStretch(1);
    return left;
}

QWidget* RevisionTab::build_page_column() {
    QFrame* right = make_rounded_frame(container(), 8, QString::fromLatin1(PANEL_COLOR));
    right->setObjectName(QStringLiteral("revision_right_panel"));
    auto* right_layout = new QVBoxLayout(right);
    right_layout->setContentsMargins(8, 8, 8, 8);
    QFrame* holder = make_rounded_frame(right, 0, QString::fromLatin1(PANEL_COLOR));
    auto* holder_layout = new QVBoxLayout(holder);
    holder_layout->setContentsMargins(0, 0, 0, 0);
    right_layout->addWidget(holder);

    pdf_canvas_ = new PdfCanvas(holder);
    pdf_canvas_->setObjectName(QStringLiteral("pdf_canvas"));
    // Made without a parent: setWidget() below hands it to the scroll area, which then owns it.
    pdf_frame_ = new QWidget();
    pdf_frame_->setObjectName(QStringLiteral("pdf_frame"));
    QPalette white = pdf_frame_->palette();
    white.setColor(QPalette::Window, Qt::white);
    pdf_frame_->setPalette(white);
    pdf_frame_->setAutoFillBackground(true);
    pages_layout_ = new QVBoxLayout(pdf_frame_);
    pages_layout_->setContentsMargins(0, 10, 0, 10);
    pages_layout_->setSpacing(10);
    // The stretch stays the last item and takes up the spare height, so a short document sits at
    // the top instead of spreading over the view.
    pages_layout_->addStretch(1);
    pdf_canvas_->setWidget(pdf_frame_);
    holder_layout->addWidget(pdf_canvas_);
    return right;
}

// The course list as it stands now; the viewer's folder is fixed from here on.
void RevisionTab::list_courses_at_start() {
    const std::filesystem::path& cours_dir = context().paths.cours_dir;
    std::vector<std::string> entries;
    std::error_code ec;
    // With an error code, a failed check gives false instead of an exception. The folder is kept
    // even when the listing below fails, so only this check leaves COURS_DIR_ empty.
    if (std::filesystem::is_directory(cours_dir, ec)) {
        COURS_DIR_ = qs(path_to_utf8(cours_dir));
        try {
            entries = list_course_entries(cours_dir);
        } catch (const std::exception& e) {
            print_line(std::string("ERREUR lors de la lecture du dossier : ") + e.what());
            entries.clear();
        }
    } else {
        COURS_DIR_.clear();
        print_line("ERREUR : Dossier de cours non défini, introuvable ou inaccessible.");
    }
    print_line(std::string(35, '-'));
    print_line("");
    // front() below needs at least one entry. The empty one stands for no course, and
    // display_pdf_in_tab answers it with its "no PDF selected" message.
    if (entries.empty()) {
        entries.emplace_back();
    }
    fill_menu(pdf_combo_, entries);
    pdf_combo_->setCurrentIndex(0);
    // Set by hand, because fill_menu() kept the signals quiet and index 0 is already current after
    // it.
    pdf_var_ = qs(entries.front());
}

void RevisionTab::load_pdf_list() {
    std::vector<std::string> courses;
    std::error_code ec;
    // The course folder of the installation, not the viewer's field: an update may have made it.
    const std::filesystem::path& cours_dir = context().paths.cours_dir;
    if (std::filesystem::is_directory(cours_dir, ec)) {
        try {
            courses = list_course_entries(cours_dir);
        } catch (const std::exception& e) {
            print_line(std::string("Erreur lors du chargement des PDF : ") + e.what());
            set_status(QStringLiteral("Erreur de lecture des cours PDF : ") + QString::fromUtf8(e.what()), true);
            courses.clear();
        }
    }
    const std::vector<std::string> entries = reloaded_menu_entries(courses);
    fill_menu(pdf_combo_, entries);
    // pdf_var_ still holds the choice made before the reload, since fill_menu() sends no signal;
    // entry_kept_after_reload works out from it what is chosen now.
    pdf_var_ = qs(entry_kept_after_reload(entries, pdf_var_.toStdString()));
    const QSignalBlocker blocker(pdf_combo_);
    // findText() gives −1 for a text that is not in the menu, which leaves nothing selected. The
    // signals are blocked because pdf_var_ already has its value.
    pdf_combo_->setCurrentIndex(pdf_combo_->findText(pdf_var_));
}

void RevisionTab::display_pdf_in_tab() {
    // The worker under way would go on posting its pages into the column that a new display had
    // just cleared.
    if (pdf_display_running_) {
        return;
    }
    const QString pdf_name = pdf_var_;
    if (pdf_name.isEmpty() || pdf_name == qs(PDF_PLACEHOLDER)) {
        set_revision_text(revision_status_, QStringLiteral("Aucun PDF sélectionné."), true);
        return;
    }
    if (COURS_DIR_.isEmpty()) {
        set_revision_text(revision_status_, QStringLiteral("Erreur : Chemin du dossier (COURS_DIR) non initialisé."),
                          true);
        return;
    }
    const std::filesystem::path path =
        path_from_utf8(COURS_DIR_.toStdString()) / path_from_utf8(pdf_name.toStdString());
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        set_revision_text(revision_status_, QStringLiteral("Fichier introuvable."), true);
        return;
    }

    // Set only after the checks above, because their early returns do not go through
    // display_finished(), the one place that clears it.
    pdf_display_running_ = true;
    set_revision_text(revision_status_, QStringLiteral("Chargement de %1...").arg(pdf_name), false);
    // The previous document's pages go first, so two documents are never held at once.
    clear_pages();

    // The worker opens the document with a MuPDF context of its own and posts each page as it is
    // drawn; a page that fails ends the display with the pages before it on show. It is given
    // plain values only: no Qt object of the UI thread is shared with it.
    shown_course_ = pdf_name;
    // Measured once, here on the UI thread: every page of the document is rendered for this width,
    // and a later resize does not render them again.
    const int display_width = pdf_display_width(pdf_canvas_->viewport()->width());
    std::shared_ptr<UiPoster> poster = context().poster;
    // The closures may run after the tab has been destroyed; the QPointer is then null and they do
    // nothing.
    const QPointer<RevisionTab> tab(this);
    render_worker_ = WorkerHandle::start([path, display_width, poster, tab](const std::atomic<bool>& stop) {
        std::string failure;
        bool no_pages = false;
        try {
            const PdfDocument document(path);
            for (int i = 0; i < document.page_count() && !stop.load(); ++i) {
                QImage image = to_qimage(document.render_page_to_width(i, display_width));
                // The image is moved into the closure, and later copies of a QImage share its
                // pixels, so the page buffer is not duplicated on its way to the label.
                poster->post([tab, image = std::move(image)] {
                    if (tab) {
                        tab->show_page(image);
                    }
                });
            }
            no_pages = document.page_count() == 0;
        } catch (const std::exception& e) {
            failure = e.what();
        }
        // Posted after a caught exception as well as after a normal end, so the flag is cleared
        // and the open button works again either way.
        poster->post([tab, failure, no_pages] {
            if (tab) {
                tab->display_finished(failure, no_pages);
            }
        });
    });
}

void RevisionTab::clear_pages() {
    for (PdfPageLabel* label : pdf_frame_->findChildren<PdfPageLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Deleting a label also takes it out of pages_layout_, where the stretch remains.
        // findChildren() returned a list of its own, so deleting inside the loop does not disturb
        // it.
        delete label;
    }
    pdf_images_.clear();
}

void RevisionTab::show_page(const QImage& image) {
    auto* label = new PdfPageLabel(image, pdf_frame_);
    // Inserts before the stretch: with two pages on show count() is 3, so the third page gets
    // index 2 and the stretch moves to 3.
    pages_layout_->insertWidget(pages_layout_->count() - 1, label);
    label->show();
    pdf_images_.push_back(image);
}

void RevisionTab::display_finished(const std::string& failure, bool no_pages) {
    if (!failure.empty()) {
        set_revision_text(revision_status_, QStringLiteral("Erreur d'affichage PDF : ") + QString::fromUtf8(failure),
                          true);
    } else if (no_pages) {
        set_revision_text(revision_status_, QStringLiteral("%1 ne contient aucune page.").arg(shown_course_), true);
    } else {
        set_revision_text(revision_status_, QStringLiteral("%1 affiché avec succès ✅").arg(shown_course_), false);
    }
    pdf_display_running_ = false;
}

} // namespace velora
