#include "test_support.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "formats/hot_keys.h"

std::string MakeScratchDirectory() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") + "/leximill-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

void RemoveTree(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return;
  if (S_ISDIR(status.st_mode)) {
    chmod(path.c_str(), 0700);
    for (const std::string& entry : ListDirectory(path)) RemoveTree(path + "/" + entry);
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

void WriteWholeFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadWholeFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  DIR* directory = opendir(path.c_str());
  if (directory == nullptr) return names;
  while (dirent* entry = readdir(directory)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(directory);
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

void AppendWord(std::string& bytes, unsigned value) {
  bytes += static_cast<char>(value & 0xFF);
  bytes += static_cast<char>((value >> 8) & 0xFF);
}

unsigned Encode(unsigned offset) { return (offset + (offset + offset / 256) / 256) & 0xFFFF; }

}  // namespace

std::string BuildLanguageFile(const std::vector<std::string>& records,
                              const std::string& signature) {
  std::string bytes;
  AppendWord(bytes, static_cast<unsigned>(records.size()));
  unsigned offset = static_cast<unsigned>(2 * records.size() + 2 + signature.size());
  for (const std::string& record : records) {
    AppendWord(bytes, Encode(offset));
    offset += static_cast<unsigned>(record.size());
  }
  bytes += signature;
  for (const std::string& record : records) bytes += record;
  return bytes;
}

std::vector<std::string> KeyedRecords(int count, size_t textSize) {
  std::vector<std::string> records;
  for (int prompt = 1; prompt <= count; ++prompt) {
    const size_t keys = static_cast<size_t>(ExpectedKeys(static_cast<uint16_t>(prompt)));
    std::string record = "\x07";
    if (keys > 0) record += std::string(keys, 'K') + " ";
    record += std::string(textSize, 'x');
    if (keys > 0) record += "\xFF";
    records.push_back(record);
  }
  return records;
}

std::string KeyedTextForm(int count, size_t textSize) {
  std::string text = "LINES=" + std::to_string(count) + "\r\n";
  for (int prompt = 1; prompt <= count; ++prompt) {
    const size_t keys = static_cast<size_t>(ExpectedKeys(static_cast<uint16_t>(prompt)));
    char number[8];
    std::snprintf(number, sizeof number, "%03d", prompt % 1000);
    text += std::string(number) + " 07 " + std::to_string(keys) + ":" + std::string(keys, 'K') +
            std::string(6 - keys, '\xB0') + ": " + std::string(textSize, 'x') + "\r\n";
  }
  return text;
}
