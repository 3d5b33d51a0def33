# The Debian package of the Linux program: `cpack -G DEB` in a native build (scripts/package-deb.sh
# builds the app preset into build/deb for it, runs cpack, checks the result and can test its
# install in a fresh root).
#
# CPack's DEB generator rather than debhelper: the build and its install rules are the CMake
# presets' already, and a binary package is all we ship. debhelper would want a source package
# (debian/rules, dpkg-buildpackage) that rebuilds the tree its own way, outside the presets.
# What dh_* would do for us is done here instead and checked by lintian on every package run:
# dpkg-shlibdeps for Depends (CPACK_DEBIAN_PACKAGE_SHLIBDEPS), stripping (CPACK_STRIP_FILES),
# man page and changelog compressed with gzip -9n, the policy's control file modes, root owner;
# scripts/package-deb.sh adds dpkg-buildflags' hardening flags and has dpkg-deb pack the result
# with xz.
#
# Also installs what a Linux install needs beyond res/: the man page, and the Debian package's
# copyright, changelog (share/doc/twincount) and lintian overrides (packaging/deb/).
include(GNUInstallDirs)

set(TWINCOUNT_DEB_REVISION 1)
# The project's contact (packaging/upstream.conf) maintains the package. Without one, the person
# who builds it does: scripts/package-deb.sh sets this from DEBFULLNAME and DEBEMAIL, or git's
# identity, as Debian's own tools take it.
set(TWINCOUNT_DEB_MAINTAINER "" CACHE STRING
    "The Debian package's Maintainer where packaging/upstream.conf names no contact")
if(TWINCOUNT_CONTACT)
  set(TWINCOUNT_DEB_MAINTAINER "${TWINCOUNT_CONTACT}")
endif()
set(deb_dir "${PROJECT_SOURCE_DIR}/packaging/deb")

# The Debian changelog and the AppStream release list name the version being packaged; a
# version bump that forgets either fails here rather than in a shipped package.
file(STRINGS "${deb_dir}/changelog.in" changelog_head LIMIT_COUNT 1)
string(FIND "${changelog_head}" "twincount (${PROJECT_VERSION}-${TWINCOUNT_DEB_REVISION}) " at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "packaging/deb/changelog.in starts with '${changelog_head}': its first "
                      "entry must be twincount (${PROJECT_VERSION}-${TWINCOUNT_DEB_REVISION})")
endif()
file(READ "${PROJECT_SOURCE_DIR}/res/twincount.metainfo.xml.in" metainfo)
string(FIND "${metainfo}" "<release version=\"${PROJECT_VERSION}\"" at)
if(at EQUAL -1)
  message(FATAL_ERROR
          "res/twincount.metainfo.xml.in has no <release version=\"${PROJECT_VERSION}\">")
endif()

# The copyright names the project's contact and source where it has them; the changelog is
# signed by the package's maintainer.
set(gz_dir "${CMAKE_CURRENT_BINARY_DIR}/packaging")
set(upstream "")
if(TWINCOUNT_CONTACT)
  list(APPEND upstream "Upstream-Contact: ${TWINCOUNT_CONTACT}")
endif()
if(TWINCOUNT_REPOSITORY)
  list(APPEND upstream "Source: ${TWINCOUNT_REPOSITORY}")
endif()
list(JOIN upstream "\n" TWINCOUNT_COPYRIGHT_UPSTREAM)
twincount_fill("${deb_dir}/copyright.in" "${gz_dir}/copyright" TWINCOUNT_COPYRIGHT_UPSTREAM)
twincount_fill("${deb_dir}/changelog.in" "${gz_dir}/changelog.Debian" TWINCOUNT_DEB_MAINTAINER)

# Debian policy: man pages and changelogs gzip-compressed at the best ratio, with no name or
# time stamp in the header (-n) so the same source gives the same bytes. Compressed when CMake
# configures, by content: the changelog's signature changes with a reconfigure alone (the package
# script builds with two settings in turn), and gzip dates its output as its input, so a build
# step going by the files' times could keep the other setting's.
find_program(TWINCOUNT_GZIP gzip REQUIRED)
set(man_gz "${gz_dir}/twincount.1.gz")
set(changelog_gz "${gz_dir}/changelog.Debian.gz")
foreach(pair IN ITEMS "${PROJECT_SOURCE_DIR}/res/twincount.1|${man_gz}"
                      "${gz_dir}/changelog.Debian|${changelog_gz}")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 gz)
  execute_process(COMMAND "${TWINCOUNT_GZIP}" -9n -c "${source}" OUTPUT_FILE "${gz}.tmp"
                  COMMAND_ERROR_IS_FATAL ANY)
  configure_file("${gz}.tmp" "${gz}" COPYONLY)
  file(REMOVE "${gz}.tmp")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
endforeach()

install(FILES "${man_gz}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${gz_dir}/copyright" "${changelog_gz}"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/twincount")
# AppStream 1.0 (Debian 13's) asks for a home page, which a project without one cannot give:
# lintian reports that as a failed validation of the whole file, so the override is there only
# then, and scripts/package-deb.sh checks that the home page is all the validator finds.
file(READ "${deb_dir}/lintian-overrides" overrides)
find_program(TWINCOUNT_APPSTREAMCLI appstreamcli)
if(NOT TWINCOUNT_HOME AND TWINCOUNT_APPSTREAMCLI)
  execute_process(COMMAND "${TWINCOUNT_APPSTREAMCLI}" --version OUTPUT_VARIABLE appstream_version)
  string(REGEX MATCH "[0-9]+\\.[0-9.]+" appstream_version "${appstream_version}")
  if(appstream_version VERSION_GREATER_EQUAL 1.0)
    string(APPEND overrides "# No home page yet (packaging/upstream.conf): AppStream 1.0 asks for one.\n"
           "twincount: appstream-metadata-validation-failed\n")
  endif()
endif()
file(WRITE "${gz_dir}/lintian-overrides" "${overrides}")
install(FILES "${gz_dir}/lintian-overrides"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides"
        RENAME twincount)

set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_PACKAGE_NAME twincount)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # twincount_<version>-<revision>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_RELEASE "${TWINCOUNT_DEB_REVISION}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TWINCOUNT_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TWINCOUNT_HOME}")  # no Homepage field where it is empty
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt picks its platform plugin at run time: X11's is in libqt6gui6 (a Depends through
# dpkg-shlibdeps), Wayland's in qt6-wayland, which the program runs without. The workers' start
# line is Chinese, which no font of the Depends covers (DejaVu's box stands for each character):
# WenQuanYi Micro Hei covers it and is the smallest such font in Debian 12 and 13 (1.6 MB to
# download, 5 MB installed); a system that has Noto CJK needs no other.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sum a range of numbers on two worker threads")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "TwinCount is a small desktop program that counts on two worker threads at
once. Type a whole number N and press Count: each worker sums 1 + 2 + ... + N,
pausing a millisecond after every addition, and writes its progress into the
log. When both are done the window shows the total.")
include(CPack)
