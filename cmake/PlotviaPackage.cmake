# The Debian packages, made by `cpack -G DEB` in the build directory: plotvia (the library, the
# headers, the command, the Python module) and plotvia-qt (the Qt widget of qt/). Included last,
# once every folder has added its install rules, so that CPack knows every component.
set(CPACK_PACKAGE_NAME plotvia)
set(CPACK_PACKAGE_VENDOR "Plotvia")
set(CPACK_PACKAGE_CONTACT "Plotvia maintainers <maintainers@plotvia.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Embeddable chart control for process data")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The libraries' package names come from what the binaries link (dpkg-shlibdeps); the fonts
# the chart draws its texts with are found through fontconfig.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fontconfig, fonts-liberation2 | fonts-dejavu-core")
# The Python module (when built) imports numpy.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3, python3-numpy")
# The Qt widget is a package of its own, plotvia-qt, so that only programs that use it need Qt:
# everything else stays in plotvia.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME plotvia)
set(CPACK_DEBIAN_QT_PACKAGE_NAME plotvia-qt)
set(CPACK_DEBIAN_QT_PACKAGE_DEPENDS "plotvia (= ${PROJECT_VERSION}), qt6-base-dev")
set(CPACK_DEBIAN_QT_PACKAGE_RECOMMENDS "")
set(CPACK_DEBIAN_QT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_QT_DESCRIPTION "Qt 6 widget of the Plotvia chart control")
include(CPack)
