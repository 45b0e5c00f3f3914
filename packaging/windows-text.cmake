# Writes a text file for Windows, with CR LF line ends:
#   cmake -DINPUT=LICENSE -DOUTPUT=LICENSE.TXT [-DREADME=ON] -P windows-text.cmake
# With README, INPUT is README.md and OUTPUT the README.TXT of the .zip: the
# parts between the lines "<!-- README.TXT leaves out what follows -->" and
# "<!-- README.TXT goes on here -->" are left out (building from source, the
# Linux packages), and so are pictures; a link keeps its text. It starts
# with UTF-8's byte order mark, by which Notepad, from XP's on, knows the
# encoding of its "░" and "é".
cmake_minimum_required(VERSION 3.20)
file(READ "${INPUT}" text)
if(README)
  set(begin "<!-- README.TXT leaves out what follows -->\n")
  set(end "<!-- README.TXT goes on here -->\n")
  while(TRUE)
    string(FIND "${text}" "${begin}" first)
    if(first EQUAL -1)
      break()
    endif()
    string(FIND "${text}" "${end}" last)
    if(last LESS first)
      message(FATAL_ERROR "${INPUT}: a part left out of README.TXT does not end")
    endif()
    string(LENGTH "${end}" length)
    math(EXPR after "${last} + ${length}")
    string(SUBSTRING "${text}" 0 ${first} before)
    string(SUBSTRING "${text}" ${after} -1 rest)
    set(text "${before}${rest}")
  endwhile()
  # Pictures, and links: [words](target) keeps its words.
  string(REGEX REPLACE "!\\[[^]]*\\]\\([^)]*\\)\n*" "" text "${text}")
  string(REGEX REPLACE "\\[([^]]*)\\]\\([^)]*\\)" "\\1" text "${text}")
  string(ASCII 239 187 191 byte_order_mark)
  string(PREPEND text "${byte_order_mark}")
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
