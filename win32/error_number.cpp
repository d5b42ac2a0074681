/*
 * Maps a Win32 error code to the C runtime's errno value through one switch, calling nothing and
 * keeping no state.
 */
#include "win32/error_number.h"

namespace sfx {

namespace {

constexpr int kENOENT = 2;
constexpr int kEBADF = 9;
constexpr int kENOMEM = 12;
constexpr int kEACCES = 13;
constexpr int kEEXIST = 17;
constexpr int kEINVAL = 22;
constexpr int kEMFILE = 24;
constexpr int kENOSPC = 28;

}  // namespace

int PosixErrorNumber(uint32_t e) {
    switch (e) {
        case 2: case 3: case 15: case 18: case 53: case 67: case 161: case 206:
            return kENOENT;
        case 4:
            return kEMFILE;
        case 6:
            return kEBADF;
        case 8: case 14:
            return kENOMEM;
        case 80: case 183:
            return kEEXIST;
        case 112:
            return kENOSPC;
        case 5: case 16: case 65: case 82: case 83: case 108: case 132: case 158: case 167:
            return kEACCES;
        default:
            // Only codes without a case of their own reach this range, so 18 stays kENOENT while
            // 32 gives 13; 37 is past the end and gives 22.
            if (e >= 19 && e <= 36) return kEACCES;  // write-protect to sharing-buffer errors
            return kEINVAL;
    }
}

}  // namespace sfx
