# Installation of the manual pages and the package documents, and the CPack packages: a .deb
# whose dependencies dpkg-shlibdeps computes, and a .tar.gz.
include(GNUInstallDirs)

find_program(GZIP gzip REQUIRED)
set(compressed_pages "")
foreach(program diskwrap asmin asmout hpout hcout bankview betadisk basout basin scrout scrin)
  set(page ${PROJECT_SOURCE_DIR}/man/${program}.1)
  set(gz ${PROJECT_BINARY_DIR}/man/${program}.1.gz)
  # -n keeps the time stamp out, so the same page always gives the same bytes.
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${GZIP} -9nc ${page} > ${gz}
    DEPENDS ${page} VERBATIM)
  list(APPEND compressed_pages ${gz})
endforeach()
set(changelog_gz ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND ${GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${changelog_gz}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(manual_pages ALL DEPENDS ${compressed_pages} ${changelog_gz})

install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The bash completion, under each program's name: bash-completion loads the file of the
# command being completed.
foreach(program diskwrap asmin asmout hpout hcout bankview betadisk basout basin scrout scrin)
  install(FILES ${PROJECT_SOURCE_DIR}/completion/betabridge.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME betabridge)
set(CPACK_PACKAGE_VENDOR "the betabridge developers")
# The maintainer field of the .deb; set it to the real maintainer when the package is published.
set(BETABRIDGE_MAINTAINER "betabridge developers <betabridge@users.noreply.github.com>"
    CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGE_CONTACT "${BETABRIDGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "move files between a PC and a ZX Spectrum with a Beta disk")
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The long description; CPack puts the summary line in front of it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Eleven command-line programs for TR-DOS users: diskwrap wraps any PC file into
a Beta-disk file (a 17-byte header and 256-byte sectors); asmin and asmout
turn assembler text into HiSoft GENS line records and back; hpout and hcout
extract HiSoft Pascal and HiSoft C sources as PC text; bankview lists an
Ostrana program-bank catalogue as a box-drawn table in code page 437;
betadisk checks Beta-disk files (the layout known as Hobeta) and moves files
in and out of TR-DOS disk images (TRD, SCL, FDI, UDI; TD0 read only) and
tapes (TAP, TZX); basout and basin carry BASIC programs to text and back;
scrout and scrin turn SCREEN$ files into PNG pictures and back.")
include(CPack)
