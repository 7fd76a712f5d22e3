# Two Debian packages from one build tree (cpack -G DEB):
#   korviwallet  the program, its data files, icons, desktop entry and
#                AppStream metadata (install component "desktop")
#   korvi-cloud  the service, its man page, systemd unit and config file
#                (install component "service", from server/)
# The libraries each package needs are found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korviwallet)
set(CPACK_PACKAGE_VENDOR "KorviWallet")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "KorviWallet <support@korviwallet.app>")
set(CPACK_PACKAGE_HOMEPAGE_URL ${KORVI_WEBSITE_ORIGIN})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL desktop)
if(TARGET korvi-cloud)
  list(APPEND CPACK_COMPONENTS_ALL service)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME korviwallet)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_SECTION misc)
# Read at run time, so not seen by dpkg-shlibdeps: the time zone database
# (Asia/Yangon) and, for the emoji on buttons and wallet tiles, a colour font.
set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS "tzdata")
set(CPACK_DEBIAN_DESKTOP_PACKAGE_RECOMMENDS "fonts-noto-color-emoji, fonts-noto-core")
set(CPACK_DEBIAN_DESKTOP_DESCRIPTION
"money ledger for incomes, expenses, budgets and debts in Myanmar
KorviWallet records incomes, expenses and transfers between your own
wallets (cash, KPay, AYAPay, CBPay, WavePay, bank) in kyat, or in baht, SGD
and US dollars at the rates you set. It keeps monthly budgets with alerts
and a ledger of debts with monthly interest, shows a dashboard, statistics,
charts and a yearly overview, and exports Excel and PDF reports with Myanmar
script. Its interface is in English or Myanmar.
.
The ledger is a file on your computer; a cloud account is optional.")

set(CPACK_DEBIAN_SERVICE_PACKAGE_NAME korvi-cloud)
set(CPACK_DEBIAN_SERVICE_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVICE_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_LIST_DIR}/service/conffiles ${CMAKE_CURRENT_LIST_DIR}/service/postinst
    ${CMAKE_CURRENT_LIST_DIR}/service/prerm ${CMAKE_CURRENT_LIST_DIR}/service/postrm)
set(CPACK_DEBIAN_SERVICE_DESCRIPTION
"cloud service of the KorviWallet money ledger
korvi-cloud keeps KorviWallet ledgers in cloud accounts: the JSON API the
program signs in to, and its download server. It stores accounts and
ledgers in SQLite or PostgreSQL, serves HTTP on loopback behind a TLS proxy
or HTTPS itself, and runs as a hardened systemd service.")

# Made at build time: the program's man page and the packages' changelog.
execute_process(COMMAND date -R -u -d "${KORVI_RELEASE_DATE}"
                OUTPUT_VARIABLE KORVI_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(korvi_doc_dir ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_SOURCE_DIR}/resources/man/korviwallet.1.in ${korvi_doc_dir}/korviwallet.1 @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${korvi_doc_dir}/changelog @ONLY)
set(korvi_doc_outputs)
foreach(f korviwallet.1 changelog)
  korvi_gzip(${korvi_doc_dir}/${f})
  list(APPEND korvi_doc_outputs ${korvi_doc_dir}/${f}.gz)
endforeach()
add_custom_target(korvi_package_docs ALL DEPENDS ${korvi_doc_outputs})

install(FILES ${korvi_doc_dir}/korviwallet.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT desktop)
install(FILES ${korvi_doc_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korviwallet COMPONENT desktop)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/korviwallet.copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korviwallet RENAME copyright COMPONENT desktop)
if(TARGET korvi-cloud)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/korvi-cloud.copyright
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvi-cloud RENAME copyright COMPONENT service)
  install(FILES ${korvi_doc_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvi-cloud COMPONENT service)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/korvi-cloud.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME korvi-cloud COMPONENT service)
endif()

include(CPack)
