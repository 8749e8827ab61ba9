# The throw-away PostgreSQL server of the tests: a CTest fixture "pgserver" that starts it before the
# first test needing it and stops it after the last, also when tests failed (cmake/pg-server.sh).
# Tests reach it through the file named by TQ5_TEST_SERVER, which holds libpq connection parameters.
set(TQ5_PG_BIN "/usr/lib/postgresql/15/bin" CACHE PATH "Folder of the PostgreSQL server programs for the tests")
set(TQ5_PG_STATE ${CMAKE_BINARY_DIR}/pgserver)
set(TQ5_PG_SERVER OFF)
if(NOT CMAKE_CROSSCOMPILING AND EXISTS ${TQ5_PG_BIN}/initdb AND EXISTS ${TQ5_PG_BIN}/pg_ctl)
  set(TQ5_PG_SERVER ON)
  set(script ${CMAKE_CURRENT_LIST_DIR}/pg-server.sh)
  add_test(NAME pgserver:start COMMAND bash ${script} start ${TQ5_PG_STATE} ${TQ5_PG_BIN})
  add_test(NAME pgserver:stop COMMAND bash ${script} stop ${TQ5_PG_STATE} ${TQ5_PG_BIN})
  set_tests_properties(pgserver:start PROPERTIES FIXTURES_SETUP pgserver TIMEOUT 120)
  set_tests_properties(pgserver:stop PROPERTIES FIXTURES_CLEANUP pgserver TIMEOUT 60)
elseif(NOT CMAKE_CROSSCOMPILING)
  message(WARNING "No PostgreSQL server programs in ${TQ5_PG_BIN} (scripts/deps.sh installs them): "
                  "the tests against the server are left out")
endif()

# tq5_server_tests(<test executable> <class>...)
# Each class once more as the CTest entry "<executable>:<class>:server", run against the server.
function(tq5_server_tests exe)
  if(NOT TQ5_PG_SERVER)
    return()
  endif()
  foreach(class ${ARGN})
    add_test(NAME ${exe}:${class}:server COMMAND ${exe} -class ${class})
    set_tests_properties(
      ${exe}:${class}:server
      PROPERTIES FIXTURES_REQUIRED pgserver TIMEOUT 300
                 ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TQ5_TEST_SERVER=${TQ5_PG_STATE}/address")
  endforeach()
endfunction()
