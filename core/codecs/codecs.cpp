#include "core/codecs/codecs.h"

#include <mutex>
#include <string>

#include "platform/embedded_module.h"

#if defined(_WIN32)

// On Windows every library is linked statically into the program, the
// codec module's entry with them: nothing to load.
extern "C" const tessel::CodecTable* tessel_codec_table();

namespace tessel {

Result<const CodecTable*> codecs() { return tessel_codec_table(); }

}  // namespace tessel

#else

// The module's bytes, placed in the program by codec_module.S.
extern "C" const char tessel_codec_module[];
extern "C" const char tessel_codec_module_end[];

namespace tessel {

Result<const CodecTable*> codecs() {
  static std::once_flag once;
  static const CodecTable* table = nullptr;
  static std::string problem;
  std::call_once(once, [] {
    auto module = platform::load_embedded_module("tessel-codecs", tessel_codec_module, tessel_codec_module_end);
    if (!module) {
      problem = module.error();
      return;
    }
    auto entry = reinterpret_cast<const CodecTable* (*)()>(platform::module_symbol(*module, "tessel_codec_table"));
    if (!entry) {
      problem = "the codec module has no entry";
      return;
    }
    table = entry();
  });
  if (!table) return fail("Tessel couldn't load its codec libraries: " + problem);
  return table;
}

}  // namespace tessel

#endif
