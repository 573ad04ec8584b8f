#include "support/tree_snapshot.h"

#include "support/temp_dir.h"

#include <fstream>
#include <sstream>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace velora::test {

namespace fs = std::filesystem;

TreeSnapshot snapshot_tree(const fs::path& folder) {
    TreeSnapshot tree;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = it->path().lexically_relative(folder).generic_string();
        const fs::file_type type = it->symlink_status().type();
        if (type == fs::file_type::symlink) {
            tree[relative] = "link:" + fs::read_symlink(it->path()).generic_string();
        } else if (type == fs::file_type::directory) {
            tree[relative] = "folder";
        } else if (type == fs::file_type::regular) {
            std::ifstream in(it->path(), std::ios::binary);
            std::ostringstream content;
            content << in.rdbuf();
            tree[relative] = "file:" + content.str();
        } else {
            tree[relative] = "other";
        }
    }
    return tree;
}

void make_school_files(const fs::path& folder) {
    write_file(folder / "notes.csv", "Élève;Note\r\nAnna;18\r\n");
    write_file(folder / "bulletins" / "trimestre1.txt", "Appréciations du premier trimestre");
    write_file(folder / "secret.txt", "mot de passe de l'école");
}

bool make_fifo(const fs::path& path) {
#if defined(_WIN32)
    (void)path;
    return false;
#else
    return ::mkfifo(path.c_str(), 0644) == 0;
#endif
}

} // namespace velora::test
