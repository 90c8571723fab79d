// BANKVIEW's arguments after the two file names, and its program on the console frame.
#pragma once

#include <span>

#include "bank/catalogue.hpp"
#include "bankview/profile.hpp"
#include "frame/frame.hpp"

namespace banklist {

// Whether the third argument is the TYPE option: "/" and then "T" or "t", whatever follows.
[[nodiscard]] bool is_type_option(const char* argument);

// BANKVIEW's arguments after the two file names: the TYPE option turns the TYPE column on,
// --utf8 writes the listing in UTF-8, and the first other one, where the TYPE option would
// stand, is warned about as "Invalid parameter ARG" and turns the column on all the same.
// Further ones are ignored.
[[nodiscard]] converters::ParsedOptions<ListingOptions> read_listing_options(
    std::span<const char* const> extra_arguments);

inline constexpr converters::ProfileWithOptions<ListingOptions> bankview_program{converters::bankview_profile,
                                                                                 read_listing_options};

}  // namespace banklist
