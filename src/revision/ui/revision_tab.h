#pragma once

#include "base/ui/tab_page.h"
#include "revision/pdf_document.h"

#include <QImage>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velora {

class PageRenderer;
class PdfCanvas;
class PdfPageLabel;

// The revision tab: a course menu and an open button at the left, the chosen course's pages in
// a scrolled column at the right. Its first show opens the first course, or says there is none. Opening a course lays
// out every page at the width of the column; only the pages near the visible part are drawn (on a worker, so the window
// stays responsive) and held, far ones are dropped, and a new width draws them again at that width.
class RevisionTab final : public TabPage {
    Q_OBJECT

public:
    RevisionTab(std::shared_ptr<const SharedContext> context, QWidget* parent);
    ~RevisionTab() override;

    // Reloads the course menu from the course folder: "(Aucun PDF)" first, then the courses.
    void load_pdf_list();
    // The open button: lays out the chosen course's pages and draws those in view.
    void display_pdf_in_tab();

    // The course menu's chosen entry.
    const QString& chosen_course() const { return pdf_var_; }
    // The viewer's course folder, fixed when the tab was built; empty if it was none.
    const QString& course_folder() const { return COURS_DIR_; }
    // One image per page laid out, in order: a null image for a page not held now (far from
    // the view, or not drawn yet).
    const std::vector<QImage>& page_images() const { return pdf_images_; }
    // The width pages are drawn at: the column's, less the margins.
    int display_width() const { return display_width_; }
    // True from a click on the open button until the pages in view (or the failure) are on show.
    bool display_under_way() const { return pdf_display_running_; }
    // What the column says while it shows no page ("Aucun cours pour l'instant." ...); empty once a
    // course was opened.
    QString column_message() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* build_left_panel();
    QWidget* build_page_column();
    void list_courses_at_start();
    void clear_pages();
    // The column's message while no course is open: how to open one, or that there is none.
    void show_column_message();
    // The renderer's answers; `generation` tells which opening they belong to.
    void pages_known(int generation, const std::vector<PageBounds>& pages, const std::string& failure);
    void page_drawn(int generation, int index, int width, const QImage& image, const std::string& failure);
    // Asks for the pages near the view that are not drawn at the current width, drops far ones.
    void update_pages_in_view();
    void width_changed();
    // The end of a display: the course on show, or `failure` (a MuPDF message) when not empty, or
    // a document with `no_pages`.
    void display_finished(const std::string& failure, bool no_pages);

    QComboBox* pdf_combo_ = nullptr;
    QPushButton* pdf_open_btn_ = nullptr;
    QLabel* revision_status_ = nullptr;
    PdfCanvas* pdf_canvas_ = nullptr; // the page area, scrolled vertically
    QWidget* pdf_frame_ = nullptr;    // the white column inside it, one label per page
    QVBoxLayout* pages_layout_ = nullptr;
    QLabel* column_message_ = nullptr; // in the column while it shows no page

    QString pdf_var_;
    QString shown_course_; // the course of the display under way or last made
    QString COURS_DIR_;
    std::unique_ptr<PageRenderer> renderer_; // the open course, when there is one
    int generation_ = 0;                     // counts openings
    std::vector<PageBounds> page_bounds_;
    std::vector<PdfPageLabel*> page_labels_;
    std::vector<QImage> pdf_images_; // shared with their labels
    std::vector<int> page_tops_;     // each page's top in the column
    std::vector<int> awaited_;       // pages asked for at the current width, not yet back
    int display_width_ = 0;
    std::string display_failure_; // of the display under way
    bool pdf_display_running_ = false;
    bool shown_ = false; // the tab was on screen once
};

} // namespace velora
