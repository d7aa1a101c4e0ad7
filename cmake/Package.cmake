# The Debian package: `cpack -G DEB` in the build folder makes
# tavrin_<version>_<arch>.deb from the install rules, installed under /usr.
# Its dependencies come from the libraries the program links (dpkg-shlibdeps);
# the desktop's MIME and menu caches are rebuilt by their own packages'
# triggers, so the package carries no scripts.
set(CPACK_PACKAGE_NAME tavrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Client for MUD game servers")
set(CPACK_PACKAGE_DESCRIPTION "Plays text games on MUD servers over TCP or TLS. Each server is one .mud file;\nits password is kept in the desktop's credential store.")
set(CPACK_PACKAGE_CONTACT "Tavrin developers <tavrin@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its TLS backend at run time, so no linked library names OpenSSL.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libssl3")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager")
set(CPACK_GENERATOR DEB)
include(CPack)
