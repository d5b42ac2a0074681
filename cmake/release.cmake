# The release builds: an optimized sfxpack together with the i686 and x86-64
# stubs, each built by its mingw toolchain in a build of its own below this
# one. `cmake --install` puts sfxpack in bin/ and the stubs in share/sfxpack/,
# where sfxpack looks for them.
#   preset release (Linux): `cpack` makes a Debian package, with the manual
#     page and the bash completion made from the built sfxpack's --help;
#   preset release-win64 (Windows): `cpack` makes a zip that works unpacked
#     in any folder.
include(ExternalProject)

# A Makefile build runs the stubs' builds as recursive makes ($(MAKE) in the
# rule), so that they share the outer make's job server instead of falling
# back to -j1. Ninja has no job server to share: the inner Ninja runs its own
# jobs.
if(CMAKE_GENERATOR MATCHES "Makefiles")
  set(sfx_stub_build $(MAKE) sfxstub)
else()
  set(sfx_stub_build ${CMAKE_COMMAND} --build . --target sfxstub)
endif()

foreach(arch x86 x64)
  if(arch STREQUAL "x86")
    set(toolchain mingw-i686.cmake)
  else()
    set(toolchain mingw-x86_64.cmake)
  endif()
  set(stub_dir ${CMAKE_BINARY_DIR}/stub-${arch})
  ExternalProject_Add(sfxstub_${arch}
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${stub_dir}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/${toolchain}
               -DCMAKE_BUILD_TYPE=MinSizeRel -DSFX_BUILD_TESTS=OFF
    BUILD_COMMAND ${sfx_stub_build}
    # Beside the built sfxpack too, so that it finds them before installing.
    INSTALL_COMMAND ${CMAKE_COMMAND} -E copy ${stub_dir}/sfxstub.exe
                    ${CMAKE_BINARY_DIR}/sfxstub-${arch}.exe
    BUILD_ALWAYS ON)
  add_dependencies(sfxpack sfxstub_${arch})
  install(FILES ${stub_dir}/sfxstub.exe DESTINATION share/sfxpack RENAME sfxstub-${arch}.exe)
endforeach()

set(CPACK_PACKAGE_NAME sfxpack)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The sfxstub authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "packs a folder into a self-extracting installer for Windows")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${CMAKE_SOURCE_DIR}/packaging/description.txt)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)

if(SFX_TARGET_WINDOWS)
  # The zip: bin/sfxpack.exe, share/sfxpack/sfxstub-x86.exe and -x64.exe (the
  # place sfxpack looks relative to itself), the license and the notices of
  # the code linked into the programs.
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION . RENAME NOTICES.txt)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  include(CPack)

  enable_testing()
  add_test(NAME windows_zip_packs_and_installs
           COMMAND ${CMAKE_SOURCE_DIR}/tools/check-windows-zip ${CMAKE_BINARY_DIR})
  return()
endif()

# The manual page and the bash completion, both from the built sfxpack's own
# help texts, so that they cannot drift from it.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/doc)
set(sfx_man ${CMAKE_BINARY_DIR}/doc/sfxpack.1)
set(sfx_completion ${CMAKE_BINARY_DIR}/doc/sfxpack.bash)
set(sfx_changelog ${CMAKE_BINARY_DIR}/doc/changelog.Debian.gz)
find_program(SFX_HELP2MAN help2man)
if(NOT SFX_HELP2MAN)
  message(FATAL_ERROR "help2man not found: install help2man (tools/bootstrap)")
endif()
add_custom_command(
  OUTPUT ${sfx_man}.gz
  COMMAND ${CMAKE_SOURCE_DIR}/tools/make-manpage $<TARGET_FILE:sfxpack> ${sfx_man}
          ${CMAKE_SOURCE_DIR}/packaging/changelog
  COMMAND gzip -9nf ${sfx_man}
  DEPENDS sfxpack ${CMAKE_SOURCE_DIR}/tools/make-manpage ${CMAKE_SOURCE_DIR}/packaging/changelog
  COMMENT "Making the manual page sfxpack(1) from sfxpack's help")
add_custom_command(
  OUTPUT ${sfx_completion}
  COMMAND ${CMAKE_SOURCE_DIR}/tools/make-completion $<TARGET_FILE:sfxpack> ${sfx_completion}
  DEPENDS sfxpack ${CMAKE_SOURCE_DIR}/tools/make-completion
  COMMENT "Making the bash completion from sfxpack's help")
# gzip -n: no name or time in the header, the same bytes on every build.
add_custom_command(
  OUTPUT ${sfx_changelog}
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > ${sfx_changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog)
add_custom_target(sfxpack_docs ALL DEPENDS ${sfx_man}.gz ${sfx_completion} ${sfx_changelog})

install(FILES ${sfx_man}.gz DESTINATION share/man/man1)
install(FILES ${sfx_completion} DESTINATION share/bash-completion/completions RENAME sfxpack)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${sfx_changelog}
        DESTINATION share/doc/sfxpack)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_CONTACT "The sfxstub authors <sfxpack@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The package's own revision: the package is not native to Debian, so its
# changelog is changelog.Debian.gz (packaging/changelog, whose newest entry
# must carry this version; tools/check-package checks it).
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# The versions of the libraries sfxpack links, from dpkg-shlibdeps, so that
# the package does not install where it cannot run. libdeflate is linked
# statically, CLI11 is compiled in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# ctest --preset release: the installed copy packs with its stubs, and the
# package is sound (contents, lintian, unpacked into a scratch root).
enable_testing()
add_test(NAME installed_sfxpack_packs
         COMMAND ${CMAKE_SOURCE_DIR}/tools/check-install ${CMAKE_BINARY_DIR})
add_test(NAME debian_package_is_sound
         COMMAND ${CMAKE_SOURCE_DIR}/tools/check-package ${CMAKE_BINARY_DIR})
