// The geometric tables of the board: built once at start-up, read-only afterwards.
#include "board/bitboard.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

Bitboard SquareMask[64];
Bitboard NorthFile[64];
Bitboard SouthFile[64];
// The first index is a step: 0 to 7 are the compass directions, 8 to 15 the knight jumps. NoSquare
// marks a step off the board, and a ray walk must stop there, since 64 is not a valid second
// index.
uint8_t NextSquare[16][64];
Bitboard PawnAttacks[64][2];
Bitboard KnightAttacks[64];
Bitboard KingAttacks[64];
Bitboard BishopRays[64];
Bitboard RookRays[64];
// The squares strictly between two squares on a common line. Empty both for neighbours and for
// pairs on no common line, so Direction is needed to tell those apart.
Bitboard Between[64][64];
uint8_t Direction[64][64];
Bitboard Ray[64][8];
int32_t Distance[64][64];
Bitboard WhitePawnSquare[64];
Bitboard BlackPawnSquare[64];
Bitboard BishopAttackTable[64][512];
// 64 x 4096 entries of 8 bytes, 2 MiB in all; the bishop table takes 256 KiB.
Bitboard RookAttackTable[64][4096];
uint8_t BishopAttackCount[64][512];
uint8_t RookReachWeight[64][4096];
bool HasPopcntInstruction = false;
bool SliderIndexByExtract = false;

// Entry (fold x 0x78291ACF) >> 26 of the single-bit set of bit b holds the square 63 - b.
const uint8_t LsbTable[64] = {
    0,  33, 60, 31, 4,  49, 52, 30, 3,  39, 13, 54, 8,  44, 42, 29,
    2,  34, 61, 10, 12, 40, 22, 45, 7,  35, 62, 20, 17, 36, 63, 28,
    1,  32, 5,  59, 58, 14, 9,  57, 48, 11, 51, 23, 56, 21, 18, 47,
    38, 6,  15, 50, 53, 24, 55, 19, 43, 16, 25, 41, 46, 26, 27, 37,
};

// The index functions drop every occupied square outside the mask, so a mask has to hold each
// square where a piece can shorten a ray. The last square of a ray is not such a square: it is
// attacked whether occupied or not.
const Bitboard BishopMask[64] = {
    0x0040201008040200, 0x0020100804020000, 0x0050080402000000, 0x0028440200000000,
    0x0014224000000000, 0x000A102040000000, 0x0004081020400000, 0x0002040810204000,
    0x0000402010080400, 0x0000201008040200, 0x0000500804020000, 0x0000284402000000,
    0x0000142240000000, 0x00000A1020400000, 0x0000040810204000, 0x0000020408102000,
    0x0040004020100800, 0x0020002010080400, 0x0050005008040200, 0x0028002844020000,
    0x0014001422400000, 0x000A000A10204000, 0x0004000408102000, 0x0002000204081000,
    0x0020400040201000, 0x0010200020100800, 0x0008500050080400, 0x0044280028440200,
    0x0022140014224000, 0x00100A000A102000, 0x0008040004081000, 0x0004020002040800,
    0x0010204000402000, 0x0008102000201000, 0x0004085000500800, 0x0002442800284400,
    0x0040221400142200, 0x0020100A000A1000, 0x0010080400040800, 0x0008040200020400,
    0x0008102040004000, 0x0004081020002000, 0x0002040850005000, 0x0000024428002800,
    0x0000402214001400, 0x004020100A000A00, 0x0020100804000400, 0x0010080402000200,
    0x0004081020400000, 0x0002040810200000, 0x0000020408500000, 0x0000000244280000,
    0x0000004022140000, 0x00004020100A0000, 0x0040201008040000, 0x0020100804020000,
    0x0002040810204000, 0x0000020408102000, 0x0000000204085000, 0x0000000002442800,
    0x0000000040221400, 0x0000004020100A00, 0x0000402010080400, 0x0040201008040200,
};
const Bitboard RookMask[64] = {
    0x7E80808080808000, 0x3E40404040404000, 0x5E20202020202000, 0x6E10101010101000,
    0x7608080808080800, 0x7A04040404040400, 0x7C02020202020200, 0x7E01010101010100,
    0x007E808080808000, 0x003E404040404000, 0x005E202020202000, 0x006E101010101000,
    0x0076080808080800, 0x007A040404040400, 0x007C020202020200, 0x007E010101010100,
    0x00807E8080808000, 0x00403E4040404000, 0x00205E2020202000, 0x00106E1010101000,
    0x0008760808080800, 0x00047A0404040400, 0x00027C0202020200, 0x00017E0101010100,
    0x0080807E80808000, 0x0040403E40404000, 0x0020205E20202000, 0x0010106E10101000,
    0x0008087608080800, 0x0004047A04040400, 0x0002027C02020200, 0x0001017E01010100,
    0x008080807E808000, 0x004040403E404000, 0x002020205E202000, 0x001010106E101000,
    0x0008080876080800, 0x000404047A040400, 0x000202027C020200, 0x000101017E010100,
    0x00808080807E8000, 0x00404040403E4000, 0x00202020205E2000, 0x00101010106E1000,
    0x0008080808760800, 0x00040404047A0400, 0x00020202027C0200, 0x00010101017E0100,
    0x0080808080807E00, 0x0040404040403E00, 0x0020202020205E00, 0x0010101010106E00,
    0x0008080808087600, 0x0004040404047A00, 0x0002020202027C00, 0x0001010101017E00,
    0x008080808080807E, 0x004040404040403E, 0x002020202020205E, 0x001010101010106E,
    0x0008080808080876, 0x000404040404047A, 0x000202020202027C, 0x000101010101017E,
};

// Multipliers that map every relevant occupancy to an index of 9 (bishop) or 12 (rook) bits
// without two different attack sets sharing an index.
const uint64_t BishopMagic[64] = {
    0x20860C0021004200, 0x010A141006080100, 0x0001310A4C180020, 0x0A71000040012610,
    0x0C04950202140020, 0x0008120004086014, 0x5000842813002380, 0x200C100410201022,
    0x3109020082021100, 0x2006011002000982, 0x2100100128000C0A, 0x1C00121013401011,
    0x0000041004044020, 0x5111108020218001, 0x0009A00800710084, 0x3004102A004B0030,
    0x10100B00C4080020, 0x2510112080210008, 0x0040080640440100, 0x0828040C48800900,
    0x44400610C0440C01, 0x3000020025010080, 0x0044140014420148, 0x40410801121D0400,
    0x0008820060002400, 0x40CA401040420105, 0x0000410360021800, 0x8270020080823004,
    0x1000020080080082, 0x4021003102080800, 0x84418120000040C8, 0x0000100402424861,
    0x00080A0000090140, 0x2082014000041420, 0x540080A008028480, 0x000100B001004000,
    0x0424808038020002, 0x0404110001048004, 0x4001404101500200, 0x0200654101021202,
    0x0201010080221002, 0x002041000800B880, 0x0246008688040608, 0x0040920404200101,
    0x08414000E0120014, 0x1048401100104100, 0x0141080080242066, 0x080C020040A80100,
    0x0000282404040022, 0x0000061028403001, 0x016000A200424004, 0x00102198581008A0,
    0x01011040084D0010, 0x000002C400044600, 0xA004102021820010, 0x01021000E1202200,
    0x00008A8014020120, 0x0000080070040804, 0x801100A20D508090, 0x090104B0C1000220,
    0x2003088100800400, 0x4201A80004A00810, 0x00028481010E0000, 0x0406018083022002,
};
// These constants belong together with RookMask and the shift by 52 in RookIndex, which keeps the
// top 12 bits of the product (64 - 52 = 12). A change to any one of the three can make different
// attack sets collide.
const uint64_t RookMagic[64] = {
    0x1122208100C4240A, 0x0104500040840221, 0x0000010004000889, 0x0048014500089001,
    0x2000201006004002, 0x0022000810481422, 0x000050882200C84A, 0x030210800AC02101,
    0x0200002080410010, 0x0020010200004040, 0x0410810312884810, 0x00002200083011A0,
    0x2000201002082050, 0x822508248402000A, 0x0008122000A80010, 0x8000605140204010,
    0x8100800102500920, 0x0800481180C40010, 0x0020008802081008, 0x8211508400640085,
    0x0000500002010510, 0x9080100500423000, 0x0200200040601400, 0x20061000A0002000,
    0x2010080060080041, 0xA000100040080820, 0x0000110001080347, 0x2100040812080200,
    0x1400020800400420, 0x0000885400140420, 0x0000204889402010, 0x0008002001A01006,
    0x1020208020004488, 0x0010030028004080, 0x0200410810080082, 0x0004600808018040,
    0x3062000220218400, 0x04202000280A0010, 0x005200B002004800, 0x809C001040012140,
    0x0920004006229300, 0x380021C411000801, 0x0100070003008002, 0x02000A0004200204,
    0x0001B40804000204, 0x0600C20A00160208, 0x0210000440200204, 0x1400418010800120,
    0x890A050080008040, 0x1254801080204005, 0x0020080090448008, 0x0140208004000118,
    0x0011000500102002, 0x028A280042080048, 0x0082080100804090, 0x0140041140200800,
    0x2600014033810204, 0x4048008902080200, 0x01000E050000980C, 0x8080800800041006,
    0x0200084206000420, 0x0020002058100004, 0x0810001062419900, 0x1080054000118120,
};

namespace {

// Read in pairs with RowStep. Rows count down the board from rank 8, so north is row -1. The first
// eight entries must keep the order of Compass, since the direction loops use its values as
// indices here.
constexpr int FileStep[16] = {1, 1, 0, -1, -1, -1, 0, 1, 2, 1, -1, -2, -2, -1, 1, 2};
constexpr int RowStep[16] = {0, -1, -1, -1, 0, 1, 1, 1, -1, -2, -2, -1, 1, 2, 2, 1};

// East is the next higher square and so the next lower bit. A piece on the h-file would wrap to
// the a-file one rank down, which the mask clears: h8 is bit 56, and bit 55 is a7.
Bitboard ShiftEast(Bitboard set) { return (set >> 1) & ~FileABits; }
Bitboard ShiftWest(Bitboard set) { return (set << 1) & ~FileHBits; }

// The attack set of a slider walking the given directions until the first occupied square.
Bitboard SlideAttacks(int square, Bitboard occupancy, int firstDirection) {
  Bitboard attacks = 0;
  // Steps of 2 keep the parity of the first direction: starting at 0 walks the four straight
  // lines, at 1 the four diagonals.
  for (int direction = firstDirection; direction < 8; direction += 2) {
    for (int t = NextSquare[direction][square]; t != NoSquare; t = NextSquare[direction][t]) {
      attacks |= SquareBit(t);
      // Tested after the square is added, so the first blocker belongs to the attack set whatever
      // its colour. With a rook on a8 and a piece on c8, the walk east yields b8 and c8.
      if (occupancy & SquareBit(t)) break;
    }
  }
  return attacks;
}

// Each round adds one file on both sides within the same ranks, stopping at the board's edge.
// Shifting the already widened set back west adds nothing extra, since it only returns to squares
// the region holds.
Bitboard PawnSquareRegion(Bitboard region, int widenings) {
  for (int i = 0; i < widenings; ++i) {
    region |= ShiftEast(region);
    region |= ShiftWest(region);
  }
  return region;
}

}  // namespace

// Builds in dependency order: NextSquare for all squares first, because the ray walks of the
// second loop step from square to square, and the slider tables last, because SlideAttacks follows
// the same steps.
void InitTables() {
#if defined(__x86_64__) && !defined(__POPCNT__)
  HasPopcntInstruction = __builtin_cpu_supports("popcnt");
#endif
  for (int s = 0; s < 64; ++s) {
    SquareMask[s] = SquareBit(s);
    NorthFile[s] = SouthFile[s] = 0;
    for (int t = s - 8; t >= 0; t -= 8) NorthFile[s] |= SquareBit(t);
    for (int t = s + 8; t < 64; t += 8) SouthFile[s] |= SquareBit(t);
    for (int step = 0; step < 16; ++step) {
      // File and row are checked apart because a sum on the square number would wrap: one step
      // east of h8 (7) would give 8, which is a7.
      const int file = File(s) + FileStep[step], row = Row(s) + RowStep[step];
      NextSquare[step][s] =
          uint8_t(file >= 0 && file < 8 && row >= 0 && row < 8 ? row * 8 + file : NoSquare);
    }
  }

  for (int s = 0; s < 64; ++s) {
    auto stepSet = [s](int step) {
      return NextSquare[step][s] == NoSquare ? Bitboard(0) : SquareBit(NextSquare[step][s]);
    };
    // Indexed by the colour of the pawn standing on s. AttackersOf uses it in reverse, taking the
    // other colour's set from the target square to find the pawns that attack it.
    PawnAttacks[s][White] = stepSet(DirNorthEast) | stepSet(DirNorthWest);
    PawnAttacks[s][Black] = stepSet(DirSouthWest) | stepSet(DirSouthEast);
    KnightAttacks[s] = KingAttacks[s] = 0;
    for (int step = 8; step < 16; ++step) KnightAttacks[s] |= stepSet(step);
    for (int step = 0; step < 8; ++step) KingAttacks[s] |= stepSet(step);

    // Defaults for every pair; the ray walks below overwrite only the pairs that share a line.
    for (int t = 0; t < 64; ++t) {
      Between[s][t] = 0;
      Direction[s][t] = NoDirection;
      // The number of king moves on an empty board: from a8 to b6 it is max(1, 2) = 2.
      Distance[s][t] = std::max(std::abs(File(s) - File(t)), std::abs(Row(s) - Row(t)));
    }
    BishopRays[s] = RookRays[s] = 0;
    for (int d = 0; d < 8; ++d) {
      Bitboard passed = 0;
      for (int t = NextSquare[d][s]; t != NoSquare; t = NextSquare[d][t]) {
        Direction[s][t] = uint8_t(d);
        // Stored before t joins the set, which keeps both ends out. Going east from a8, the entry
        // for b8 is empty and the one for d8 holds b8 and c8.
        Between[s][t] = passed;
        passed |= SquareBit(t);
      }
      Ray[s][d] = passed;
      (IsDiagonal(d) ? BishopRays[s] : RookRays[s]) |= passed;
    }
  }

  for (int s = 0; s < 64; ++s) {
    // Row(s) is the number of single steps left to rank 8, so the region spans that many files to
    // each side, from the pawn's rank up to promotion. For a pawn on e5 (square 28, row 3) it is
    // files b to h on ranks 5 to 8.
    WhitePawnSquare[s] = PawnSquareRegion(NorthFile[s] | SquareBit(s), Row(s));
    BlackPawnSquare[s] = PawnSquareRegion(SouthFile[s] | SquareBit(s), 7 - Row(s));
  }

  SelectSliderIndex(HasFastExtract());
}

bool HasFastExtract() {
#if defined(__x86_64__) && !defined(TAVIN_PORTABLE)
  if (!__builtin_cpu_supports("bmi2")) return false;
  // AMD (and Hygon) processors before family 19h (Zen 3) run pext in microcode, slower than the
  // multiply it would replace.
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx)) return false;
  char vendor[12];
  // CPUID leaf 0 returns the vendor name in the order ebx, edx, ecx. The 12 bytes have no
  // terminating zero, hence memcmp with a length below.
  std::memcpy(vendor, &ebx, 4), std::memcpy(vendor + 4, &edx, 4), std::memcpy(vendor + 8, &ecx, 4);
  // memcmp is nonzero on a difference, so this returns for a processor that matches neither name.
  if (std::memcmp(vendor, "AuthenticAMD", 12) && std::memcmp(vendor, "HygonGenuine", 12)) return true;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  unsigned family = (eax >> 8) & 0xF;
  // The extended family counts only when the base field is full: 0xF + 0xA = 0x19 passes the test
  // below, 0xF + 0x8 = 0x17 does not.
  if (family == 0xF) family += (eax >> 20) & 0xFF;
  return family >= 0x19;
#else
  return false;
#endif
}

void SelectSliderIndex(bool extract) {
  // Set before the fill, because BishopIndex and RookIndex read it to choose the slot, and later
  // lookups must use the same layout. Asking for the extract where HasFastExtract denies it falls
  // back to the multiply. The tables are rewritten in place, so no lookup may run meanwhile.
  SliderIndexByExtract = extract && HasFastExtract();
  // Every subset of each mask once (the carry-rippler walk); under the magic index the slots
  // that a full count of 512 or 4096 would add only repeat these occupancies. The counts follow
  // the attack sets slot by slot, so an unwritten slot counts 0 like its set.
  for (int s = 0; s < 64; ++s) {
    // The a-file is the top bit of each byte, so shifting right by the file number moves it onto
    // the rook's file: for file 4, 0x80 becomes 0x08.
    const Bitboard ownFile = FileABits >> File(s);
    Bitboard occupancy = 0;
    do {
      const unsigned index = BishopIndex(s, occupancy);
      BishopAttackTable[s][index] = SlideAttacks(s, occupancy, 1);
      BishopAttackCount[s][index] = uint8_t(PopCount(BishopAttackTable[s][index]));
      // Steps to the next subset of the mask and returns to 0 after the full one. For a mask of
      // binary 1010 the order is 0000, 0010, 1000, 1010, then 0000 again. The empty set is both
      // start and end, hence the do-while, and the rook loop can start without a reset.
      occupancy = (occupancy - BishopMask[s]) & BishopMask[s];
    } while (occupancy);
    do {
      const unsigned index = RookIndex(s, occupancy);
      const Bitboard reach = SlideAttacks(s, occupancy, 0);
      RookAttackTable[s][index] = reach;
      // At most 14 + 7 = 21, on an empty board, so the sum fits a byte.
      RookReachWeight[s][index] = uint8_t(PopCount(reach) + PopCount(reach & ownFile));
      occupancy = (occupancy - RookMask[s]) & RookMask[s];
    } while (occupancy);
  }
}
