/*
 * Lets the user choose a course and shows its pages, asking for images near the visible part
 * alone. display_pdf_in_tab() starts a renderer, whose outline reaches pages_known(); that lays
 * out one blank label per page and calls update_pages_in_view(), and the images it asks for come
 * back through page_drawn(). Scrolling and resizing lead to the same update. The answers carry the
 * number of their opening, so late ones from an earlier course are ignored. Labels, bounds, tops
 * and images are parallel vectors indexed by page, so they must be filled and cleared together.
 */
#include "revision/ui/revision_tab.h"

#include "base/paths.h"
#include "base/ui/qt_text.h"
#include "base/ui/theme.h"
#include "base/ui/ui_poster.h"
#include "revision/course_list.h"
#include "revision/pdf_document.h"
#include "revision/ui/page_renderer.h"
#include "revision/ui/pdf_canvas.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

namespace velora {

namespace {

// Diagnostic lines are for people reading the console; nothing on screen depends on them.
void print_line(const std::string& line) {
    std::cout << line << '\n' << std::flush;
}

void set_revision_text(QLabel* label, const QString& text, bool is_error) {
    label->setText(text);
    set_tone(label, is_error ? StatusTone::error : StatusTone::info);
}

// Pages are drawn one view ahead and behind the visible part, and dropped beyond two views: a
// few pages held whatever the length of the course.
constexpr int VIEWS_DRAWN_AROUND = 1;
// Kept larger than the drawn range: a page between the two limits is not asked for, but stays if
// it is held, so scrolling a little back and forth does not drop and redraw it.
constexpr int VIEWS_HELD_AROUND = 2;
// The column's margins, above the first page and between pages.
constexpr int PAGE_GAP = 10;

// The empty entry and the placeholder can be chosen in the menu but have no file behind them.
bool is_course(const QString& entry) {
    return !entry.isEmpty() && entry != qs(PDF_PLACEHOLDER);
}

void fill_menu(QComboBox* combo, const std::vector<std::string>& entries) {
    // Clearing and filling would otherwise emit currentTextChanged and overwrite pdf_var_, which
    // load_pdf_list() still needs afterwards to find the earlier choice again.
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
    // Comes last because it fills the menu and sets the column's message, which the two builders
    // create.
    list_courses_at_start();
}

RevisionTab::~RevisionTab() {
    // A rendering under way stops before its next page; what it posted is dropped with the window.
    renderer_.reset();
}

QWidget* RevisionTab::build_left_panel() {
    QFrame* left = make_rounded_frame(container(), 8, theme_hex(ThemeRole::panel));
    left->setObjectName(QStringLiteral("revision_left_panel"));
    left->setFixedWidth(360);
    auto* left_layout = new QVBoxLayout(left);
    left_layout->setContentsMargins(16, 20, 16, 16);
    left_layout->setSpacing(14);

    auto* title = new QLabel(QStringLiteral("\U0001F4D8 Sélectionnez un cours :"), left);
    title->setObjectName(QStringLiteral("revision_title_label"));
    title->setFont(verdana(14, true));
    set_text_color(title, ThemeRole::text);
    left_layout->addWidget(title);

    pdf_combo_ = new QComboBox(left);
    pdf_combo_->setObjectName(QStringLiteral("pdf_combo"));
    // Long course names must not widen the fixed panel.
    pdf_combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    pdf_combo_->setMinimumContentsLength(12);
    left_layout->addWidget(pdf_combo_);
    // Follows choices made in the menu. Code that changes the menu with its signals blocked has to
    // set pdf_var_ itself.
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
    QFrame* right = make_rounded_frame(container(), 8, theme_hex(ThemeRole::panel));
    right->setObjectName(QStringLiteral("revision_right_panel"));
    auto* right_layout = new QVBoxLayout(right);
    right_layout->setContentsMargins(8, 8, 8, 8);
    QFrame* holder = make_rounded_frame(right, 0, theme_hex(ThemeRole::panel));
    // The column's message lies over the canvas, in its middle, while there is no page.
    auto* holder_layout = new QGridLayout(holder);
    holder_layout->setContentsMargins(0, 0, 0, 0);
    right_layout->addWidget(holder);

    pdf_canvas_ = new PdfCanvas(holder);
    pdf_canvas_->setObjectName(QStringLiteral("pdf_canvas"));
    // Made without a parent, since setWidget() below hands it over to the scroll area.
    pdf_frame_ = new QWidget();
    pdf_frame_->setObjectName(QStringLiteral("pdf_frame"));
    // The theme's colour around the white pages, and where there is no page yet.
    QPalette column = pdf_frame_->palette();
    column.setColor(QPalette::Window, theme_color(ThemeRole::text_box));
    pdf_frame_->setPalette(column);
    pdf_frame_->setAutoFillBackground(true);
    pages_layout_ = new QVBoxLayout(pdf_frame_);
    pages_layout_->setContentsMargins(0, PAGE_GAP, 0, PAGE_GAP);
    pages_layout_->setSpacing(PAGE_GAP);
    // The stretch stays the last item: it takes up the spare height below a short course, and
    // pages_known() inserts each page just before it.
    pages_layout_->addStretch(1);
    pdf_canvas_->setWidget(pdf_frame_);
    holder_layout->addWidget(pdf_canvas_, 0, 0);
    // Made after the canvas under the same parent, so it is stacked above it in the grid cell they
    // share.
    column_message_ = new QLabel(holder);
    column_message_->setObjectName(QStringLiteral("revision_column_message"));
    column_message_->setTextFormat(Qt::PlainText);
    column_message_->setWordWrap(true);
    column_message_->setAlignment(Qt::AlignCenter);
    column_message_->setFont(verdana(14));
    set_text_color(column_message_, ThemeRole::muted);
    holder_layout->addWidget(column_message_, 0, 0);
    // Each move of the scroll bar may bring new pages near the view and take others out of reach.
    connect(pdf_canvas_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { update_pages_in_view(); });
    pdf_canvas_->set_on_resized([this] { width_changed(); });
    return right;
}

// The course list as it stands now; the viewer's folder is fixed from here on.
void RevisionTab::list_courses_at_start() {
    const std::filesystem::path& cours_dir = context().paths.cours_dir;
    std::vector<std::string> entries;
    std::error_code ec;
    // With an error code given, a folder that cannot be examined counts as missing instead of
    // throwing.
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
    // One empty entry keeps entries.front() valid below, and is_course() refuses it, so nothing
    // can be opened from it.
    if (entries.empty()) {
        entries.emplace_back();
    }
    fill_menu(pdf_combo_, entries);
    pdf_combo_->setCurrentIndex(0);
    // Set by hand: the first entry was already selected while fill_menu() blocked the signals, so
    // setCurrentIndex(0) has no change to announce.
    pdf_var_ = qs(entries.front());
    show_column_message();
}

void RevisionTab::showEvent(QShowEvent* event) {
    TabPage::showEvent(event);
    if (shown_) {
        return;
    }
    shown_ = true;
    // Once the column has its width on screen: the pages are drawn at it.
    QTimer::singleShot(0, this, [this] {
        // The conditions are tested when the timer fires and not when it is set, because a click
        // may have opened a course in between; generation_ is then above 0 and that course stays.
        if (generation_ == 0 && is_course(pdf_var_) && !COURS_DIR_.isEmpty()) {
            display_pdf_in_tab();
        }
    });
}

QString RevisionTab::column_message() const {
    // isHidden() tells whether the label itself was hidden. Testing isVisible() would also give an
    // empty text whenever the tab is not on screen.
    return column_message_->isHidden() ? QString() : column_message_->text();
}

void RevisionTab::show_column_message() {
    if (generation_ > 0) {
        return; // a course was opened: its pages, or what went wrong, are on show
    }
    // Looks at the menu's entries rather than the folder, so the message agrees with what can be
    // chosen there.
    bool any_course = false;
    for (int i = 0; i < pdf_combo_->count(); ++i) {
        any_course = any_course || is_course(pdf_combo_->itemText(i));
    }
    column_message_->setText(any_course ? QStringLiteral("Choisis un cours, puis clique sur « Ouvrir ».")
                                        : QStringLiteral("Aucun cours pour l'instant.\nLes cours PDF de ton "
                                                         "enseignant apparaîtront ici."));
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
    // The choice to keep is worked out from the old pdf_var_, so this must follow the blocked
    // refill and precede the new selection.
    pdf_var_ = qs(entry_kept_after_reload(entries, pdf_var_.toStdString()));
    const QSignalBlocker blocker(pdf_combo_);
    // findText() gives −1 for a text that is not in the menu, which leaves it with no entry
    // selected.
    pdf_combo_->setCurrentIndex(pdf_combo_->findText(pdf_var_));
    show_column_message();
}

void RevisionTab::display_pdf_in_tab() {
    // A click during a display is ignored; display_finished() clears the flag.
    if (pdf_display_running_) {
        return;
    }
    const QString pdf_name = pdf_var_;
    if (!is_course(pdf_name)) {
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

    // Set after the checks, so a refused opening leaves the course on show as it is and does not
    // block the next click.
    pdf_display_running_ = true;
    column_message_->hide();
    set_revision_text(revision_status_, QStringLiteral("Chargement de %1...").arg(pdf_name), false);
    // The previous document's pages go first, so two documents are never held at once.
    clear_pages();

    shown_course_ = pdf_name;
    display_failure_.clear();
    display_width_ = pdf_display_width(pdf_canvas_->viewport()->width());
    // From here on, answers to an earlier opening no longer match and are dropped. A value above 0
    // also tells the first show and the column's message that a course was opened.
    const int generation = ++generation_;
    // The callbacks may still be waiting in the poster when the tab is destroyed; the guarded
    // pointer is then null and they do nothing.
    const QPointer<RevisionTab> tab(this);
    renderer_ = std::make_unique<PageRenderer>(
        path, context().poster,
        [tab, generation](const std::vector<PageBounds>& pages, const std::string& failure) {
            if (tab) {
                tab->pages_known(generation, pages, failure);
            }
        },
        [tab, generation](int index, int width, const QImage& image, const std::string& failure) {
            if (tab) {
                tab->page_drawn(generation, index, width, image, failure);
            }
        });
}

void RevisionTab::clear_pages() {
    // The renderer goes first so that it starts no more pages for labels about to be deleted.
    renderer_.reset();
    for (PdfPageLabel* label : page_labels_) {
        // Deleting a label also takes it out of pages_layout_, so the stretch is what remains
        // there.
        delete label;
    }
    page_labels_.clear();
    page_bounds_.clear();
    page_tops_.clear();
    pdf_images_.clear();
    awaited_.clear();
}

void RevisionTab::pages_known(int generation, const std::vector<PageBounds>& pages, const std::string& failure) {
    if (generation != generation_) {
        return;
    }
    // Pages and a failure can come together, when a later page could not be loaded: the pages
    // before it are laid out all the same, and the message is kept for the end of the display.
    display_failure_ = failure;
    page_bounds_ = pages;
    pdf_images_.assign(pages.size(), QImage());
    // A failure already reported keeps its place. At a width of 0 or less no page is asked for, so
    // the display ends below with this message.
    if (!pages.empty() && display_width_ <= 0 && display_failure_.empty()) {
        display_failure_ = "zone d'affichage trop étroite";
    }
    // Tops are computed instead of read from the labels, whose positions are not set until the
    // layout runs. They match it because its top margin and spacing are both PAGE_GAP: pages 1000
    // and 500 pixels high start at 10 and 1020.
    int top = PAGE_GAP;
    for (const PageBounds& bounds : pages) {
        const PixelSize size = page_pixels_at_width(bounds, display_width_);
        auto* label = new PdfPageLabel(QSize(size.width, size.height), pdf_frame_);
        // The index of the stretch, so pages stay in order above it.
        pages_layout_->insertWidget(pages_layout_->count() - 1, label);
        label->show();
        page_labels_.push_back(label);
        page_tops_.push_back(top);
        top += size.height + PAGE_GAP;
    }
    update_pages_in_view();
    // With nothing awaited, no image will come to end the display, so it is ended here. The
    // document is called empty only if it was read without a failure.
    if (awaited_.empty()) {
        display_finished(display_failure_, pages.empty() && failure.empty());
    }
}

void RevisionTab::page_drawn(int generation, int index, int width, const QImage& image, const std::string& failure) {
    // The index is checked against the labels now in place, since it is used below to reach into
    // the parallel vectors.
    if (generation != generation_ || index < 0 || static_cast<std::size_t>(index) >= page_labels_.size()) {
        return;
    }
    // An image drawn for an earlier width is not used and does not count as the answer awaited:
    // the page has been asked for again at the new width.
    if (width == display_width_) {
        awaited_.erase(std::remove(awaited_.begin(), awaited_.end(), index), awaited_.end());
        if (!failure.empty()) {
            // During an opening the failure waits for display_finished(), so a success message
            // cannot replace it. Later, while scrolling or resizing, no such end follows and it is
            // shown at once.
            if (pdf_display_running_) {
                display_failure_ = failure;
            } else {
                set_revision_text(revision_status_, QStringLiteral("Erreur d'affichage PDF : ") + qs(failure), true);
            }
        } else if (!image.isNull()) {
            pdf_images_[static_cast<std::size_t>(index)] = image;
            page_labels_[static_cast<std::size_t>(index)]->set_image(image);
        }
    }
    // The opening ends with the last awaited page. Pages drawn later, after a scroll, leave the
    // status text alone because the flag is already cleared.
    if (pdf_display_running_ && awaited_.empty()) {
        display_finished(display_failure_, false);
    }
}

void RevisionTab::update_pages_in_view() {
    if (!renderer_ || page_labels_.empty()) {
        return;
    }
    const int view_top = pdf_canvas_->verticalScrollBar()->value();
    const int view_height = std::max(1, pdf_canvas_->viewport()->height());
    const int view_middle = view_top + view_height / 2;
    std::vector<std::pair<int, int>> wanted; // (distance to the middle of the view, page)
    for (std::size_t i = 0; i < page_labels_.size(); ++i) {
        const int top = page_tops_[i];
        const int bottom = top + page_labels_[i]->height();
        // True when the page touches the view extended by that many view heights both ways. With
        // the view at 1000 and 600 high, one view reaches from 400 to 2200 and two from −200 to
        // 2800, so a page from 2300 to 2700 is kept if held but not asked for.
        const auto near = [&](int views) {
            return bottom >= view_top - views * view_height && top <= view_top + view_height + views * view_height;
        };
        QImage& held = pdf_images_[i];
        if (!near(VIEWS_HELD_AROUND)) {
            if (!held.isNull()) {
                // The label shares the pixels with this vector, so both must let go before the
                // memory is freed.
                held = QImage();
                page_labels_[i]->set_image(QImage());
            }
            continue;
        }
        // An image of another width stays on show until its replacement comes, so a resize does
        // not blank the page.
        if (near(VIEWS_DRAWN_AROUND) && (held.isNull() || held.width() != display_width_) && display_width_ > 0) {
            // Zero for a page lying across the middle, otherwise the gap to its nearer edge: with
            // the middle at 1300, a page starting at 1500 and one ending at 1100 are both 200
            // away.
            const int distance = view_middle < top ? top - view_middle : std::max(0, view_middle - bottom);
            wanted.emplace_back(distance, static_cast<int>(i));
        }
    }
    // Nearest first; at equal distance the lower page number comes first.
    std::sort(wanted.begin(), wanted.end());
    std::vector<int> pages;
    pages.reserve(wanted.size());
    for (const auto& [distance, page] : wanted) {
        pages.push_back(page);
    }
    // As images arrive, page_drawn() takes them out of awaited_ and they stop being wanted here,
    // so the lists stay comparable and small scroll steps do not repeat a request.
    if (pages == awaited_) {
        return; // already asked for, in this order
    }
    awaited_ = pages;
    // An empty list is sent too: it makes the renderer forget pages not yet started that have left
    // the range.
    renderer_->want(pages, display_width_);
}

void RevisionTab::width_changed() {
    const int width = pdf_display_width(pdf_canvas_->viewport()->width());
    if (width == display_width_ || page_labels_.empty()) {
        // With no page laid out there is nothing to move, and the width taken at the opening is
        // kept.
        display_width_ = page_labels_.empty() ? display_width_ : width;
        return;
    }
    display_width_ = width;
    // Every page takes its place at the new width; those in view are drawn again at it.
    int top = PAGE_GAP;
    for (std::size_t i = 0; i < page_labels_.size(); ++i) {
        const PixelSize size = page_pixels_at_width(page_bounds_[i], display_width_);
        page_labels_[i]->set_page_size(QSize(size.width, size.height));
        page_tops_[i] = top;
        top += size.height + PAGE_GAP;
    }
    // Without this, the same pages in the same order would look already asked for, and
    // update_pages_in_view() would not request them at the new width.
    awaited_.clear();
    update_pages_in_view();
}

void RevisionTab::display_finished(const std::string& failure, bool no_pages) {
    // A failure comes before the other outcomes, even when some pages are on show beside it.
    if (!failure.empty()) {
        set_revision_text(revision_status_, QStringLiteral("Erreur d'affichage PDF : ") + QString::fromUtf8(failure),
                          true);
    } else if (no_pages) {
        set_revision_text(revision_status_, QStringLiteral("%1 ne contient aucune page.").arg(shown_course_), true);
    } else {
        set_revision_text(revision_status_, QStringLiteral("%1 affiché avec succès ✅").arg(shown_course_), false);
    }
    // Allows the next opening, whatever the outcome of this one.
    pdf_display_running_ = false;
}

} // namespace velora
