# GoogleTest from Debian's source package, built with whichever toolchain is
# active, so that the Windows tests link a gtest of their own.
set(SFX_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS ${SFX_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found at ${SFX_GTEST_SOURCE}: run tools/bootstrap")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${SFX_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
if(SFX_TARGET_WINDOWS)
  target_link_options(gtest PUBLIC -static)
endif()
include(GoogleTest)
