/*
 * Gives whole-degree sines at two scales from quarter tables. quarter folds any angle to an index
 * 0 .. 90 and a sign. sin1024 and sin_wide look that index up, and scaled_sin multiplies by a
 * radius in 64 bits. kSinWideTurn is built at compile time from the same fold, for scans that need
 * many angles.
 */
#include "formation/sine.hpp"

#include <array>

#include "fixed/checked.hpp"

namespace kobrant {

namespace {

// Entry i is the sine of i degrees, rounded to the nearest integer, i = 0 .. 90.
constexpr std::array<std::int16_t, 91> kSin1024 = {0, 18, 36, 54, 71, 89, 107, 125, 143, 160, 178, 195, 213, 230, 248, 265, 282, 299, 316, 333, 350, 367, 384, 400, 416, 433, 449, 465, 481, 496, 512, 527, 543, 558, 573, 587, 602, 616, 630, 644, 658, 672, 685, 698, 711, 724, 737, 749, 761, 773, 784, 796, 807, 818, 828, 839, 849, 859, 868, 878, 887, 896, 904, 912, 920, 928, 935, 943, 949, 956, 962, 968, 974, 979, 984, 989, 994, 998, 1002, 1005, 1008, 1011, 1014, 1016, 1018, 1020, 1022, 1023, 1023, 1024, 1024};
constexpr std::array<std::int64_t, 91> kSinWide = {0, 18739379, 37473049, 56195305, 74900443, 93582766, 112236583, 130856211, 149435979, 167970228, 186453311, 204879599, 223243478, 241539355, 259761657, 277904834, 295963357, 313931728, 331804471, 349576144, 367241333, 384794656, 402230767, 419544355, 436730145, 453782903, 470697435, 487468587, 504091252, 520560366, 536870912, 553017922, 568996477, 584801711, 600428808, 615873009, 631129609, 646193961, 661061475, 675727625, 690187940, 704438018, 718473518, 732290163, 745883746, 759250125, 772385229, 785285058, 797945680, 810363241, 822533958, 834454122, 846120104, 857528349, 868675383, 879557810, 890172315, 900515665, 910584710, 920376381, 929887697, 939115760, 948057759, 956710970, 965072759, 973140576, 980911966, 988384560, 995556083, 1002424350, 1008987269, 1015242840, 1021189159, 1026824413, 1032146887, 1037154959, 1041847103, 1046221891, 1050277989, 1054014162, 1057429273, 1060522280, 1063292242, 1065738315, 1067859754, 1069655912, 1071126243, 1072270298, 1073087729, 1073578288, 1073741824};

// The quarter-table index of a whole angle and whether the value is negated.
struct Quarter {
  std::size_t index;
  bool negative;
};
// C++ % keeps the dividend's sign, so -90 becomes 270 after the add. For 200: negative, r = 20,
// giving -sin 20. For 135: r = 135, folded to index 45. For 270: negative, r = 90, giving -sin 90.
constexpr Quarter quarter(std::int32_t deg) {
  std::int32_t a = deg % 360;
  if (a < 0) a += 360;
  const bool negative = a >= 180;
  const std::int32_t r = negative ? a - 180 : a;
  return {static_cast<std::size_t>(r <= 90 ? r : 180 - r), negative};
}

// It holds 450 entries, so a cosine read at a + 90 stays in bounds for every a in 0 .. 359.
constexpr std::array<std::int64_t, 450> kSinWideTurn = [] {
  std::array<std::int64_t, 450> t{};
  for (std::int32_t d = 0; d < 450; ++d) {
    const Quarter q = quarter(d);
    t[static_cast<std::size_t>(d)] = q.negative ? -kSinWide[q.index] : kSinWide[q.index];
  }
  return t;
}();

}  // namespace

const std::int64_t* sin_wide_turn() { return kSinWideTurn.data(); }

std::int32_t sin1024(std::int32_t deg) {
  const Quarter q = quarter(deg);
  const std::int32_t v = kSin1024[q.index];
  return q.negative ? -v : v;
}

std::int32_t scaled_sin(std::int32_t r, std::int32_t deg, std::int32_t q) {
  // The product is taken in 64 bits, so any int32 r times a value up to 1024 fits. The quotient
  // truncates toward zero, and a negative q flips the sign.
  return checked_cast<std::int32_t>(checked_div(checked_mul<std::int64_t>(r, sin1024(deg)), std::int64_t{q}));
}

std::int64_t sin_wide(std::int32_t deg) {
  const Quarter q = quarter(deg);
  const std::int64_t v = kSinWide[q.index];
  return q.negative ? -v : v;
}

}  // namespace kobrant
