// File names on POSIX systems, looked up without regard to case as DOS
// would find them.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/files.h"
#include "platform/names.h"

namespace {

// Whether two names are the same but for the case of ASCII letters; the
// bytes of the code page's upper half must be the same.
bool SameIgnoringCase(std::string_view first, std::string_view second) {
  if (first.size() != second.size()) return false;
  for (size_t i = 0; i < first.size(); ++i) {
    char a = first[i];
    char b = second[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 0x20);
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 0x20);
    if (a != b) return false;
  }
  return true;
}

}  // namespace

NameLookup LookUpName(const std::string& name) {
  NameLookup lookup;
  lookup.name = name;
  struct stat status;
  if (lstat(name.c_str(), &status) == 0) {
    lookup.found = true;
    return lookup;
  }
  if (errno != ENOENT) return lookup;
  const std::string directory(DirectoryPart(name));
  const std::string_view wanted = std::string_view(name).substr(directory.size());
  if (wanted.empty()) return lookup;
  DIR* entries = opendir(directory.empty() ? "." : directory.c_str());
  if (entries == nullptr) return lookup;  // the open of the name itself says why
  while (const dirent* entry = readdir(entries)) {
    if (SameIgnoringCase(entry->d_name, wanted)) lookup.matches.push_back(directory + entry->d_name);
  }
  closedir(entries);
  std::sort(lookup.matches.begin(), lookup.matches.end());  // in an order that does not change between runs
  if (lookup.matches.size() == 1) {
    lookup.name = lookup.matches.front();
    lookup.found = true;
  }
  return lookup;
}

size_t CharacterLength(std::string_view name, size_t at) {
  static_cast<void>(name);
  static_cast<void>(at);
  return 1;
}
