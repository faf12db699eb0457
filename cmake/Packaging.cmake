# The Debian package (CPack DEB): built by tools/package.sh.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME torvel12)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The TORVEL.12Viri developers")
set(CPACK_PACKAGE_CONTACT "The TORVEL.12Viri developers <info@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "paired-comparison work-motivation questionnaire")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageStrip.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.example.org/")
# The summary above is its first line; the lines below keep their breaks.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "TORVEL.12Viri administers one psychological questionnaire at an examination
workstation: the subject compares 66 pairs of twelve work-motivation factors
on a nine-button scale, twice, which builds a 12-factor motivation profile.
All its texts are Russian. While it runs, the window is maximized and the
desktop's docks are hidden; each examination's results are kept in a file of
its own in the user's documents folder.")
if(TARGET torvel12-report)
    string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION "
.
The examiner's tool torvel12-report reads those files and gives the profile:
scores, consistency figures, the comparison of the two parts, charts, a PDF
report and CSV exports.")
endif()
# The libraries come from the package tools (shlibdeps); the fonts the window
# asks for, Qt's Russian translations of its standard dialogs and Qt's
# platform plugins (which Qt's own packages only recommend) are loaded at run
# time, which no tool can see.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-dejavu-core, qt6-translations-l10n, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The workstation's settings are the administrator's: kept on upgrades.
file(WRITE ${CMAKE_BINARY_DIR}/conffiles "/etc/xdg/TORVEL.12Viri/torvel12.conf\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/conffiles)
include(CPack)
