#include "base/inside_root.h"

#include "base/leftovers.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace velora;
using namespace velora::test;
namespace fs = std::filesystem;

// A root as pupils can leave it: real folders and files, links out of it and within it (a link to
// a folder stands for a Windows junction), a pipe, and names not made yet.
TEST(InsideRoot, OnlyRealPathsBelowTheRootAreInside) {
    const TempDir tmp;
    const fs::path root = tmp / "root";
    const fs::path outside = tmp / "school";
    make_school_files(outside);
    write_file(root / "VL_Dictées" / "CM1" / "a.txt", "Le chat dort.");
    fs::create_directory_symlink(outside, root / "VL_CacheAudio");
    fs::create_symlink(outside / "secret.txt", root / "VL_Dictées" / "CM1" / "b.txt");
    fs::create_symlink(root / "VL_Dictées" / "CM1" / "a.txt", root / "VL_Dictées" / "CM1" / "c.txt");
    fs::create_symlink(outside / "absent.txt", root / "dangling");
    const bool fifo = make_fifo(root / "tube");

    struct Case {
        fs::path path;
        bool inside;
        bool link;
    };
    const Case cases[] = {
        {root, true, false},
        {root / "VL_Dictées", true, false},
        {root / "VL_Dictées" / "CM1" / "a.txt", true, false},
        {root / "VL_Dictées" / "CM1" / "nouveau.txt", true, false}, // about to be made
        {root / "pas" / "encore" / "là.txt", true, false},
        {root / "VL_Dictées" / "." / "CM1" / "a.txt", true, false},
        {root / "VL_CacheAudio", false, true},                 // a folder link (a junction on Windows)
        {root / "VL_CacheAudio" / "secret.txt", false, false}, // through it
        {root / "VL_CacheAudio" / "nouveau.mp3", false, false},
        {root / "VL_Dictées" / "CM1" / "b.txt", false, true}, // a link out
        {root / "VL_Dictées" / "CM1" / "c.txt", false, true}, // a link, even to a file inside
        {root / "dangling", false, true},
        {root / "VL_Dictées" / ".." / ".." / "school" / "secret.txt", false, false},
        {outside / "secret.txt", false, false},
        {tmp / "root2" / "x", false, false}, // a sibling that starts with the root's name
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_inside_root(root, c.path), c.inside) << c.path;
        EXPECT_EQ(is_link(c.path), c.link) << c.path;
    }
    if (fifo) {
        EXPECT_TRUE(is_inside_root(root, root / "tube")); // inside: what kind of file it is is the caller's test
        EXPECT_FALSE(is_link(root / "tube"));
    }
    // A root reached through a link is the installation's choice and stays usable.
    fs::create_directory_symlink(root, tmp / "root-link");
    EXPECT_TRUE(is_inside_root(tmp / "root-link", tmp / "root-link" / "VL_Dictées" / "CM1" / "a.txt"));
    EXPECT_FALSE(is_inside_root(tmp / "root-link", tmp / "root-link" / "VL_CacheAudio"));
    EXPECT_TRUE(is_inside_root(root / "", root / "VL_Dictées"));
}

TEST(Leftovers, OnlyRecognisedFilesOlderThanTheProcessGo) {
    const TempDir tmp;
    const fs::path folder = tmp / "f";
    const fs::path outside = tmp / "school";
    make_school_files(outside);
    const auto old_time = process_start_time() - std::chrono::hours(1);
    write_file(folder / "stale.tmp", "killed");
    fs::last_write_time(folder / "stale.tmp", old_time);
    write_file(folder / "sub" / "stale.tmp", "killed below");
    fs::last_write_time(folder / "sub" / "stale.tmp", old_time);
    write_file(folder / "fresh.tmp", "a run beside this one");
    write_file(folder / "kept.txt", "not a leftover");
    fs::last_write_time(folder / "kept.txt", old_time);
    fs::create_symlink(outside / "secret.txt", folder / "link.tmp");
    fs::create_directory_symlink(outside, folder / "into-school");
    write_file(outside / "stale.tmp", "outside");
    fs::last_write_time(outside / "stale.tmp", old_time);
    const TreeSnapshot school = snapshot_tree(outside);

    const auto is_tmp = [](std::string_view name) {
        return name.ends_with(".tmp");
    };
    remove_leftovers(folder, is_tmp);
    EXPECT_FALSE(fs::exists(folder / "stale.tmp"));
    EXPECT_TRUE(fs::exists(folder / "sub" / "stale.tmp")); // not recursive
    remove_leftovers(folder, is_tmp, true);
    EXPECT_FALSE(fs::exists(folder / "sub" / "stale.tmp"));
    EXPECT_TRUE(fs::exists(folder / "fresh.tmp"));
    EXPECT_TRUE(fs::exists(folder / "kept.txt"));
    EXPECT_TRUE(fs::is_symlink(folder / "link.tmp"));
    EXPECT_EQ(snapshot_tree(outside), school);
    remove_leftovers(tmp / "absent", is_tmp, true); // never fails
}
