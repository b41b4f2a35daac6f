# The Debian packages of the native build (`make deb`, CPack): everything the
# install rules put in place, under /usr, one package a component: "cli" is
# `torquel` (the command, its manual page and completion), "gimp" is
# `torquel-gimp` (the GIMP 2.10 plug-in under TORQUEL_GIMP_PLUGIN_DIR when
# the build has one; in the Debian 13 tree the GEGL operation for GIMP 3
# under TORQUEL_GEGL_PLUGIN_DIR), so that the command alone pulls in no
# GIMP, GEGL or GTK libraries. Each carries the copyright and changelog; their dependencies
# are computed from the binaries by dpkg-shlibdeps.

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
set(CPACK_COMPONENTS_ALL cli)
if(TARGET plug-in-torquel OR TARGET torquel-torsion)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright ${debian_files}/changelog.gz
          DESTINATION share/doc/torquel-gimp COMPONENT gimp)
  list(APPEND CPACK_COMPONENTS_ALL gimp)
endif()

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
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_CLI_PACKAGE_NAME torquel)
# Each description follows the summary line, which CPack puts first.
set(CPACK_DEBIAN_CLI_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_GIMP_PACKAGE_NAME torquel-gimp)
set(CPACK_DEBIAN_GIMP_PACKAGE_DEPENDS "gimp (>= 2.10)")
string(CONCAT CPACK_DEBIAN_GIMP_DESCRIPTION
  "Torquel turns an RGB picture into a torsion texture: twisted fibres, braids\n"
  "and spikelets whose strokes follow the picture's own lines and whose hue\n"
  "follows its colours.\n"
  "\n"
  "This package is the filter as a GIMP 2.10 plug-in, under Filters >\n"
  "Artistic, with a live preview, the built-in presets and the user presets\n"
  "the torquel command shares.")
if(TARGET torquel-torsion AND NOT TARGET plug-in-torquel)
  set(CPACK_DEBIAN_GIMP_PACKAGE_DEPENDS "gimp (>= 3.0)")
  string(CONCAT CPACK_DEBIAN_GIMP_DESCRIPTION
    "Torquel turns an RGB picture into a torsion texture: twisted fibres, braids\n"
    "and spikelets whose strokes follow the picture's own lines and whose hue\n"
    "follows its colours.\n"
    "\n"
    "This package is the filter for GIMP 3, as the GEGL operation\n"
    "torquel:torsion: under Filters > Artistic in GIMP's filter dialog, with\n"
    "the built-in presets and the user presets the torquel command shares, it\n"
    "stays editable on the layer and in the XCF. The gegl command runs it too.")
endif()
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)

# cpack into a temporary folder, the contents checked, the package unpacked
# and its torquel run, lintian without errors.
add_test(NAME Package.DebianPackageHoldsAndRunsTorquel
         COMMAND sh ${CMAKE_SOURCE_DIR}/lanes/package-test ${CMAKE_BINARY_DIR} ${TORQUEL_GIMP_PLUGIN_DIR}
                 ${TORQUEL_GEGL_PLUGIN_DIR})
set_tests_properties(Package.DebianPackageHoldsAndRunsTorquel PROPERTIES TIMEOUT 300)
