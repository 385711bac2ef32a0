# CPack: the Debian package. Included on Linux only; a Windows installed tree needs Qt's
# windeployqt run on it before it can be packed.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME QuorLimsDemo)
set(CPACK_PACKAGE_VENDOR "QuorLims")
set(CPACK_PACKAGE_CONTACT "QuorLims <${LIMS_MAKER_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop client for the laboratory information management system")
set(CPACK_PACKAGE_DESCRIPTION
    "Shows the laboratory web application in a window of its own, with the maker's status bar and an exit confirmation.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME quorlimsdemo)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package depends on the library packages of the release it is built on, at that release's
# versions: built on Debian 13 it needs libqt6core6t64 (>= 6.8.2) and so does not install on
# Debian 12; built on Debian 12 it installs on 13 too (the t64 packages provide the old names)
# but then runs on a Qt it was not built and tested with. The release goes into the version
# (1.0.0-1~deb12, 1.0.0-1~deb13, 1.0.0-1~ubuntu24.04): the two files differ in name, and the
# newer release's package is the upgrade of the older one's.
cmake_host_system_information(RESULT lims_distro_id QUERY DISTRIB_ID)
cmake_host_system_information(RESULT lims_distro_version QUERY DISTRIB_VERSION_ID)
if(lims_distro_id STREQUAL "debian" AND lims_distro_version)
    set(CPACK_DEBIAN_PACKAGE_RELEASE "1~deb${lims_distro_version}")
elseif(lims_distro_id AND lims_distro_version)
    set(CPACK_DEBIAN_PACKAGE_RELEASE "1~${lims_distro_id}${lims_distro_version}")
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# dpkg-shlibdeps turns every library the program links (the Qt 6 libraries, the C++ run time)
# into a versioned dependency on its package and appends them to the list below. The list holds
# what the program needs at run time without linking it: the web engine's helper process and
# data, the fonts for the Chinese texts (AR PL UMing stands in for 宋体 with its widths, WenQuanYi
# Micro Hei after it) and Qt's Chinese translations.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6webenginecore6-bin, libqt6webengine6-data, fonts-arphic-uming, fonts-wqy-microhei, qt6-translations-l10n")

include(CPack)
