#pragma once

#include <filesystem>
#include <string>

namespace velora::test {

// Bytes that are no SQLite database at all ("file is not a database").
std::string not_a_database();

// A real database with results in it whose schema page was then overwritten ("database disk
// image is malformed").
void write_database_with_a_damaged_schema(const std::filesystem::path& db_path);

} // namespace velora::test
