// Damaged copies of table files, for the tests and the fuzz sessions: a file cut short, bytes
// inverted, a file of random bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

inline void CutFile(const std::string& file, uintmax_t bytes) { std::filesystem::resize_file(file, bytes); }

// Inverts `count` bytes from `offset` on.
inline void FlipBytes(const std::string& file, size_t offset, size_t count) {
  std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
  std::string bytes(count, '\0');
  stream.seekg(std::streamoff(offset));
  stream.read(bytes.data(), std::streamsize(count));
  for (char& c : bytes) c = char(~c);
  stream.seekp(std::streamoff(offset));
  stream.write(bytes.data(), std::streamsize(count));
}

// The file replaced by `bytes` random bytes (the same for the same size).
inline void RandomFile(const std::string& file, size_t bytes) {
  std::mt19937 generator{unsigned(bytes)};
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  for (size_t i = 0; i < bytes; i++) stream.put(char(generator()));
}

// A copy of the folder's tables with four of them damaged in each way the checks know: KPvK.rtbw
// cut, KRvKR.rtbw's compression header and KQvK.rtbz's data inverted, KBvK.rtbw random bytes of
// its published size.
inline void CopyDamaged(const std::string& tables, const std::string& folder) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  for (const auto& file : std::filesystem::directory_iterator(tables))
    std::filesystem::copy_file(file.path(), folder + "/" + file.path().filename().string());
  CutFile(folder + "/KPvK.rtbw", 1552);
  FlipBytes(folder + "/KRvKR.rtbw", 100, 50);
  FlipBytes(folder + "/KQvK.rtbz", 3000, 50);
  RandomFile(folder + "/KBvK.rtbw", 80);
}
