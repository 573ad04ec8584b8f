#pragma once

#include "base/status_tone.h"

#include <iostream>
#include <string>
#include <string_view>

namespace velora {

enum class BoxKind { error, warning, info };

// How the content update and the archive extraction report. The window posts to its UI thread,
// velora-cli prints, tests record. Called on the worker's thread.
class UpdateObserver {
public:
    virtual ~UpdateObserver() = default;

    // A new text for the status label.
    virtual void status(const std::string& text, StatusTone tone) = 0;

    // A message box; returns once the user has closed it.
    virtual void show_box(BoxKind kind, const std::string& title, const std::string& text) = 0;

    // A message box that nobody waits for.
    virtual void post_box(BoxKind kind, const std::string& title, const std::string& text) = 0;

    // Has the class list, the course list and the support tab reloaded, in that order, without
    // waiting for them. Throws when it cannot.
    virtual void refresh() = 0;

    // Diagnostic lines for people: standard output and, for traces, the error output.
    virtual void diagnostic(const std::string& line) { std::cout << line << std::endl; }
    virtual void trace(const std::string& text) { std::cerr << text << std::endl; }
};

} // namespace velora
