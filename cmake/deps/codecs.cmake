# The codec libraries: OpenSSL's libcrypto for MD5, SHA-1, SHA-256 and
# SHA-512 (SHA-NI and AVX2 code paths), ISA-L for CRC-32 (carry-less
# multiply when the processor has it, a table otherwise) and libzip for the
# text of office documents (deflate and stored members, CRC checked on
# every whole read). They are linked only to the codec module, which the
# program carries inside itself and loads on first use (core/codecs/).
pkg_check_modules(CODEC_CRYPTO REQUIRED IMPORTED_TARGET libcrypto)
pkg_check_modules(CODEC_ISAL REQUIRED IMPORTED_TARGET libisal)
pkg_check_modules(CODEC_ZIP REQUIRED IMPORTED_TARGET libzip)

add_library(tessel_codecs MODULE ${CMAKE_SOURCE_DIR}/core/codecs/module/codec_module.cpp
            ${CMAKE_SOURCE_DIR}/platform/posix/digest_openssl.cpp)
target_include_directories(tessel_codecs PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(tessel_codecs PRIVATE PkgConfig::CODEC_CRYPTO PkgConfig::CODEC_ISAL PkgConfig::CODEC_ZIP)
set_target_properties(tessel_codecs PROPERTIES
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/module OUTPUT_NAME tessel_codecs PREFIX "" SUFFIX ".so")
target_link_options(tessel_codecs PRIVATE -Wl,--no-undefined)

tessel_embed_module(tessel_codecs codec)

# The rest of the program sees the libraries' headers only.
target_include_directories(tessel_core PUBLIC ${CODEC_CRYPTO_INCLUDE_DIRS} ${CODEC_ISAL_INCLUDE_DIRS} ${CODEC_ZIP_INCLUDE_DIRS})
target_link_libraries(tessel_core PUBLIC tessel_codecs_blob)
