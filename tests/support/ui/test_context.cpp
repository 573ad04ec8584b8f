/*
 * Builds the AppContext in a fixed order: folders, the caller's files, the parsed configuration,
 * then the caller's changes. Both callbacks may be empty, and calling an empty std::function would
 * throw, hence the tests.
 */
#include "support/ui/test_context.h"

#include "base/install_config.h"
#include "support/temp_dir.h"

namespace velora::test {

AppContext prepare_test_context(const AppPaths& paths, std::shared_ptr<Dialogs> dialogs,
                                const std::function<void(const AppPaths&)>& prepare_root,
                                const std::string& extra_config,
                                const std::function<void(AppContext&)>& adjust_context) {
    create_data_folders(paths);
    if (prepare_root) {
        prepare_root(paths);
    }
    AppContext context;
    context.paths = paths;
    context.config = parse_install_config(test_config_toml(extra_config), paths.root / "velora.toml").config;
    context.dialogs = std::move(dialogs);
    // Runs last, so it can replace what was set above.
    if (adjust_context) {
        adjust_context(context);
    }
    return context;
}

} // namespace velora::test
