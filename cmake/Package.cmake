# The Debian package of the native build (`make deb`, CPack): everything the
# install rules put in place, under /usr. Two components: "cli" (torquel,
# its manual page and completion, the copyright and changelog) and "gimp"
# (the GIMP plug-in, when the build has one, under
# TORQUEL_GIMP_PLUGIN_DIR); the package carries both. Its dependencies are
# computed from the binaries by dpkg-shlibdeps.

# The changelog's date: the build's time, or SOURCE_DATE_EPOCH for a
# reproducible package.
string(TIMESTAMP TORQUEL_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(debian_files ${CMAKE_BINARY_DIR}/generated/debian)
configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/changelog.in ${debian_files}/changelog @ONLY)
add_custom_command(
  OUTPUT ${debian_files}/changelog.gz
  COMMAND gzip -9 -n -c ${debian_files}/changelog > ${debian_files}/changelog.gz
  DEPENDS ${debian_files}/changelog
  COMMENT "The package's changelog")
add_custom_target(torquel_debian_files ALL DEPENDS ${debian_files}/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright ${debian_files}/changelog.gz
        DESTINATION share/doc/torquel COMPONENT cli)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME torquel)
# The version users read (`torquel --version`), as a native package's.
set(CPACK_PACKAGE_VERSION ${TORQUEL_VERSION_TEXT})
set(CPACK_PACKAGE_VENDOR "Velmora Plugins")
set(CPACK_PACKAGE_CONTACT "Velmora Plugins <torquel@velmora.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "torsion texture filter for image files")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Torquel turns an RGB picture into a torsion texture: twisted fibres, braids\n"
  "and spikelets whose strokes follow the picture's own lines and whose hue\n"
  "follows its colours.\n"
  "\n"
  "The torquel command renders image files with the same pixels as the Torquel\n"
  "filter plug-in, with its built-in presets or with presets exported from the\n"
  "plug-in's dialog, one picture or a whole folder at a time.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "http://${TORQUEL_HOME_PAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Everything in one package, whatever components the build installs.
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)

# cpack into a temporary folder, the contents checked, the package unpacked
# and its torquel run, lintian without errors.
add_test(NAME Package.DebianPackageHoldsAndRunsTorquel
         COMMAND sh ${CMAKE_SOURCE_DIR}/lanes/package-test ${CMAKE_BINARY_DIR} ${TORQUEL_GIMP_PLUGIN_DIR})
set_tests_properties(Package.DebianPackageHoldsAndRunsTorquel PROPERTIES TIMEOUT 300)
