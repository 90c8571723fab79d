/*
 * Times ref::Lzhuf on the file named by the first argument and prints the size of the result and
 * the mean time of 50 runs. With FAST defined, fast::decode gets the same bytes, from offset 12
 * on, and its result is compared with the reference's. One untimed call precedes each timed loop.
 */
#include "ref.hpp"
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#ifdef FAST
#include "fast.hpp"
#endif
int main(int argc, char** argv) {
    std::ifstream f(argv[1], std::ios::binary);
    Bytes in((std::istreambuf_iterator<char>(f)), {});
    Bytes r = ref::Lzhuf(in.data() + 12, in.size() - 12).all();
    auto t0 = std::chrono::steady_clock::now();
    int n = 50;
    for (int i = 0; i < n; ++i) r = ref::Lzhuf(in.data() + 12, in.size() - 12).all();
    auto t1 = std::chrono::steady_clock::now();
    std::printf("ref %zu bytes %.3f ms\n", r.size(), std::chrono::duration<double, std::milli>(t1 - t0).count() / n);
#ifdef FAST
    Bytes q = fast::decode(in.data() + 12, in.size() - 12);
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) q = fast::decode(in.data() + 12, in.size() - 12);
    t1 = std::chrono::steady_clock::now();
    std::printf("fast %zu bytes %.3f ms %s\n", q.size(), std::chrono::duration<double, std::milli>(t1 - t0).count() / n, q == r ? "same" : "DIFFERENT");
#endif
}
