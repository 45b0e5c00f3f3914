# Renders the manual page as one HTML page for the Windows .zip:
#   cmake -DMANDOC=mandoc -DINPUT=build/leximill.1 -DOUTPUT=MANUAL.HTML -P manual-html.cmake
# mandoc puts its style sheet inline, so the page needs nothing beside it.
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND "${MANDOC}" -T html -W error "${INPUT}"
  OUTPUT_FILE "${OUTPUT}.new" RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  file(REMOVE "${OUTPUT}.new")
  message(FATAL_ERROR "mandoc could not render ${INPUT} (${status})")
endif()
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
