/*
 * Turns the listing order object the page sends into a ListingOrder. It checks by, desc, weights
 * and digit in that order and fails with a message naming the first bad field. Other members are
 * never looked at. Each weight and the digit mark go through key_char.
 */
#include "app/listing_order_arg.h"

namespace tessel {

namespace {

constexpr unsigned kFirst = 0x20;

// A key character the page keeps in eight bits, above the end mark 0.
Result<uint8_t> key_char(const JsonValue& v, const char* what) {
  // Anything not an unsigned integer, such as -1 or 2.0, fails IsUint(), and values up to kFirst
  // fail the next check, so 33 is the smallest accepted.
  if (!v.IsUint() || v.GetUint() <= kFirst || v.GetUint() > 0xff) {
    return fail(std::string(what) + ": expected a number from 33 to 255");
  }
  return static_cast<uint8_t>(v.GetUint());
}

}  // namespace

Result<ListingOrder> ArgDecoder<ListingOrder>::decode(const JsonValue& v) {
  if (!v.IsObject()) return fail(std::string("expected an object"));
  ListingOrder order;
  auto by = v.FindMember("by");
  if (by == v.MemberEnd() || !by->value.IsString()) return fail(std::string("field by: expected text"));
  const std::string_view key(by->value.GetString(), by->value.GetStringLength());
  if (key == "name") {
    order.key = ListingOrder::Key::Name;
  } else if (key == "type") {
    order.key = ListingOrder::Key::Type;
  } else if (key == "modified") {
    order.key = ListingOrder::Key::Modified;
  } else {
    return fail(std::string("field by: expected name, type or modified"));
  }
  auto desc = v.FindMember("desc");
  if (desc == v.MemberEnd() || !desc->value.IsBool()) return fail(std::string("field desc: expected true or false"));
  order.desc = desc->value.GetBool();
  auto weights = v.FindMember("weights");
  // The array must hold exactly as many numbers as order.weight has slots; one too many or too few
  // fails before any element is read.
  if (weights == v.MemberEnd() || !weights->value.IsArray() || weights->value.Size() != order.weight.size()) {
    return fail(std::string("field weights: expected 95 numbers"));
  }
  for (rapidjson::SizeType i = 0; i < weights->value.Size(); ++i) {
    auto w = key_char(weights->value[i], "field weights");
    if (!w) return fail(w.error());
    order.weight[i] = *w;
  }
  auto mark = v.FindMember("digit");
  // A missing digit has its own message; a present but out-of-range one gets key_char's message.
  if (mark == v.MemberEnd()) return fail(std::string("missing field digit"));
  auto d = key_char(mark->value, "field digit");
  if (!d) return fail(d.error());
  order.digit_mark = *d;
  return order;
}

}  // namespace tessel
