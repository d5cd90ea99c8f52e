# Installation and the Debian package.
#
#   cmake --install build [--prefix DIR]       # the layout written in docs/install.md
#   cpack --config build/CPackConfig.cmake     # build/clinora_<version>_<arch>.deb
#
# The programs go to bin/, the station's own libraries to lib/<arch>/clinora (found through the
# programs' RUNPATH, relative to where they are), the report files to share/clinora/reports, the
# menu entry, its icon, the AppStream metainfo and the manual pages to their usual places.

include(GNUInstallDirs)

set(CLINORA_APP_ID org.clinora.Clinora)
set(CLINORA_INSTALL_REPORTSDIR ${CMAKE_INSTALL_DATADIR}/clinora/reports)
set(CLINORA_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/clinora)
set(CLINORA_PROGRAMS clinora clinora-sql clinora-report)
set(CLINORA_LIBRARIES clinora_db clinora_core clinora_components clinora_logic clinora_windows)

# The installed programs find the libraries relative to themselves; the build tree keeps its own
# RUNPATH, so programs run from build/bin never load an installed library.
file(RELATIVE_PATH _bin_to_lib /${CMAKE_INSTALL_BINDIR} /${CLINORA_PRIVATE_LIBDIR})
file(RELATIVE_PATH _lib_to_lib /${CLINORA_PRIVATE_LIBDIR} /${CLINORA_PRIVATE_LIBDIR})
foreach(program ${CLINORA_PROGRAMS})
  set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/${_bin_to_lib}")
endforeach()
foreach(library ${CLINORA_LIBRARIES})
  set_target_properties(${library} PROPERTIES INSTALL_RPATH "$ORIGIN")
endforeach()

# The installed programs find their report files relative to where they are (reportsFolderFor).
file(RELATIVE_PATH _bin_to_reports /${CMAKE_INSTALL_BINDIR} /${CLINORA_INSTALL_REPORTSDIR})
target_compile_definitions(clinora_logic PRIVATE CLINORA_REPORTS_FROM_BINDIR="${_bin_to_reports}")

install(TARGETS ${CLINORA_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${CLINORA_LIBRARIES} LIBRARY DESTINATION ${CLINORA_PRIVATE_LIBDIR} NAMELINK_SKIP)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/reports/files/ DESTINATION ${CLINORA_INSTALL_REPORTSDIR}
        FILES_MATCHING PATTERN "*.rpt" PATTERN "*.RPT")

# Menu entry, icon and metainfo.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${CLINORA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${CLINORA_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
configure_file(${CMAKE_SOURCE_DIR}/packaging/${CLINORA_APP_ID}.metainfo.xml
               ${CMAKE_BINARY_DIR}/packaging/${CLINORA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${CLINORA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Bitmap sizes of the icon, for menus that do not draw SVG (and the windows' own icon).
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  set(_icons)
  foreach(size 16 24 32 48 64 128 256)
    set(png ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps/${CLINORA_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${CMAKE_SOURCE_DIR}/packaging/${CLINORA_APP_ID}.svg
      DEPENDS ${CMAKE_SOURCE_DIR}/packaging/${CLINORA_APP_ID}.svg
      VERBATIM)
    list(APPEND _icons ${png})
  endforeach()
  add_custom_target(clinora_icons ALL DEPENDS ${_icons})
  qt_add_resources(clinora "station_icons" PREFIX "/" BASE ${CMAKE_BINARY_DIR} FILES ${_icons})
  install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
else()
  message(STATUS "rsvg-convert not found: the icon is installed as SVG only")
endif()

# Manual pages, made from each program's --help and --version.
find_program(HELP2MAN help2man)
find_program(GZIP gzip)
if(HELP2MAN AND GZIP)
  set(_man_clinora "out-patient and emergency room station")
  set(_man_clinora-sql "run T-SQL on a Clinora station database")
  set(_man_clinora-report "render a Clinora report to PDF or a spreadsheet without a window")
  set(_pages)
  foreach(program ${CLINORA_PROGRAMS})
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen CLINORA_SETTINGS_SCOPE=test
              ${HELP2MAN} --no-info --section=1 --name=${_man_${program}}
              "--version-string=${program} ${PROJECT_VERSION}"
              --include=${CMAKE_SOURCE_DIR}/packaging/man/${program}.h2m --output=${page} $<TARGET_FILE:${program}>
      COMMAND ${GZIP} -9nf ${page}
      DEPENDS ${program} ${CMAKE_SOURCE_DIR}/packaging/man/${program}.h2m
      VERBATIM)
    list(APPEND _pages ${page}.gz)
  endforeach()
  add_custom_target(clinora_man ALL DEPENDS ${_pages})
  install(FILES ${_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: no manual pages")
endif()

install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/install.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/clinora)

# The Debian package: its dependencies are those of the installed files (dpkg-shlibdeps), plus
# what is loaded at run time rather than linked.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME clinora)
set(CPACK_PACKAGE_VENDOR "Clinora")
set(CPACK_PACKAGE_CONTACT "Clinora support <support@clinora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "out-patient and emergency room station of a hospital")
set(CPACK_PACKAGE_DESCRIPTION "The desktop station of a hospital's out-patient department and emergency room:
the day's visit list, registration, requests to the departments and their results, charges,
cash assessments, vital signs, notes and diagnoses, discharges, slips, cards, labels and the
census and statistical reports. It talks to the hospital's SQL Server over ODBC, or runs on its
embedded database server with a demo hospital. clinora-sql and clinora-report serve support
staff and scheduled jobs.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR})
# The report font; the ODBC plugin of Qt SQL and the driver manager it loads; the SQL Server driver.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libqt6sql6-odbc, unixodbc")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "tdsodbc")
set(CPACK_STRIP_FILES ON)
include(CPack)
