#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velora::test {

// One member of an archive made by a test. The name is stored byte for byte, so a test can write
// any name a hostile or an old tool would.
struct ZipMember {
    std::string name;
    std::string data;
    bool utf8_flag = false;                     // general purpose bit 11
    bool deflate = false;                       // compress with zlib, else stored
    std::optional<std::uint16_t> method;        // stored in the headers as is (data left as given)
    bool encrypted_flag = false;                // general purpose bit 0
    std::optional<std::uint32_t> crc;           // a wrong CRC-32 to store instead of the right one
    std::optional<std::uint32_t> declared_size; // an uncompressed size to declare instead of the real one
    std::optional<std::uint16_t> unix_mode;     // st_mode stored in the external attributes (0120777: a link)
};

// The bytes of a ZIP archive with these members, central directory in the same order.
std::string make_zip(const std::vector<ZipMember>& members);

// make_zip() written to a file (its folders created).
void write_zip(const std::filesystem::path& file, const std::vector<ZipMember>& members);

// Members named by (name, data) pairs, stored, no flags.
std::vector<ZipMember> plain_members(const std::vector<std::pair<std::string, std::string>>& files);

} // namespace velora::test
