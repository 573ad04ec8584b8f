#include "base/inside_root.h"

#include <algorithm>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace velora {

namespace fs = std::filesystem;

namespace {

// Component by component, so "/a/bc" is not below "/a/b".
bool starts_with(const fs::path& path, const fs::path& prefix) {
    auto p = path.begin();
    for (auto q = prefix.begin(); q != prefix.end(); ++q, ++p) {
        if (q->empty()) {
            continue; // the trailing empty part of "/a/b/"
        }
        if (p == path.end() || *p != *q) {
            return false;
        }
    }
    return true;
}

} // namespace

bool is_link(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (status.type() == fs::file_type::symlink) {
        return true;
    }
#if defined(_WIN32)
    // Not every standard library reports a junction as a link; the attribute says it for all of them.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return true;
    }
#endif
    return false;
}

bool is_inside_root(const fs::path& root, const fs::path& path) {
    const fs::path relative = path.lexically_normal().lexically_relative(root.lexically_normal());
    if (relative.empty()) {
        return false; // not written from the root at all
    }
    fs::path at = root;
    bool exists = true;
    for (const fs::path& part : relative) {
        if (part == "..") {
            return false;
        }
        if (part == "." || part.empty()) {
            continue;
        }
        at /= part;
        if (!exists) {
            continue;
        }
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(at, ec);
        if (status.type() == fs::file_type::not_found) {
            exists = false; // nothing further down exists yet
            continue;
        }
        if (ec || is_link(at)) {
            return false;
        }
    }
    // Links aside, a path the system resolves elsewhere (a renamed folder meanwhile) is not inside.
    std::error_code ec;
    const fs::path real_root = fs::weakly_canonical(root, ec);
    if (ec) {
        return false;
    }
    const fs::path real_path = fs::weakly_canonical(path, ec);
    return !ec && starts_with(real_path, real_root);
}

} // namespace velora
