# SQLite and HarfBuzz compiled from Debian's source packages, for the Windows build (no system
# library there). Used by the main build where no compiled copy is given, and by the small project
# cmake/windows/vendored that compiles them once into the cache (scripts/windows.sh).

function(tq5_vendored_sqlite source)
  add_library(tq5_sqlite3 STATIC ${source}/sqlite3.c)
  target_include_directories(tq5_sqlite3 SYSTEM PUBLIC $<BUILD_INTERFACE:${source}>)
  # The options Debian builds its library with, where they touch what the program and its tests use.
  target_compile_definitions(
    tq5_sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_ENABLE_COLUMN_METADATA SQLITE_ENABLE_DBSTAT_VTAB SQLITE_SECURE_DELETE
                        SQLITE_USE_URI=1 SQLITE_ENABLE_STMTVTAB SQLITE_MAX_VARIABLE_NUMBER=250000)
  target_compile_options(tq5_sqlite3 PRIVATE -w)
endfunction()

# Its amalgamated source of the library with the subsetter.
function(tq5_vendored_harfbuzz source)
  add_library(tq5_harfbuzz STATIC ${source}/src/harfbuzz-subset.cc)
  target_include_directories(tq5_harfbuzz SYSTEM PUBLIC $<BUILD_INTERFACE:${source}/src>)
  target_compile_options(tq5_harfbuzz PRIVATE -w)
  set_target_properties(tq5_harfbuzz PROPERTIES AUTOMOC OFF AUTORCC OFF)
endfunction()

# A library compiled earlier into <prefix>/lib, its headers in <prefix>/include.
function(tq5_vendored_imported name prefix)
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${prefix}/lib/lib${name}.a
                                           INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include)
endfunction()
