#include "app/json_read.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <cassert>

namespace tessel {

namespace {

constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;

// RapidJSON's input stream over a view (its own streams want a NUL at the
// end, and a request may hold one inside).
class ViewStream {
 public:
  using Ch = char;
  explicit ViewStream(std::string_view text) : text_(text) {}
  Ch Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  Ch Take() { return pos_ < text_.size() ? text_[pos_++] : '\0'; }
  size_t Tell() const { return pos_; }
  // Output is never asked of an input stream that is not parsed in place.
  Ch* PutBegin() { assert(false); return nullptr; }
  void Put(Ch) { assert(false); }
  void Flush() {}
  size_t PutEnd(Ch*) { return 0; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

std::string too_deep_message() { return "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"; }

// Passes every event on to `next`, stopping the parse at the first object or
// array deeper than the limit.
template <class Next>
class DepthLimit {
 public:
  explicit DepthLimit(Next& next) : next_(next) {}
  bool too_deep() const { return too_deep_; }

  bool Null() { return next_.Null(); }
  bool Bool(bool b) { return next_.Bool(b); }
  bool Int(int i) { return next_.Int(i); }
  bool Uint(unsigned i) { return next_.Uint(i); }
  bool Int64(int64_t i) { return next_.Int64(i); }
  bool Uint64(uint64_t i) { return next_.Uint64(i); }
  bool Double(double d) { return next_.Double(d); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool copy) { return next_.RawNumber(s, n, copy); }
  bool String(const char* s, rapidjson::SizeType n, bool copy) { return next_.String(s, n, copy); }
  bool Key(const char* s, rapidjson::SizeType n, bool copy) { return next_.Key(s, n, copy); }
  bool StartObject() { return enter() && next_.StartObject(); }
  bool EndObject(rapidjson::SizeType n) {
    --depth_;
    return next_.EndObject(n);
  }
  bool StartArray() { return enter() && next_.StartArray(); }
  bool EndArray(rapidjson::SizeType n) {
    --depth_;
    return next_.EndArray(n);
  }

 private:
  bool enter() {
    if (++depth_ > kMaxJsonDepth) too_deep_ = true;
    return !too_deep_;
  }

  Next& next_;
  size_t depth_ = 0;
  bool too_deep_ = false;
};

// Records the top-level members of an object with the exact text of each
// value: it starts after the ':' that follows its key, and ends where the
// stream is when its last event arrives (a scalar has been read by then; the
// iterative parser reports the end of an object or array just before it
// reads the closing bracket).
class MemberScanner : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, MemberScanner> {
 public:
  MemberScanner(std::string_view text, const ViewStream& in) : text_(text), in_(in) {}

  bool not_object() const { return not_object_; }
  std::vector<RawMember>& members() { return members_; }

  bool Default() {  // every scalar value
    if (depth_ == 0) return refuse();
    if (depth_ == 1) record();
    return true;
  }
  bool Key(const char* s, rapidjson::SizeType n, bool) {
    if (depth_ == 1) {
      key_.assign(s, n);
      key_end_ = in_.Tell();
    }
    return true;
  }
  bool StartObject() {
    ++depth_;
    return true;
  }
  bool StartArray() {
    if (depth_ == 0) return refuse();
    ++depth_;
    return true;
  }
  bool EndObject(rapidjson::SizeType) { return leave(); }
  bool EndArray(rapidjson::SizeType) { return leave(); }

 private:
  bool refuse() {
    not_object_ = true;
    return false;
  }
  bool leave() {
    if (--depth_ == 1) record(1);
    return true;
  }
  void record(size_t unread = 0) {
    std::string_view value = text_.substr(key_end_, in_.Tell() + unread - key_end_);
    while (!value.empty() && (value.front() == ':' || value.front() == ' ' || value.front() == '\t' ||
                              value.front() == '\r' || value.front() == '\n')) {
      value.remove_prefix(1);
    }
    members_.push_back({key_, value});
  }

  std::string_view text_;
  const ViewStream& in_;
  size_t depth_ = 0;
  bool not_object_ = false;
  std::string key_;
  size_t key_end_ = 0;
  std::vector<RawMember> members_;
};

}  // namespace

Status<std::string> parse_json(std::string_view text, rapidjson::Document& doc) {
  ViewStream in(text);
  rapidjson::Reader reader;
  rapidjson::ParseResult result;
  bool too_deep = false;
  auto generate = [&](rapidjson::Document& target) {
    DepthLimit<rapidjson::Document> limited(target);
    result = reader.Parse<kParseFlags>(in, limited);
    too_deep = limited.too_deep();
    return !result.IsError();
  };
  doc.Populate(generate);
  if (too_deep) return fail(too_deep_message());
  if (result.IsError()) return fail(std::string(rapidjson::GetParseError_En(result.Code())));
  return Ok{};
}

Result<std::vector<RawMember>> raw_members(std::string_view text) {
  ViewStream in(text);
  rapidjson::Reader reader;
  MemberScanner scanner(text, in);
  DepthLimit<MemberScanner> limited(scanner);
  rapidjson::ParseResult result = reader.Parse<kParseFlags>(in, limited);
  if (scanner.not_object()) return fail(std::string("expected an object"));
  if (limited.too_deep()) return fail(too_deep_message());
  if (result.IsError()) return fail(std::string(rapidjson::GetParseError_En(result.Code())));
  return std::move(scanner.members());
}

}  // namespace tessel
