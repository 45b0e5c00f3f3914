// File names on Windows, which finds a file whatever its case.
#include "platform/windows_system.h"

#include "platform/names.h"

NameLookup LookUpName(const std::string& name) {
  NameLookup lookup;
  lookup.name = name;
  lookup.found = GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
  return lookup;
}

size_t CharacterLength(std::string_view name, size_t at) {
  return IsDBCSLeadByte(static_cast<BYTE>(name[at])) && at + 1 < name.size() ? 2 : 1;
}
