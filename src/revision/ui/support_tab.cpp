/*
 * Fills a centred frame with a title, a sentence and a QR image, or a placeholder text when the
 * image file is absent or cannot be read. The constructor makes just the empty frame; the first
 * show fills it through _create_coffee_content(), and update_coffee_tab() runs the same method to
 * rebuild it with the file as it is then. content_built_ is shared by both paths, so an update
 * made before the first show spares that show the work.
 */
#include "revision/ui/support_tab.h"

#include "base/paths.h"
#include "base/ui/theme.h"
#include "revision/qr_image.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <iostream>
#include <system_error>

namespace velora {

namespace {

QLabel* make_placeholder(QWidget* parent) {
    auto* label = new QLabel(QStringLiteral("[ IMAGE QR INDISPONIBLE ]"), parent);
    label->setObjectName(QStringLiteral("qr_placeholder_label"));
    QFont courier(QStringLiteral("Courier"), 18);
    courier.setStyleHint(QFont::TypeWriter);
    // The names are tried in order, and the style hint asks for a typewriter face if none of them
    // is installed.
    courier.setFamilies({QStringLiteral("Courier"), QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans Mono")});
    label->setFont(courier);
    label->setFixedSize(250, 150);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true); // Courier 18 is wider than 250 pixels on one line
    label->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: %2; border-radius: 8px; }")
                             .arg(theme_hex(ThemeRole::support_card), theme_hex(ThemeRole::support_card_text)));
    return label;
}

// The QR image scaled into its square, or nullptr (with one diagnostic line) when the file is
// there but cannot be shown.
QLabel* make_qr_image(QWidget* parent, const std::filesystem::path& file) {
    RgbaImage image;
    try {
        image = load_image_fitted(file);
    } catch (const ImageError& e) {
        std::cout << "[⚠️] Image QR non affichée (" << path_to_utf8(file) << ") : " << e.what() << '\n'
                  << std::flush;
        return nullptr;
    }
    // Four bytes per pixel, so a 200-pixel row takes 800 bytes. The QImage borrows the buffer
    // without copying it, so `image` must live until the pixmap is made.
    const QImage view(image.pixels.data(), image.width, image.height, static_cast<qsizetype>(image.width) * 4,
                      QImage::Format_RGBA8888);
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("qr_image_label"));
    label->setPixmap(QPixmap::fromImage(view)); // converts, so `image` may go
    // The label takes the size of the fitted image, so the pixmap is neither cut nor surrounded by
    // spare room.
    label->setFixedSize(image.width, image.height);
    return label;
}

} // namespace

SupportTab::SupportTab(std::shared_ptr<const SharedContext> shared, QWidget* parent)
    : TabPage(std::move(shared), QStringLiteral("coffee_container"), parent) {
    setObjectName(QStringLiteral("support_tab"));
    auto* centre = new QGridLayout(container());
    coffee_center_frame_ = make_rounded_frame(container(), 6);
    coffee_center_frame_->setObjectName(QStringLiteral("coffee_center_frame"));
    centre->addWidget(coffee_center_frame_, 0, 0, Qt::AlignCenter);
    // The image is decoded when the tab is first shown, not while the window starts.
}

void SupportTab::showEvent(QShowEvent* event) {
    // Built before the base class handles the event, and skipped on later shows, which keep the
    // labels already there.
    if (!content_built_) {
        _create_coffee_content(coffee_center_frame_);
    }
    TabPage::showEvent(event);
}

void SupportTab::_create_coffee_content(QWidget* parent_frame) {
    content_built_ = true;
    // Direct children only: each takes its own children with it, and a list that also held those
    // would lead to deleting them twice.
    for (QWidget* child : parent_frame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        delete child;
    }
    auto* layout = qobject_cast<QVBoxLayout*>(parent_frame->layout());
    // On a rebuild the layout is reused, as the deleted labels have already left it. A layout of
    // another kind has to be deleted first, because Qt does not install a second one on a widget;
    // when there is none, the delete does nothing.
    if (layout == nullptr) {
        delete parent_frame->layout();
        layout = new QVBoxLayout(parent_frame);
        layout->setContentsMargins(30, 24, 30, 24);
        layout->setSpacing(16);
    }

    auto* title = new QLabel(QStringLiteral("\U0001F496 Soutenez Velora Zivov \U0001F496"), parent_frame);
    title->setObjectName(QStringLiteral("coffee_title_label"));
    title->setFont(verdana(24, true));
    set_text_color(title, ThemeRole::missing);
    layout->addWidget(title, 0, Qt::AlignHCenter);

    auto* text = new QLabel(QStringLiteral("Votre soutien aide à maintenir et améliorer l'application."), parent_frame);
    text->setObjectName(QStringLiteral("coffee_text_label"));
    text->setFont(verdana(14));
    set_text_color(text, ThemeRole::text);
    layout->addWidget(text, 0, Qt::AlignHCenter);

    const std::filesystem::path& qr_file = context().paths.coffee_qr_code;
    std::error_code ec;
    QLabel* image = nullptr;
    // A file that cannot be examined counts as absent, without an exception. Both that case and a
    // failed decoding leave `image` null, which brings in the placeholder.
    if (std::filesystem::exists(qr_file, ec)) {
        image = make_qr_image(parent_frame, qr_file);
    }
    layout->addWidget(image != nullptr ? image : make_placeholder(parent_frame), 0, Qt::AlignHCenter);
}

void SupportTab::update_coffee_tab() {
    _create_coffee_content(coffee_center_frame_);
    set_status(QStringLiteral("Onglet 'Offrir un Café' actualisé."));
}

} // namespace velora
