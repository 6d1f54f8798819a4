// Reading the listing order the page sends with list_dir_columns.
#pragma once

#include "app/args.h"
#include "core/entries/listing_order.h"

namespace tessel {

template <>
struct ArgDecoder<ListingOrder> {
  static Result<ListingOrder> decode(const JsonValue& v);
};

}  // namespace tessel
