# Says, after a test run, each test that skipped and why, from the run's log: run by CTest as
# its last step (CTestCustom.cmake), so that the reasons stand at the end of the run's output
# and not only in `ctest -V`.
#   cmake -DLOG=build/test/Testing/Temporary/LastTest.log -P cmake/skipped.cmake
# While CTest runs the step, the run's log is still LOG.tmp; LOG is the run before.
if(EXISTS "${LOG}.tmp")
  set(LOG "${LOG}.tmp")
elseif(NOT EXISTS "${LOG}")
  return()
endif()
file(STRINGS "${LOG}" lines)
set(reason "")
set(said "")
set(count 0)
foreach(line IN LISTS lines)
  if(take_reason)
    set(reason "${line}")
    set(take_reason FALSE)
  elseif(line MATCHES ": Skipped$")
    set(take_reason TRUE)
  elseif(line MATCHES "^\\[  SKIPPED \\] ([^ ]+) \\([0-9]+ ms\\)$")
    string(APPEND said "  ${CMAKE_MATCH_1}: ${reason}\n")
    math(EXPR count "${count} + 1")
    set(reason "")
  endif()
endforeach()
if(count GREATER 0)
  message(NOTICE "Skipped, and why (${count}):\n${said}")
endif()
