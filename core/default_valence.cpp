#include "core/default_valence.h"

namespace core {

namespace {

// The first atomic number of groups 13 to 17 in each period from the second to the sixth.
constexpr int kPBlockStarts[] = {5, 13, 31, 49, 81};
constexpr int kPBlockWidth = 5;
constexpr int kFirstPBlockGroup = 13;
constexpr int kOctet = 8;

// 2 for boron to fluorine, 3 for aluminium to chlorine, and so on; 0 outside groups 13 to 17.
int periodOf(int element) {
    int period = 2;
    for (const int start : kPBlockStarts) {
        if (element >= start && element < start + kPBlockWidth) return period;
        ++period;
    }
    return 0;
}

}  // namespace

int mainGroupOf(int element) {
    for (const int start : kPBlockStarts)
        if (element >= start && element < start + kPBlockWidth) return kFirstPBlockGroup + element - start;
    return 0;
}

std::optional<int> defaultValence(int element, int charge) {
    const int group = mainGroupOf(element);
    if (group == 0) return std::nullopt;
    const int electrons = group - 10 - charge;
    if (electrons < 0 || electrons > kOctet) return std::nullopt;
    return electrons <= 4 ? electrons : kOctet - electrons;
}

std::optional<int> defaultHydrogens(int element, int charge, int bondValence, int radical) {
    const std::optional<int> lowest = defaultValence(element, charge);
    if (!lowest) return std::nullopt;
    const int used = bondValence + radical;
    if (used <= *lowest) return *lowest - used;
    // Beyond the second period an atom may expand its octet by pairs, up to all its valence electrons.
    if (periodOf(element) < 3) return std::nullopt;
    const int electrons = mainGroupOf(element) - 10 - charge;
    for (int valence = *lowest + 2; valence <= electrons; valence += 2)
        if (used <= valence) return valence - used;
    return std::nullopt;
}

}  // namespace core
