# Search and analysis: OpenSSL's libcrypto for MD5, SHA-1, SHA-256 and
# SHA-512 (SHA-NI and AVX2 code paths), ISA-L for CRC-32 (carry-less
# multiply when the processor has it, a table otherwise).
pkg_check_modules(ANALYSIS_CRYPTO REQUIRED IMPORTED_TARGET libcrypto)
pkg_check_modules(ANALYSIS_ISAL REQUIRED IMPORTED_TARGET libisal)
target_link_libraries(tessel_core PUBLIC PkgConfig::ANALYSIS_CRYPTO PkgConfig::ANALYSIS_ISAL)

# The filter language's libFuzzer target: cmake -DTESSEL_FUZZ=ON with clang,
# then build/wildcard_fuzz. Compiled from its sources so they are instrumented.
option(TESSEL_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(TESSEL_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_executable(wildcard_fuzz ${CMAKE_SOURCE_DIR}/core/wildcard/wildcard_fuzz.cc
                 ${CMAKE_SOURCE_DIR}/core/wildcard/wildcard.cpp ${CMAKE_SOURCE_DIR}/core/text/utf8.cpp)
  target_include_directories(wildcard_fuzz PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(wildcard_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(wildcard_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(wildcard_fuzz PRIVATE PkgConfig::ICU)
endif()
