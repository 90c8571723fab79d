// The advanced compression of TD0: LZSS over a 4096-byte ring with matches of 3 to 60 bytes,
// literals and lengths coded by an adaptive Huffman tree of 314 symbols, distances by a fixed
// prefix code for their upper 6 bits and 6 bits as they are. Every symbol moves the tree, so
// decoding is serial; the plain loop defines it, and the fast decoder takes the same steps
// with fewer branches the processor cannot foresee.
#include "disk/lzhuf.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace disk {
namespace {

constexpr std::size_t ring = 4096;
constexpr std::size_t first_put = ring - 60;  // where the ring is first written
constexpr std::size_t chars = 314;            // 256 bytes and the match lengths 3 to 60
constexpr std::size_t table = 2 * chars - 1;  // the nodes
constexpr std::size_t root = table - 1;
constexpr std::uint16_t max_freq = 0x8000;

// The tree as an array of nodes in order of their counts: a node's count, its children (a pair
// of positions, the first even) or, from `table` on, a leaf's symbol plus `table`; and every
// node's parent, a leaf's found at `table` plus its symbol. A node whose count passes the next
// node's moves past every node of its old count, which keeps the order.
struct Tree {
    // Past the root a count no node reaches, repeated for the fast decoder's 8-wide look.
    std::array<std::uint16_t, table + 16> freq{};
    std::array<std::uint16_t, table> son{};
    // Past the leaves, a slot that the fast decoder's moves write to where a leaf has no second
    // child.
    std::array<std::uint16_t, table + chars + 1> parent{};

    Tree() {
        for (std::size_t s = 0; s < chars; ++s) {
            freq[s] = 1;
            son[s] = static_cast<std::uint16_t>(s + table);
            parent[s + table] = static_cast<std::uint16_t>(s);
        }
        for (std::size_t i = 0, j = chars; j <= root; i += 2, ++j) {
            freq[j] = static_cast<std::uint16_t>(freq[i] + freq[i + 1]);
            son[j] = static_cast<std::uint16_t>(i);
            parent[i] = parent[i + 1] = static_cast<std::uint16_t>(j);
        }
        std::fill(freq.begin() + table, freq.end(), std::uint16_t{0xFFFF});
        parent[root] = 0;
    }

    // When the root's count reaches max_freq: every leaf's count halved, the tree built anew.
    void reconstruct() {
        std::size_t j = 0;
        for (std::size_t i = 0; i < table; ++i) {
            if (son[i] >= table) {
                freq[j] = static_cast<std::uint16_t>((freq[i] + 1) / 2);
                son[j] = son[i];
                ++j;
            }
        }
        for (std::size_t i = 0, k = chars; k < table; i += 2, ++k) {
            const std::uint16_t f = static_cast<std::uint16_t>(freq[i] + freq[i + 1]);
            std::size_t l = k - 1;
            while (f < freq[l]) --l;
            ++l;
            for (std::size_t m = k; m > l; --m) {
                freq[m] = freq[m - 1];
                son[m] = son[m - 1];
            }
            freq[l] = f;
            son[l] = static_cast<std::uint16_t>(i);
        }
        for (std::size_t i = 0; i < table; ++i) {
            const std::size_t k = son[i];
            parent[k] = static_cast<std::uint16_t>(i);
            if (k < table) parent[k + 1] = static_cast<std::uint16_t>(i);
        }
    }
};

// A distance's first byte: the bits its code takes (the first 8 and up to 6 more) and its
// upper 6 bits. 32 bytes give 0, then 16 each for 1 to 3, 8 each for 4 to 11, 4 each for 12
// to 23, 2 each for 24 to 47, 1 each for 48 to 63.
constexpr std::array<unsigned, 16> code_lengths{3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7, 7, 8};
constexpr unsigned upper_bits(unsigned b) {
    if (b < 0x20) return 0;
    if (b < 0x50) return 1 + (b - 0x20) / 16;
    if (b < 0x90) return 4 + (b - 0x50) / 8;
    if (b < 0xC0) return 12 + (b - 0x90) / 4;
    if (b < 0xF0) return 24 + (b - 0xC0) / 2;
    return 48 + (b - 0xF0);
}

// The loop: a bit at a time, the tree walked from the root to a leaf and updated from the leaf
// to the root.
class Plain {
public:
    Plain(const std::uint8_t* in, std::size_t size) : in_(in), size_(size) { ring_.fill(0x20); }

    Bytes all(std::size_t limit) {
        Bytes out;
        while (bit_ < 8 * size_ && out.size() < limit) {
            const unsigned s = symbol();
            if (s < 256) {
                put(out, static_cast<std::uint8_t>(s));
                continue;
            }
            const std::size_t start = (r_ - distance() - 1) & (ring - 1);
            for (std::size_t k = 0; k < s - 253; ++k) put(out, ring_[(start + k) & (ring - 1)]);
        }
        return out;
    }

private:
    void put(Bytes& out, std::uint8_t x) {
        out.push_back(x);
        ring_[r_] = x;
        r_ = (r_ + 1) & (ring - 1);
    }

    unsigned bit() {
        const std::size_t at = bit_ / 8;
        const unsigned b = at < size_ ? (in_[at] >> (7 - bit_ % 8)) & 1u : 0u;
        ++bit_;
        return b;
    }

    unsigned symbol() {
        std::size_t x = t_.son[root];
        while (x < table) x = t_.son[x + bit()];
        const unsigned s = static_cast<unsigned>(x - table);
        update(s);
        return s;
    }

    std::size_t distance() {
        unsigned b = 0;
        for (int k = 0; k < 8; ++k) b = b << 1 | bit();
        const unsigned u = upper_bits(b);
        const unsigned length = code_lengths[b >> 4];
        for (unsigned k = 2; k < length; ++k) b = (b << 1 | bit()) & 0xFF;
        return std::size_t{u} * 64 + (b & 0x3F);
    }

    void update(unsigned s) {
        if (t_.freq[root] == max_freq) t_.reconstruct();
        std::size_t c = t_.parent[s + table];
        do {
            const std::uint16_t k = ++t_.freq[c];
            if (k > t_.freq[c + 1]) {
                std::size_t l = c + 1;
                while (k > t_.freq[l + 1]) ++l;
                t_.freq[c] = t_.freq[l];
                t_.freq[l] = k;
                const std::size_t i = t_.son[c];
                t_.parent[i] = static_cast<std::uint16_t>(l);
                if (i < table) t_.parent[i + 1] = static_cast<std::uint16_t>(l);
                const std::size_t j = t_.son[l];
                t_.son[l] = static_cast<std::uint16_t>(i);
                t_.parent[j] = static_cast<std::uint16_t>(c);
                if (j < table) t_.parent[j + 1] = static_cast<std::uint16_t>(c);
                t_.son[c] = static_cast<std::uint16_t>(j);
                c = l;
            }
            c = t_.parent[c];
        } while (c != 0);
    }

    const std::uint8_t* in_;
    std::size_t size_;
    std::size_t bit_ = 0;
    std::array<std::uint8_t, ring> ring_{};
    std::size_t r_ = first_put;
    Tree t_;
};

// The fast decoder's tree: the plain steps, with the first `top_bits` levels below the root
// looked up in a table, the end of a run of equal counts found 8 counts at a time, and the
// second child's parent written without a branch.
//
// The table depends only on the children of the nodes it passes, and those stand at or above
// `top_floor` in the array; a move between two nodes below it changes none of them, so the
// table is built again only after a move that reaches it (about one symbol in 500 on a real
// image) and after a reconstruction.
class FastTree : public Tree {
public:
    static constexpr unsigned top_bits = 4;

    FastTree() { build_top(); }

    // The first entry of the walk for the next top_bits bits: a node's children (or a leaf)
    // in the low 16 bits, the bits taken to reach it above them.
    [[nodiscard]] std::uint32_t top_entry(unsigned bits) const { return top_[bits]; }

    void update(unsigned s) {
        if (freq[root] == max_freq) {
            reconstruct();
            build_top();
        }
        bool top_moved = false;
        std::size_t c = parent[s + table];
        do {
            const std::uint16_t k = ++freq[c];
            if (k > freq[c + 1]) {
                // The counts stand in order and freq[c + 1] is k - 1: the run of k - 1 ends
                // where the first count of 8 that is not below k is.
                std::size_t l = c + 1;
                for (;;) {
                    unsigned below = 0;
                    for (std::size_t j = 1; j <= 8; ++j) below += freq[l + j] < k ? 1u : 0u;
                    l += below;
                    if (below < 8) break;
                }
                freq[c] = freq[l];
                freq[l] = k;
                const std::size_t i = son[c];
                parent[i] = static_cast<std::uint16_t>(l);
                parent[i < table ? i + 1 : table + chars] = static_cast<std::uint16_t>(l);
                const std::size_t j = son[l];
                son[l] = static_cast<std::uint16_t>(i);
                parent[j] = static_cast<std::uint16_t>(c);
                parent[j < table ? j + 1 : table + chars] = static_cast<std::uint16_t>(c);
                son[c] = static_cast<std::uint16_t>(j);
                top_moved = top_moved || l >= top_floor_;
                c = l;
            }
            c = parent[c];
        } while (c != 0);
        if (top_moved) build_top();
    }

private:
    void build_top() {
        top_floor_ = root;
        fill_top(son[root], 0, 0);
    }

    // The entries under the `depth` bits `code` that lead to the children `x` (or leaf).
    void fill_top(std::size_t x, unsigned depth, unsigned code) {
        if (x >= table || depth == top_bits) {
            const unsigned shift = top_bits - depth;
            for (unsigned v = 0; v < 1u << shift; ++v) {
                top_[code << shift | v] = static_cast<std::uint32_t>(x | std::size_t{depth} << 16);
            }
            return;
        }
        top_floor_ = std::min(top_floor_, x);
        fill_top(son[x], depth + 1, code << 1);
        fill_top(son[x + 1], depth + 1, code << 1 | 1);
    }

    std::array<std::uint32_t, 1u << top_bits> top_{};
    std::size_t top_floor_ = root;
};

// The fast decoder's bits: a 64-bit word filled 8 bytes at a time, bits past the end read as
// 0 as the loop reads them.
class Bits {
public:
    Bits(const std::uint8_t* in, std::size_t size) : in_(in), size_(size) {}

    // At least 57 bits in the word from here.
    void fill() {
        if (next_ + 8 <= size_) {
            std::uint64_t w = 0;
            for (std::size_t k = 0; k < 8; ++k) w = w << 8 | in_[next_ + k];
            word_ |= w >> held_;
            const unsigned whole = (63 - held_) / 8;  // the bytes of w now wholly in the word
            next_ += whole;
            held_ += 8 * whole;
            return;
        }
        while (held_ <= 56) {
            word_ |= std::uint64_t{next_ < size_ ? in_[next_] : 0u} << (56 - held_);
            ++next_;
            held_ += 8;
        }
    }
    [[nodiscard]] unsigned peek(unsigned count) const { return static_cast<unsigned>(word_ >> (64 - count)); }
    [[nodiscard]] unsigned first() const { return static_cast<unsigned>(word_ >> 63); }
    void take(unsigned count) {
        word_ <<= count;
        held_ -= count;
        taken_ += count;
    }
    [[nodiscard]] std::size_t taken() const { return taken_; }

private:
    const std::uint8_t* in_;
    std::size_t size_;
    std::size_t next_ = 0;
    std::uint64_t word_ = 0;
    unsigned held_ = 0;
    std::size_t taken_ = 0;
};

constexpr std::array<std::uint8_t, 256> upper_bits_of = [] {
    std::array<std::uint8_t, 256> u{};
    for (unsigned b = 0; b < 256; ++b) u[b] = static_cast<std::uint8_t>(upper_bits(b));
    return u;
}();

}  // namespace

Bytes lzhuf_plain(const std::uint8_t* in, std::size_t size, std::size_t limit) { return Plain(in, size).all(limit); }

Bytes lzhuf(const std::uint8_t* in, std::size_t size, std::size_t limit) {
    // The output follows a ring's worth of the spaces the ring starts with, so that a match
    // reaches back into the output itself; a match writes at most 60 bytes.
    constexpr std::size_t margin = 64;
    Bytes out(ring + std::min(2 * size, limit) + margin);
    std::fill(out.begin(), out.begin() + ring, std::uint8_t{0x20});
    std::size_t o = ring;
    FastTree t;
    Bits bits(in, size);
    const std::size_t end = 8 * size;
    while (bits.taken() < end && o - ring < limit) {
        if (out.size() < o + margin) out.resize(2 * out.size());
        bits.fill();
        const std::uint32_t top = t.top_entry(bits.peek(FastTree::top_bits));
        std::size_t x = top & 0xFFFF;
        bits.take(top >> 16);
        // No leaf lies deeper than about 22 levels (a count of 0x8000 at the root allows no
        // more), so one more fill is all the walk ever needs.
        for (unsigned steps = 0; x < table; ++steps) {
            if (steps == 48) {
                bits.fill();
                steps = 0;
            }
            x = t.son[x + bits.first()];
            bits.take(1);
        }
        const unsigned s = static_cast<unsigned>(x - table);
        t.update(s);
        if (s < 256) {
            out[o++] = static_cast<std::uint8_t>(s);
            continue;
        }
        bits.fill();
        const unsigned first = bits.peek(8);
        const unsigned length = code_lengths[first >> 4];
        const unsigned low = bits.peek(6 + length) & 0x3F;
        bits.take(6 + length);
        const std::size_t distance = std::size_t{upper_bits_of[first]} * 64 + low;
        const std::size_t from = o - distance - 1;
        const std::size_t count = s - 253;
        for (std::size_t k = 0; k < count; ++k) out[o + k] = out[from + k];
        o += count;
    }
    out.resize(o);
    out.erase(out.begin(), out.begin() + ring);
    return out;
}

}  // namespace disk
