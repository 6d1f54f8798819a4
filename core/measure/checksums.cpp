#include "core/measure/checksums.h"

#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/codecs/codecs.h"
#include "core/entries/entry.h"
#include "platform/dir_handle.h"
#include "platform/read_file.h"

namespace tessel {

namespace {

std::string hex(const unsigned char* bytes, size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(n * 2, '0');
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  return out;
}

// One digest of the system's digest library; the table outlives every digest.
class Digest {
 public:
  Digest(const CodecTable& lib, platform::DigestKind kind) : lib_(lib.digests), state_(lib_.start(kind)) {
    if (!state_) throw std::runtime_error("the digest library failed to start");
  }
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;
  ~Digest() { lib_.end(state_); }
  void update(const unsigned char* p, size_t n) { lib_.update(state_, p, n); }
  std::string finish() {
    unsigned char out[platform::kMaxDigestSize];
    size_t len = lib_.finish(state_, out);
    return hex(out, len);
  }

 private:
  const platform::DigestFunctions& lib_;
  platform::DigestState* state_;
};

// The digests, in two groups of about equal cost (MD5 and SHA-512 are the
// slow ones), so that two threads finish each piece at about the same time.
struct GroupA {
  explicit GroupA(const CodecTable& lib) : lib(lib), md5(lib, platform::DigestKind::Md5), sha1(lib, platform::DigestKind::Sha1) {}
  const CodecTable& lib;
  Digest md5;
  Digest sha1;
  uint32_t crc = 0;
  void update(const unsigned char* p, size_t n) {
    md5.update(p, n);
    sha1.update(p, n);
    crc = lib.crc32_gzip_refl(crc, p, n);
  }
};
struct GroupB {
  explicit GroupB(const CodecTable& lib) : sha256(lib, platform::DigestKind::Sha256), sha512(lib, platform::DigestKind::Sha512) {}
  Digest sha256;
  Digest sha512;
  void update(const unsigned char* p, size_t n) {
    sha256.update(p, n);
    sha512.update(p, n);
  }
};

// Hands pieces from the reading thread to the helper: piece k lives in
// buffer k % 2; the reader may fill a buffer again once the helper is done
// with the piece that was in it.
class Handoff {
 public:
  void post(size_t len) {
    std::lock_guard lock(m_);
    lens_.push_back(len);
    cv_.notify_all();
  }
  // The helper's next piece length (SIZE_MAX ends it).
  size_t take(size_t k) {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return lens_.size() > k; });
    return lens_[k];
  }
  void done_one() {
    std::lock_guard lock(m_);
    ++done_;
    cv_.notify_all();
  }
  void wait_done(size_t count) {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return done_ >= count; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<size_t> lens_;
  size_t done_ = 0;
};

constexpr size_t kEnd = SIZE_MAX;
// Below this a second thread costs more than it saves.
constexpr uint64_t kTwoThreadsFrom = 4 * kChecksumBuffer;

}  // namespace

Result<Checksums> checksums(const std::string& path) {
  auto opened = platform::ReadFile::open(path);
  if (!opened) return fail(io_error_message(opened.error(), path));
  platform::ReadFile file = std::move(opened).value();

  auto lib = codecs();
  if (!lib) return fail(lib.error());
  GroupA a(**lib);
  GroupB b(**lib);
  uint64_t size = 0;
  std::optional<platform::SysError> error;
  const bool two = std::thread::hardware_concurrency() >= 2 && file.size_at_open() >= kTwoThreadsFrom;
  if (!two) {
    std::vector<unsigned char> buf(kChecksumBuffer);
    for (;;) {
      auto got = file.read(buf.data(), buf.size());
      if (!got) return fail(error_text(got.error()));
      if (*got == 0) break;
      a.update(buf.data(), *got);
      b.update(buf.data(), *got);
      size += *got;
    }
  } else {
    std::array<std::vector<unsigned char>, 2> bufs{std::vector<unsigned char>(kChecksumBuffer),
                                                   std::vector<unsigned char>(kChecksumBuffer)};
    Handoff handoff;
    std::thread helper([&] {
      for (size_t k = 0;; ++k) {
        size_t len = handoff.take(k);
        if (len == kEnd) return;
        b.update(bufs[k % 2].data(), len);
        handoff.done_one();
      }
    });
    for (size_t k = 0;; ++k) {
      if (k >= 2) handoff.wait_done(k - 1);  // the helper is done with piece k - 2
      auto& buf = bufs[k % 2];
      auto got = file.read(buf.data(), buf.size());
      if (!got || *got == 0) {
        if (!got) error = got.error();
        handoff.post(kEnd);
        break;
      }
      handoff.post(*got);
      a.update(buf.data(), *got);
      size += *got;
    }
    helper.join();
    if (error) return fail(error_text(*error));
  }

  Checksums out;
  out.md5 = a.md5.finish();
  out.sha1 = a.sha1.finish();
  out.sha256 = b.sha256.finish();
  out.sha512 = b.sha512.finish();
  unsigned char crc[4] = {static_cast<unsigned char>(a.crc >> 24), static_cast<unsigned char>(a.crc >> 16),
                          static_cast<unsigned char>(a.crc >> 8), static_cast<unsigned char>(a.crc)};
  out.crc32 = hex(crc, 4);
  out.size = size;
  return out;
}

}  // namespace tessel
