# Search and analysis: OpenSSL's libcrypto for MD5, SHA-1, SHA-256 and
# SHA-512 (SHA-NI and AVX2 code paths), ISA-L for CRC-32 (carry-less
# multiply when the processor has it, a table otherwise).
pkg_check_modules(ANALYSIS_CRYPTO REQUIRED IMPORTED_TARGET libcrypto)
pkg_check_modules(ANALYSIS_ISAL REQUIRED IMPORTED_TARGET libisal)
target_link_libraries(tessel_core PUBLIC PkgConfig::ANALYSIS_CRYPTO PkgConfig::ANALYSIS_ISAL)
