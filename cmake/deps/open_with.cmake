# The "Open with" chooser (`tessel open-with PATH`) is a small GTK3 program
# inside the tessel executable.
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
add_library(tessel_open_with STATIC ${CMAKE_SOURCE_DIR}/shell/open_with/open_with.cpp)
target_include_directories(tessel_open_with PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tessel_open_with PRIVATE PkgConfig::GTK3)
target_link_libraries(tessel PRIVATE tessel_open_with)
