# install.cmake: what `cmake --install` puts in place, and the Debian package
# that `cpack -G DEB` makes of it. The program; its man page pennonix(1);
# under the documentation directory the sample PENNONIX.CTL and FILEAREA.CTL,
# a systemd service and timer for a nightly run, and a cron line; the
# rotation of the sample's log under the configuration directory's
# logrotate.d.

# The files of doc/ with the install's own paths put in.
set(PENNONIX_DOC_OUT ${CMAKE_BINARY_DIR}/doc)
function(pennonix_fill_in source target)
  file(READ ${CMAKE_SOURCE_DIR}/doc/${source} text)
  string(REPLACE "{{SYSTEM_CONFIG}}" "${PENNONIX_SYSTEM_CONFIG}" text "${text}")
  string(REPLACE "{{BINDIR}}" "${CMAKE_INSTALL_FULL_BINDIR}" text "${text}")
  string(REPLACE "{{DOCDIR}}" "${CMAKE_INSTALL_FULL_DOCDIR}" text "${text}")
  string(REPLACE "{{VERSION}}" "${PROJECT_VERSION}" text "${text}")
  file(WRITE ${PENNONIX_DOC_OUT}/${target} "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/doc/${source})
endfunction()
pennonix_fill_in(pennonix.1.in pennonix.1)
pennonix_fill_in(PENNONIX.CTL.in PENNONIX.CTL)
pennonix_fill_in(pennonix.service.in pennonix.service)
pennonix_fill_in(pennonix.cron.in pennonix.cron)

# Debian keeps man pages and changelogs compressed, without a time stamp in
# the compressed file, so that the package is the same on every build.
find_program(PENNONIX_GZIP gzip REQUIRED)
foreach(name pennonix.1 changelog)
  if(name STREQUAL changelog)
    set(input ${CMAKE_SOURCE_DIR}/doc/changelog)
  else()
    set(input ${PENNONIX_DOC_OUT}/${name})
  endif()
  add_custom_command(OUTPUT ${PENNONIX_DOC_OUT}/${name}.gz
                     COMMAND ${PENNONIX_GZIP} -9nc ${input} > ${PENNONIX_DOC_OUT}/${name}.gz
                     DEPENDS ${input} VERBATIM)
endforeach()
add_custom_target(pennonix_docs ALL DEPENDS ${PENNONIX_DOC_OUT}/pennonix.1.gz
                                            ${PENNONIX_DOC_OUT}/changelog.gz)

install(TARGETS pennonix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PENNONIX_DOC_OUT}/pennonix.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PENNONIX_DOC_OUT}/PENNONIX.CTL ${CMAKE_SOURCE_DIR}/doc/FILEAREA.CTL
              ${PENNONIX_DOC_OUT}/pennonix.service ${CMAKE_SOURCE_DIR}/doc/pennonix.timer
              ${PENNONIX_DOC_OUT}/pennonix.cron ${CMAKE_SOURCE_DIR}/doc/copyright
              ${PENNONIX_DOC_OUT}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/doc/pennonix.logrotate
        DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/logrotate.d RENAME pennonix)

# A distribution's install (prefix /usr, as the package) of the hardened
# program carries lintian's override for the fortify count, which cannot see
# checks that the compiler did at build time.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr" AND PENNONIX_HARDEN AND NOT PENNONIX_SANITIZE)
  install(FILES ${CMAKE_SOURCE_DIR}/doc/pennonix.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME pennonix)
endif()

# The package installs where the program looks: built for /usr, its system
# configuration is /etc/pennonix/PENNONIX.CTL.
set(PENNONIX_MAINTAINER "Pennonix maintainers <maintainers@pennonix.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_NAME pennonix)
set(CPACK_PACKAGE_VENDOR "Pennonix Authors")
set(CPACK_PACKAGE_CONTACT "${PENNONIX_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stamp a BBS banner into the archives of download areas")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Pennonix is a batch tool for the operator of a bulletin-board system. For
every archive of the board's download directories whose extension matches a
configured packer, it runs that packer's command with the banner file and
the archive's path put in, so that each archive carries the board's banner.
In fast mode it remembers per directory which archives are done, so that a
nightly run from cron or a systemd timer stamps only the new ones.")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links to, found by dpkg-shlibdeps; the packers
# are the sysop's choice.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zip")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "arj, 7zip, jlha-utils, unzip, logrotate")
# The logrotate file is the sysop's to change: a configuration file of the
# package, kept over an upgrade.
file(WRITE ${CMAKE_BINARY_DIR}/debian/conffiles "${CMAKE_INSTALL_FULL_SYSCONFDIR}/logrotate.d/pennonix\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
