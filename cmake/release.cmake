# The release build (preset "release"): an optimized sfxpack together with
# the i686 and x86-64 stubs, each built by its mingw toolchain in a build of
# its own below this one. `cmake --install` puts sfxpack in bin/ and the
# stubs in share/sfxpack/, where sfxpack looks for them; `cpack` makes a
# Debian package of that.
include(ExternalProject)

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
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${stub_dir} --target sfxstub
    # Beside the built sfxpack too, so that it finds them before installing.
    INSTALL_COMMAND ${CMAKE_COMMAND} -E copy ${stub_dir}/sfxstub.exe
                    ${CMAKE_BINARY_DIR}/sfxstub-${arch}.exe
    BUILD_ALWAYS ON)
  add_dependencies(sfxpack sfxstub_${arch})
  install(FILES ${stub_dir}/sfxstub.exe DESTINATION share/sfxpack RENAME sfxstub-${arch}.exe)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sfxpack)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Packs a folder into a self-extracting installer for Windows")
set(CPACK_PACKAGE_CONTACT "sfxpack maintainers <sfxpack@localhost>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# libdeflate is linked statically; zlib and the C++ runtime are not.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, zlib1g")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)

# ctest --test-dir build/release: the installed copy packs with its stubs.
enable_testing()
add_test(NAME installed_sfxpack_packs
         COMMAND ${CMAKE_SOURCE_DIR}/tools/check-install ${CMAKE_BINARY_DIR})
