#pragma once

#include "app/ui/tab_page.h"
#include "app/worker.h"

#include <QImage>
#include <QString>

#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velora {

class PdfCanvas;

// The revision tab: a course menu and an open button at the left, the chosen course's pages in
// a white scrolled column at the right. Pages are rendered on a worker, one after the other, and
// appear as they come; the window stays responsive meanwhile.
class RevisionTab final : public TabPage {
    Q_OBJECT

public:
    RevisionTab(std::shared_ptr<const SharedContext> context, QWidget* parent);
    ~RevisionTab() override;

    // Reloads the course menu from the course folder: "(Aucun PDF)" first, then the courses.
    void load_pdf_list();
    // The open button: renders every page of the chosen course into the page column.
    void display_pdf_in_tab();

    // The course menu's chosen entry.
    const QString& chosen_course() const { return pdf_var_; }
    // The viewer's course folder, fixed when the tab was built; empty if it was none.
    const QString& course_folder() const { return COURS_DIR_; }
    // The pages on show, in order.
    const std::vector<QImage>& page_images() const { return pdf_images_; }
    // True from a click on the open button until the last page or the failure is on show.
    bool display_under_way() const { return pdf_display_running_; }

private:
    QWidget* build_left_panel();
    QWidget* build_page_column();
    void list_courses_at_start();
    void clear_pages();
    void show_page(const QImage& image);
    // The end of a display: the course on show, or `failure` (a MuPDF message) when not empty, or
    // a document with `no_pages`.
    void display_finished(const std::string& failure, bool no_pages);

    QComboBox* pdf_combo_ = nullptr;
    QPushButton* pdf_open_btn_ = nullptr;
    QLabel* revision_status_ = nullptr;
    PdfCanvas* pdf_canvas_ = nullptr; // the page area, scrolled vertically
    QWidget* pdf_frame_ = nullptr;    // the white column inside it, one label per page
    QVBoxLayout* pages_layout_ = nullptr;

    QString pdf_var_;
    QString shown_course_; // the course of the display under way or last made
    QString COURS_DIR_;
    std::vector<QImage> pdf_images_; // shared with their labels
    bool pdf_display_running_ = false;
    WorkerHandle render_worker_;
};

} // namespace velora
