/*
 * Reads a PDF and draws its pages on a worker thread, sending the results back through a poster.
 * The worker first posts one outline with the page bounds and any error, then, if the document
 * opened, serves page numbers from a queue shared with the owner. `want` replaces that queue, and
 * the destructor closes it to end the wait. The document lives inside the worker, so a single
 * thread uses it.
 */
#include "revision/ui/page_renderer.h"

#include "base/ui/ui_poster.h"

#include <optional>

namespace velora {

namespace {

// Hands the rendered buffer to a QImage without copying it; the image frees it when its last
// copy goes.
QImage to_qimage(RgbPixels pixels) {
    const int width = pixels.width();
    const int height = pixels.height();
    // Passed explicitly because QImage otherwise expects rows padded to 4 bytes: 333 pixels take
    // 999 bytes here, not 1000.
    const auto stride = static_cast<qsizetype>(pixels.stride());
    unsigned char* data = pixels.release();
    return QImage(
        data, width, height, stride, QImage::Format_RGB888,
        [](void* buffer) { delete[] static_cast<unsigned char*>(buffer); }, data);
}

} // namespace

PageRenderer::PageRenderer(std::filesystem::path path, std::shared_ptr<UiPoster> poster, OutlineDone outline,
                           PageDone page)
    : requests_(std::make_shared<Requests>()) {
    // The worker is given plain values and its own queue only: no Qt object of the UI thread.
    worker_ = WorkerHandle::start([path = std::move(path), poster = std::move(poster), outline = std::move(outline),
                                   page = std::move(page), requests = requests_](const std::atomic<bool>& stop) {
        std::optional<PdfDocument> document;
        std::vector<PageBounds> pages;
        std::string failure;
        try {
            document.emplace(path);
            for (int i = 0; i < document->page_count() && !stop.load(); ++i) {
                pages.push_back(document->page_bounds(i));
            }
        } catch (const std::exception& e) {
            failure = e.what();
        }
        // Posted on failure too. If the bounds of a later page fail, the earlier ones are sent
        // with the message and the worker goes on to serve requests.
        poster->post([outline, pages, failure] { outline(pages, failure); });
        if (!document) {
            return;
        }
        for (;;) {
            int index = 0;
            int width = 0;
            {
                std::unique_lock lock(requests->mutex);
                // The condition is tested under the lock, so a request made before the wait begins
                // is not missed.
                requests->changed.wait(lock, [&] { return requests->closed || !requests->pages.empty(); });
                if (requests->closed || stop.load()) {
                    return;
                }
                index = requests->pages.front();
                requests->pages.pop_front();
                // Read under the same lock as the index, so both belong to the same request.
                width = requests->width;
            }
            QImage image;
            std::string page_failure;
            try {
                image = to_qimage(document->render_page_to_width(index, width));
            } catch (const std::exception& e) {
                // The page is posted with a null image and this message, and the loop carries on.
                page_failure = e.what();
            }
            poster->post([page, index, width, image = std::move(image), page_failure] {
                page(index, width, image, page_failure);
            });
        }
    });
}

PageRenderer::~PageRenderer() {
    {
        std::lock_guard lock(requests_->mutex);
        requests_->closed = true;
    }
    requests_->changed.notify_all();
    // Also ends the loop over the page bounds, which does not look at `closed`.
    worker_.request_stop();
}

void PageRenderer::want(std::vector<int> pages, int width) {
    {
        std::lock_guard lock(requests_->mutex);
        // Replaces what was waiting: with 5 and 6 queued while 4 is drawn, asking for 9 makes 9
        // next, though 4 is still delivered.
        requests_->pages.assign(pages.begin(), pages.end());
        requests_->width = width;
    }
    requests_->changed.notify_all();
}

} // namespace velora
