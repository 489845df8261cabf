# Installing the suite: the tools and their manual pages, the library with its headers and a
# CMake package (find_package(TallyWorks) gives TallyWorks::tally), and a .deb built by CPack.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS ${TALLY_TOOLS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(man_dir ${CMAKE_SOURCE_DIR}/docs/man)
set(tool_pages "")
foreach(tool ${TALLY_TOOLS})
  if(EXISTS ${man_dir}/${tool}.1)
    list(APPEND tool_pages ${man_dir}/${tool}.1)
  endif()
endforeach()
install(FILES ${tool_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${man_dir}/tally-data.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
install(FILES ${man_dir}/tally-works.7 DESTINATION ${CMAKE_INSTALL_MANDIR}/man7)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tally-works)
# bash-completion loads a command's completion from the file of its name, on first use.
foreach(tool ${TALLY_TOOLS})
  install(FILES ${CMAKE_SOURCE_DIR}/completions/tally-works.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${tool})
endforeach()
# zsh looks in /usr/share/zsh/vendor-completions for the package's functions, in
# share/zsh/site-functions under /usr/local (and any other prefix one adds to fpath).
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(zsh_dir share/zsh/vendor-completions)
  else()
    set(zsh_dir share/zsh/site-functions)
  endif()
  file(INSTALL \"${CMAKE_SOURCE_DIR}/completions/_tally-works\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/\${zsh_dir}\")
")

# Only the public API is installed: the root headers of common/ and what they include of base/
# (the fixed sizes, the thread count), in include/tallyworks/, reached as <tallyworks/datafile.h>
# or, as the tools write it, "datafile.h". The layers' own headers stay inside the tree.
set(TALLY_PUBLIC_HEADERS datafile.h complexnum.h textutil.h fft.h numio.h)
set_property(TARGET tally PROPERTY INTERFACE_INCLUDE_DIRECTORIES
             "$<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/common>"
             "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>"
             "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/tallyworks>")
install(TARGETS tally EXPORT TallyWorksTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
list(TRANSFORM TALLY_PUBLIC_HEADERS PREPEND ${CMAKE_SOURCE_DIR}/common/ OUTPUT_VARIABLE public_headers)
install(FILES ${public_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tallyworks)
install(FILES ${CMAKE_SOURCE_DIR}/common/base/sizes.h ${CMAKE_SOURCE_DIR}/common/base/threadcount.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tallyworks/base)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/TallyWorks)
install(EXPORT TallyWorksTargets NAMESPACE TallyWorks:: DESTINATION ${package_dir})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/TallyWorksConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/TallyWorksConfig.cmake
                              INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/TallyWorksConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/TallyWorksConfig.cmake
              ${CMAKE_BINARY_DIR}/TallyWorksConfigVersion.cmake
        DESTINATION ${package_dir})

# pkg-config file, relative to where it lands so that --prefix and DESTDIR installs both work.
file(RELATIVE_PATH pc_up "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" pc_up "${pc_up}")
# Programs linking the library need the thread library too when it runs threads.
if(TALLY_THREADS)
  set(pc_threads "-pthread")
else()
  set(pc_threads "")
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/tallyworks.pc.in ${CMAKE_BINARY_DIR}/tallyworks.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/tallyworks.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(TALLY_TESTS)
  # Installs the build into a scratch prefix and a DESTDIR and builds a program against it.
  set(consumer_env "CXX=${CMAKE_CXX_COMPILER}")
  if(TALLY_SANITIZE)
    list(APPEND consumer_env "TALLY_LINK_FLAGS=-fsanitize=address,undefined")
  endif()
  add_test(NAME install_tree
           COMMAND sh ${CMAKE_SOURCE_DIR}/tests/package/check-install ${CMAKE_BINARY_DIR}
                   ${TALLY_TOOLS})
  set_tests_properties(install_tree PROPERTIES ENVIRONMENT "${consumer_env}")
endif()

# cpack -G DEB in the build directory writes tally-works_1.1_<arch>.deb.
set(TALLY_MAINTAINER "Tally-Works maintainers <maintainers@tally-works.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tally-works)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Tally-Works)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "small command-line tools for vectors and matrices in text files")
set(CPACK_PACKAGE_DESCRIPTION
    "Tally-Works is a suite of nineteen small tools for numerical work on vectors and
matrices kept in plain text data files: converters (modulus, inphase, quadrature,
complex), two-file tools (zipscale, innersum, hermsum, tensorize, pairup), matrix
tools (gridrecip, gridvolume, gridslice, gridsplice, gridpaint), entry and list
tools (keyin, packlist, unpacklist) and generators (wavemaker, ringplot). The
tools chain through the files they write. The package also holds the static
library libtally.a with its headers and a CMake package, for programs that read
and write the same data files.")
# The numpy module, when built, needs numpy at its import only.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-numpy")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TALLY_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(TALLY_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TALLY_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)
