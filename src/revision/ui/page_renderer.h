#pragma once

#include "base/worker.h"
#include "revision/pdf_document.h"

#include <QImage>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velora {

class UiPoster;

// One open course on a thread of its own: the document lives there, and pages are drawn when
// the window asks for them, each request replacing the last, so a fast scroll or a resize never
// queues pages nobody looks at any more. Results come back through the window's poster, on the
// UI thread.
class PageRenderer {
public:
    // The pages' bounds, in order, up to the first page that could not be loaded (`failure` then
    // holds MuPDF's message, as it does when the document cannot be opened at all).
    using OutlineDone = std::function<void(std::vector<PageBounds> pages, const std::string& failure)>;
    // Page `index` drawn `width` pixels wide, or its failure.
    using PageDone = std::function<void(int index, int width, const QImage& image, const std::string& failure)>;

    PageRenderer(std::filesystem::path path, std::shared_ptr<UiPoster> poster, OutlineDone outline, PageDone page);
    // The thread stops before its next page; the document goes with it. Never waits.
    ~PageRenderer();
    PageRenderer(const PageRenderer&) = delete;
    PageRenderer& operator=(const PageRenderer&) = delete;

    // The pages to draw next, most wanted first, at `width`: whatever was asked before and not
    // yet started is forgotten.
    void want(std::vector<int> pages, int width);

private:
    struct Requests {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<int> pages;
        int width = 0;
        bool closed = false;
    };
    std::shared_ptr<Requests> requests_;
    WorkerHandle worker_;
};

} // namespace velora
