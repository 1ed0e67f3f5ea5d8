/*
 * Computes powers of ten: n = 5 (binary 101) multiplies 10 by 10^4.
 */
#include "ten_pow.h"

uint64_t TenPow::pow(uint64_t n) {
    uint64_t result = 1;
    uint64_t base = 10;
    while (n != 0) {
        if ((n & 1) != 0)
            result *= base;
        base *= base;
        n >>= 1;
    }
    return result;
}
