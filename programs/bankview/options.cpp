// BANKVIEW's TYPE option and its warning about other arguments.
#include "bankview/options.hpp"

#include <string_view>

namespace banklist {

bool is_type_option(const char* argument) { return argument[0] == '/' && (argument[1] & ~0x20) == 'T'; }

converters::ParsedOptions<ListingOptions> read_listing_options(std::span<const char* const> extra_arguments) {
    converters::ParsedOptions<ListingOptions> parsed;
    bool refused = false;
    for (const char* option : extra_arguments) {
        if (std::string_view(option) == "--utf8") {
            parsed.output_charset = converters::Charset::cp437;
        } else if (is_type_option(option)) {
            parsed.options.show_type = true;
        } else if (!refused && !parsed.options.show_type) {
            // The first other argument, where the TYPE option would stand, is refused, and
            // shows the TYPE column all the same; later ones are ignored.
            parsed.warning = {"Invalid parameter ", option};
            parsed.options.show_type = true;
            refused = true;
        }
    }
    return parsed;
}

}  // namespace banklist
