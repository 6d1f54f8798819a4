# The ZIP reader for office_text: libzip (deflate and stored members, CRC
# checked on every whole read).
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
target_link_libraries(tessel_core PUBLIC PkgConfig::LIBZIP)
