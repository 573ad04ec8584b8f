/*
 * Builds ZIP archives in memory, field by field. make_zip() fills two strings in one pass over the
 * members: the archive with local headers and data, and the central directory, which is appended
 * at the end with its closing record. Values a test overrides go into both headers alike, so the
 * two stay in agreement even when they are false.
 */
#include "support/zip_writer.h"

#include "support/temp_dir.h"

#include <zlib.h>

#include <stdexcept>

namespace velora::test {

namespace {

// Low byte first, as ZIP stores its numbers: 0x5A21 is written as 21 5A. Bits above the sixteenth
// are dropped.
void put16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

std::string raw_deflate(const std::string& data) {
    z_stream z{};
    // Negative window bits give a bare deflate stream without zlib's header and checksum, which is
    // the form a ZIP member holds.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    // deflateBound() gives room for the worst case, so a single deflate() call with Z_FINISH can
    // reach the end of the stream; the string is cut to the real length afterwards.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int r = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (r != Z_STREAM_END) {
        throw std::runtime_error("deflate");
    }
    return out;
}

} // namespace

std::string make_zip(const std::vector<ZipMember>& members) {
    std::string archive;
    std::string central;
    for (const ZipMember& m : members) {
        // Taken before the local header is appended, because the central entry must point at that
        // header.
        const auto offset = static_cast<std::uint32_t>(archive.size());
        const std::string stored = m.deflate ? raw_deflate(m.data) : m.data;
        // An override changes only the number in the headers; whether the data is compressed still
        // depends on m.deflate.
        const std::uint32_t method = m.method.value_or(m.deflate ? 8 : 0);
        const std::uint32_t flags = (m.utf8_flag ? 0x0800U : 0U) | (m.encrypted_flag ? 0x0001U : 0U);
        const std::uint32_t crc = m.crc.value_or(static_cast<std::uint32_t>(
            crc32(0L, reinterpret_cast<const Bytef*>(m.data.data()), static_cast<uInt>(m.data.size()))));
        const std::uint32_t version = m.name.ends_with('/') ? 10 : 20;
        const std::uint32_t size = m.declared_size.value_or(static_cast<std::uint32_t>(m.data.size()));

        put32(archive, 0x04034b50);
        put16(archive, version);
        put16(archive, flags);
        put16(archive, method);
        put16(archive, 0);      // time
        put16(archive, 0x5A21); // date: 2025-01-01
        put32(archive, crc);
        put32(archive, static_cast<std::uint32_t>(stored.size()));
        put32(archive, size);
        put16(archive, static_cast<std::uint32_t>(m.name.size()));
        put16(archive, 0);
        archive += m.name;
        archive += stored;

        put32(central, 0x02014b50);
        put16(central, 0x0314); // made by Unix, 2.0
        put16(central, version);
        put16(central, flags);
        put16(central, method);
        put16(central, 0);
        put16(central, 0x5A21);
        put32(central, crc);
        put32(central, static_cast<std::uint32_t>(stored.size()));
        put32(central, size);
        put16(central, static_cast<std::uint32_t>(m.name.size()));
        put16(central, 0); // extra
        put16(central, 0); // comment
        put16(central, 0); // disk
        put16(central, 0); // internal attributes
        // The upper 16 bits hold the Unix mode: 0x41ED is a folder with 0755, 0x81A4 a regular
        // file with 0644. The low 0x10 is the DOS folder bit.
        put32(central, m.unix_mode             ? std::uint32_t{*m.unix_mode} << 16
                       : m.name.ends_with('/') ? 0x41ED0010U
                                               : 0x81A40000U);
        put32(central, offset);
        central += m.name;
    }
    // Measured before the directory is appended, since the closing record needs its start. Without
    // members that record alone makes up the archive, 22 bytes long.
    const auto central_offset = static_cast<std::uint32_t>(archive.size());
    archive += central;
    put32(archive, 0x06054b50);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, static_cast<std::uint32_t>(members.size()));
    put16(archive, static_cast<std::uint32_t>(members.size()));
    put32(archive, static_cast<std::uint32_t>(central.size()));
    put32(archive, central_offset);
    put16(archive, 0);
    return archive;
}

void write_zip(const std::filesystem::path& file, const std::vector<ZipMember>& members) {
    write_file(file, make_zip(members));
}

std::vector<ZipMember> plain_members(const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<ZipMember> members;
    for (const auto& [name, data] : files) {
        ZipMember member;
        member.name = name;
        member.data = data;
        members.push_back(std::move(member));
    }
    return members;
}

} // namespace velora::test
