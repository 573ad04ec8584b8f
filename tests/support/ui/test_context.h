#pragma once

#include "base/ui/shared_context.h"

#include <functional>
#include <memory>
#include <string>

namespace velora::test {

// What both window fixtures start from: the data folders of `paths` made, `prepare_root` run in
// them, the test configuration (with `extra_config`) read as the installation's, the fake
// `dialogs`, then `adjust_context` for the fakes a test puts in.
AppContext prepare_test_context(const AppPaths& paths, std::shared_ptr<Dialogs> dialogs,
                                const std::function<void(const AppPaths&)>& prepare_root,
                                const std::string& extra_config,
                                const std::function<void(AppContext&)>& adjust_context);

} // namespace velora::test
