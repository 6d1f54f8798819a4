// The codec module's only entry: the table of library functions (see
// core/codecs/codecs.h). Built as a shared module linked to the codec
// libraries; nothing else of Tessel is in it.

#include "core/codecs/codecs.h"

extern "C" __attribute__((visibility("default"))) const tessel::CodecTable* tessel_codec_table() {
  static const tessel::CodecTable table{
      tessel::platform::system_digests(),
      &crc32_gzip_refl,
      &zip_fdopen,     &zip_discard,     &zip_get_num_entries, &zip_get_name, &zip_stat_init,
      &zip_stat_index, &zip_fopen_index, &zip_fread,         &zip_fclose,
  };
  return &table;
}
