// The stream of a TD0's advanced compression: LZSS with adaptive Huffman codes, decoded by its
// plain loop and by a faster decoder that gives the same bytes (see lzhuf.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "disk/disk.hpp"

namespace disk {

// The most a stream is decoded to: far more than any floppy's tracks.
inline constexpr std::size_t largest_stream = 8u << 20;

// Everything the `size` bytes at `in` decode to, until their bits are spent or the output has
// reached `limit` (which the match that reaches it may pass by up to 59 bytes). The loop that
// defines the decoding, a bit and a tree step at a time.
[[nodiscard]] Bytes lzhuf_plain(const std::uint8_t* in, std::size_t size, std::size_t limit = largest_stream);
// The same bytes, faster: the one TD0 images are read with.
[[nodiscard]] Bytes lzhuf(const std::uint8_t* in, std::size_t size, std::size_t limit = largest_stream);

}  // namespace disk
