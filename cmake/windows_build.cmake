# What the Windows cross-build makes: ZEFOScale.dll, zefoscale-cli.exe, the
# hardware-free tests and a ZIP. The manager needs Qt, which Debian does not
# ship for Windows; the tool writes its CSV through the records side's plain
# C++ part instead and leaves the archive out.

# The C and C++ runtimes and the thread library go into each file, so the
# folder runs on a Windows machine as it is.
add_link_options(-static)

find_package(Threads REQUIRED)
enable_testing()

# GoogleTest from Debian's sources, built with the cross compiler.
set(ZEFO_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${ZEFO_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(target gtest gtest_main gmock gmock_main)
  if(NOT TARGET GTest::${target})
    add_library(GTest::${target} ALIAS ${target})
  endif()
endforeach()

add_subdirectory(library)
add_subdirectory(manager/records)
add_subdirectory(tools)
add_subdirectory(tests/windows)

install(TARGETS ZEFOScale zefoscale-cli RUNTIME DESTINATION . ARCHIVE DESTINATION lib)
install(FILES ${PROJECT_SOURCE_DIR}/library/include/zefoscale.h DESTINATION include)
set(CPACK_PACKAGE_NAME ZEFOScale)
set(CPACK_PACKAGE_VENDOR "ZEFO")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_GENERATOR ZIP)
include(CPack)
