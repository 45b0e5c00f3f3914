# Read by cpack before it makes each package (CPACK_PROJECT_CONFIG_FILE).

# cpack gives every file in a package, and the package itself, the time in
# SOURCE_DATE_EPOCH. Where that is not set, it is the date of the commit
# that is built, so that two builds of one commit make the same bytes; in
# a tree that is no git checkout, the packages carry the time of the build.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_LEXIMILL_SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE commit_date OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status ERROR_QUIET)
  if(status STREQUAL "0" AND commit_date MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${commit_date}")
  endif()
endif()
# A .zip keeps its times as local times: written in UTC, they are the same
# whatever the time zone of the machine that builds it.
set(ENV{TZ} UTC)

# A .zip for Windows is of no use without the manual.
if(CPACK_GENERATOR STREQUAL "ZIP")
  foreach(needed IN LISTS CPACK_LEXIMILL_ZIP_NEEDS)
    if(NOT EXISTS "${needed}")
      message(FATAL_ERROR "${needed} is missing: it is made with mandoc (apt-get install mandoc), "
                          "then configure and build again")
    endif()
  endforeach()
endif()
