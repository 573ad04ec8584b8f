#pragma once

#include "base/ui/shared_context.h"

#include <QString>

#include <functional>
#include <memory>

namespace velora {

class StoredSettings;

// Shows a line in the status line, in the error colour or not; called on the UI thread.
using StatusSink = std::function<void(const QString& message, bool is_error)>;

// Everything the tabs share, made once before any of them from the window's context: the settings
// as `stored`, the teacher access with the password hash in force, the speech engine and the audio
// output (the context's fakes, else the real ones), and the results sender when a results server
// is configured, which tells the pupil through `show_status` (posted) that a result it could not
// send is kept on this PC. A stored setting out of its range is taken as its default, and
// `show_status` says which (posted, so it follows what the start writes there).
std::shared_ptr<SharedContext> make_shared_context(const AppContext& context, const StoredSettings& stored,
                                                   std::shared_ptr<UiPoster> poster, StatusSink show_status);

} // namespace velora
