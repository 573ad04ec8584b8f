#pragma once

#include "base/ui/shared_context.h"

#include <QString>

#include <functional>
#include <memory>

namespace velora {

class StoredSettings;

// Shows a line in the status line; called on the UI thread.
using StatusSink = std::function<void(const QString& message)>;

// Everything the tabs share, made once before any of them from the window's context: the settings
// as `stored`, the teacher access with the password hash in force, the speech engine and the audio
// output (the context's fakes, else the real ones), and the results sender when a results server
// is configured, which tells the pupil through `show_status` (posted) that a result it could not
// send is kept on this PC.
std::shared_ptr<SharedContext> make_shared_context(const AppContext& context, const StoredSettings& stored,
                                                   std::shared_ptr<UiPoster> poster, StatusSink show_status);

} // namespace velora
