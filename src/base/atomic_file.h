#pragma once

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace velora {

// A file that could not be written whole; what() says why, in French. The target is then as it
// was before, and no temporary file is left.
class AtomicFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that appears whole or not at all: written under a temporary name beside its target,
// flushed to the disk, then renamed over the target in one step, so that neither a failure nor
// a power cut ever leaves a half-written file in its place. Dropped before commit(), it removes
// its temporary file and the target keeps its old content.
class AtomicFile {
public:
    // A temporary name of its own, hidden and never used before ("." name "." random ".tmp").
    // The temporary files of the same target that a killed run left (older than this process's
    // start) are removed first.
    explicit AtomicFile(std::filesystem::path target);
    // A fixed temporary name (the audio cache's ".tmp", a download's ".part"): a file of that
    // name left by an earlier run is removed, a link of that name as a link, never followed.
    AtomicFile(std::filesystem::path target, std::filesystem::path temporary);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    const std::filesystem::path& target() const { return target_; }
    // For a writer that fills the file itself (a speech engine): it writes here, then commit().
    const std::filesystem::path& temporary_path() const { return temporary_; }

    // Creates the temporary file; the first write() does it when this was not called.
    void open();
    void write(std::string_view bytes);

    // On the disk, then renamed over the target; a replaced file keeps its permissions.
    void commit();

private:
    [[noreturn]] void fail_writing(int error) const;

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};

// The whole of `bytes` as the new content of `target`, through an AtomicFile. Throws
// AtomicFileError.
void write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

} // namespace velora
