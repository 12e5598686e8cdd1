/*
 * Holds the fixed catalogue of 384 supported devices, Microchip PICs and serial EEPROMs from
 * eleven makers, and answers questions about them by name. Small constexpr builders fill each
 * CHIPINFO row from a few per-chip numbers plus values shared by every chip of that kind, and the
 * rows sit in one array viewed through a span. Every name query goes through FindChip's linear,
 * case-sensitive scan, and most per-field getters wrap it in Lookup, so a name that matches no row
 * yields a neutral value instead of an error. The table never changes, so the pointers and
 * references handed out stay valid for the whole run.
 */
#include "catalogue/DeviceTable.h"

#include <algorithm>
#include <array>

namespace korvane {
namespace {

// Each maker string is defined once, so every row of a maker and kManufacturers receive the very
// same pointer.
constexpr const char* kAtmel = "Atmel";
constexpr const char* kMicrochip = "Microchip";
constexpr const char* kFairchild = "Fairchild";
constexpr const char* kPhilips = "Philips";
constexpr const char* kSTMicroelectronics = "STMicroelectronics";
constexpr const char* kCatalyst = "Catalyst";
constexpr const char* kXicor = "Xicor";
constexpr const char* kRohm = "Rohm";
constexpr const char* kSamsung = "Samsung";
constexpr const char* kRamtron = "Ramtron";
constexpr const char* kIssi = "Issi";

// Manufacturers() hands this out as a span; the element count of 11 is fixed by the type, so
// adding a maker means changing both the count and the list.
constexpr std::array<const char*, 11> kManufacturers = {
    kAtmel, kMicrochip, kFairchild, kPhilips, kSTMicroelectronics, kCatalyst,
    kXicor, kRohm, kSamsung, kRamtron, kIssi,
};

// Passed by the EEPROM builders in the address positions where the PIC builders pass real HEX byte
// addresses; 0xFFFF is above every PIC base used here, the highest being 0x4200.
constexpr std::uint32_t kNoBase = 0xFFFF;
// One picture id shared by every EEPROM row, while PIC rows pass their own value (166, 168, 169 or
// 181).
constexpr std::uint32_t kEepromPicture = 170;
// Passed as the features value of every EEPROM row, so GetChipSpecFeatures returns 254 for any
// EEPROM and 255 only for a name in no row.
constexpr std::uint32_t kNoEditor = 254;

// The address fields and word width follow from the kind of chip; each builder fills them.
constexpr CHIPINFO Pic14(const char* name, std::uint32_t bitmap, std::uint32_t family,
                         std::uint32_t code, std::uint32_t data, std::uint32_t features,
                         std::uint8_t mode, std::uint32_t erase) {
    // The fixed 16, 0, 0x4200, 0x4000 and width 14 go into every Pic14 row; for example, PIC16F84
    // supplies only 2048, 64, feature set 1, mode 6 and erase mask 7 around them.
    return {bitmap, family, name, code, data, 16, 0, 0x4200, 0x4000,
            features, mode, erase, kMicrochip, 14};
}

// Differs from Pic14 only in its fixed values 2, 0x2000, 0x1FFE and width 12; every Pic12 row in
// the table passes a data size of 0.
constexpr CHIPINFO Pic12(const char* name, std::uint32_t bitmap, std::uint32_t family,
                         std::uint32_t code, std::uint32_t data, std::uint32_t features,
                         std::uint8_t mode, std::uint32_t erase) {
    return {bitmap, family, name, code, data, 2, 0, 0x2000, 0x1FFE,
            features, mode, erase, kMicrochip, 12};
}

// The chip size goes into the fifth position, where PIC builders pass data size, and the code
// position is 0; every 24-series row here uses a mode from 65 to 71 and erase mask 0.
constexpr CHIPINFO Eeprom24(const char* maker, const char* name, std::uint32_t size,
                            std::uint8_t mode, std::uint32_t erase) {
    return {kEepromPicture, 0, name, 0, size, 0, kNoBase, 0, kNoBase,
            kNoEditor, mode, erase, maker, 0};
}

// Same layout as Eeprom24 except the family value 1.
constexpr CHIPINFO Eeprom93x8(const char* maker, const char* name, std::uint32_t size,
                              std::uint8_t mode, std::uint32_t erase) {
    return {kEepromPicture, 1, name, 0, size, 0, kNoBase, 0, kNoBase,
            kNoEditor, mode, erase, maker, 0};
}

// Unlike the other EEPROM builders, the size goes into the fourth position, where PIC builders
// pass code size, the fifth is 0, the 0 and kNoBase pairs swap places, and the last value is 16.
constexpr CHIPINFO Eeprom93x16(const char* maker, const char* name, std::uint32_t size,
                               std::uint8_t mode, std::uint32_t erase) {
    return {kEepromPicture, 1, name, size, 0, 0, 0, kNoBase, kNoBase,
            kNoEditor, mode, erase, maker, 16};
}

// Microchip PICs first, then the serial EEPROMs by manufacturer, 24XX before 93XX.
// A plain array: deducing a std::array from 384 rows checks them in one fold expression,
// deeper than Clang allows.
constexpr CHIPINFO kRowTable[] = {
    Pic14("PIC16F627A", 169, 3, 2048, 128, 14, 5, 7),
    Pic14("PIC16F627", 169, 3, 2048, 128, 14, 5, 7),
    Pic14("PIC16F628A", 169, 3, 4096, 128, 15, 5, 7),
    Pic14("PIC16F628", 169, 3, 4096, 128, 15, 5, 7),
    Pic14("PIC16F648A", 169, 3, 8192, 256, 28, 11, 7),
    Pic14("PIC16CR84", 169, 3, 2048, 64, 2, 4, 2),
    Pic14("PIC16CR83", 169, 3, 1024, 64, 2, 4, 2),
    Pic14("PIC16F84", 169, 3, 2048, 64, 1, 6, 7),
    Pic14("PIC16F818", 169, 3, 2048, 128, 26, 10, 7),
    Pic14("PIC16F819", 169, 3, 4096, 256, 27, 10, 7),
    Pic14("PIC16F83", 169, 3, 1024, 64, 1, 6, 7),
    Pic14("PIC16C84", 169, 3, 2048, 64, 1, 4, 7),
    Pic12("PIC16C52", 169, 3, 768, 0, 3, 1, 0),
    Pic12("PIC16C54", 169, 3, 1032, 0, 3, 1, 0),
    Pic12("PIC16C54A", 169, 3, 1032, 0, 3, 1, 0),
    Pic12("PIC16C54B", 169, 3, 1032, 0, 4, 1, 0),
    Pic12("PIC16C54C", 169, 3, 1032, 0, 4, 1, 0),
    Pic12("PIC16CR54A", 169, 3, 1032, 0, 4, 1, 0),
    Pic12("PIC16CR54B", 169, 3, 1032, 0, 4, 1, 0),
    Pic12("PIC16CR54C", 169, 3, 1032, 0, 4, 1, 0),
    Pic12("PIC16C55", 181, 3, 1032, 0, 3, 1, 0),
    Pic12("PIC16C55A", 181, 3, 1032, 0, 4, 1, 0),
    Pic12("PIC16C56", 169, 3, 2056, 0, 3, 1, 0),
    Pic12("PIC16C56A", 169, 3, 2056, 0, 4, 1, 0),
    Pic12("PIC16CR56A", 169, 3, 2056, 0, 4, 1, 0),
    Pic12("PIC16C57", 181, 3, 4104, 0, 3, 1, 0),
    Pic12("PIC16CR57B", 181, 3, 4104, 0, 3, 1, 0),
    Pic12("PIC16CR57C", 181, 3, 4104, 0, 3, 1, 0),
    Pic12("PIC16C57C", 181, 3, 4104, 0, 4, 1, 0),
    Pic12("PIC16C58A", 169, 3, 4104, 0, 3, 1, 0),
    Pic12("PIC16C58B", 169, 3, 4104, 0, 4, 1, 0),
    Pic12("PIC16CR58A", 169, 3, 4104, 0, 4, 1, 0),
    Pic12("PIC16CR58B", 169, 3, 4104, 0, 4, 1, 0),
    Pic14("PIC16C61", 169, 3, 2048, 0, 5, 3, 0),
    Pic14("PIC16C62", 181, 3, 4096, 0, 6, 3, 0),
    Pic14("PIC16C64", 181, 3, 4096, 0, 6, 3, 0),
    Pic14("PIC16C62A", 181, 3, 4096, 0, 7, 3, 0),
    Pic14("PIC16CR62", 181, 3, 4096, 0, 7, 3, 0),
    Pic14("PIC16C64A", 181, 3, 4096, 0, 7, 3, 0),
    Pic14("PIC16CR64", 181, 3, 4096, 0, 7, 3, 0),
    Pic14("PIC16C63", 181, 3, 8192, 0, 7, 3, 0),
    Pic14("PIC16CR63", 181, 3, 8192, 0, 7, 3, 0),
    Pic14("PIC16C65A", 181, 3, 8192, 0, 7, 3, 0),
    Pic14("PIC16CR65", 181, 3, 8192, 0, 7, 3, 0),
    Pic14("PIC16C65", 181, 3, 8192, 0, 6, 3, 0),
    Pic14("PIC16C67", 181, 3, 16384, 0, 7, 3, 0),
    Pic14("PIC16C68", 181, 3, 16384, 0, 7, 3, 0),
    Pic14("PIC16F873", 181, 3, 8192, 128, 9, 7, 7),
    Pic14("PIC16F874", 181, 3, 8192, 128, 9, 7, 7),
    Pic14("PIC16F876", 181, 3, 16384, 256, 8, 7, 7),
    Pic14("PIC16F877", 181, 3, 16384, 256, 8, 6, 7),
    Pic12("PIC16C505", 166, 3, 2056, 0, 10, 2, 0),
    Pic12("PIC12C508", 168, 2, 1032, 0, 11, 2, 0),
    Pic12("PIC12C508A", 168, 2, 1032, 0, 11, 2, 0),
    Pic12("PIC12C509", 168, 2, 2056, 0, 11, 2, 0),
    Pic12("PIC12C509A", 168, 2, 2056, 0, 11, 2, 0),
    Pic12("PIC12C518", 168, 2, 1032, 0, 11, 2, 2),
    Pic12("PIC12C519", 168, 2, 2056, 0, 11, 2, 2),
    Pic14("PIC12C671", 168, 2, 2048, 0, 12, 9, 0),
    Pic14("PIC12C672", 168, 2, 4096, 0, 13, 9, 0),
    Pic14("PIC12CE673", 168, 2, 2048, 0, 12, 9, 2),
    Pic14("PIC12CE674", 168, 2, 4096, 0, 13, 9, 2),
    Pic14("PIC16C620", 169, 3, 1024, 0, 16, 3, 0),
    Pic14("PIC16C620A", 169, 3, 1024, 0, 16, 3, 0),
    Pic14("PIC16C621", 169, 3, 2048, 0, 17, 3, 0),
    Pic14("PIC16C621A", 169, 3, 2048, 0, 17, 3, 0),
    Pic14("PIC16C712", 169, 3, 2048, 0, 17, 3, 0),
    Pic14("PIC16C622", 169, 3, 4096, 0, 18, 3, 0),
    Pic14("PIC16C622A", 169, 3, 4096, 0, 18, 3, 0),
    Pic14("PIC16C716", 169, 3, 4096, 0, 18, 3, 0),
    Pic14("PIC16C71", 169, 3, 2048, 0, 19, 3, 0),
    Pic14("PIC16C710", 169, 3, 1024, 0, 20, 3, 0),
    Pic14("PIC16C711", 169, 3, 2048, 0, 20, 3, 0),
    Pic14("PIC16C554", 169, 3, 1024, 0, 22, 3, 0),
    Pic14("PIC16C558", 169, 3, 4096, 0, 22, 3, 0),
    Pic14("PIC16C923", 181, 3, 8192, 0, 23, 3, 0),
    Pic14("PIC16C924", 181, 3, 8192, 0, 23, 3, 0),
    Pic14("PIC16C773", 181, 3, 8192, 0, 24, 3, 0),
    Pic14("PIC16C774", 181, 3, 8192, 0, 24, 3, 0),
    Pic14("PIC14000", 181, 3, 8192, 0, 25, 3, 0),
    Eeprom24(kMicrochip, "24AA00", 16, 65, 0),
    Eeprom24(kMicrochip, "24C00", 16, 65, 0),
    Eeprom24(kMicrochip, "24LC00", 16, 65, 0),
    Eeprom24(kMicrochip, "24AA01", 128, 65, 0),
    Eeprom24(kMicrochip, "24C01B", 128, 65, 0),
    Eeprom24(kMicrochip, "24C01C", 128, 65, 0),
    Eeprom24(kMicrochip, "24LC01B", 128, 65, 0),
    Eeprom24(kMicrochip, "24C01SC", 128, 65, 0),
    Eeprom24(kMicrochip, "24LC21", 128, 66, 0),
    Eeprom24(kMicrochip, "24LC21A", 128, 66, 0),
    Eeprom24(kMicrochip, "24LCS21", 128, 66, 0),
    Eeprom24(kMicrochip, "24LCS21A", 128, 66, 0),
    Eeprom24(kMicrochip, "24LC41A", 128, 67, 0),
    Eeprom24(kMicrochip, "24LCS61", 128, 68, 0),
    Eeprom24(kMicrochip, "24AA02", 256, 65, 0),
    Eeprom24(kMicrochip, "24C02B", 256, 65, 0),
    Eeprom24(kMicrochip, "24LC02B", 256, 65, 0),
    Eeprom24(kMicrochip, "24C02C", 256, 65, 0),
    Eeprom24(kMicrochip, "24C02SC", 256, 65, 0),
    Eeprom24(kMicrochip, "24LC024", 256, 65, 0),
    Eeprom24(kMicrochip, "24LC025", 256, 65, 0),
    Eeprom24(kMicrochip, "24LCS52", 256, 65, 0),
    Eeprom24(kMicrochip, "24LCS62", 256, 68, 0),
    Eeprom24(kMicrochip, "24AA04", 512, 69, 0),
    Eeprom24(kMicrochip, "24C04A", 512, 69, 0),
    Eeprom24(kMicrochip, "24C04B", 512, 69, 0),
    Eeprom24(kMicrochip, "24LC04B", 512, 69, 0),
    Eeprom24(kMicrochip, "24AA08", 1024, 69, 0),
    Eeprom24(kMicrochip, "24C08B", 1024, 69, 0),
    Eeprom24(kMicrochip, "24LC08B", 1024, 69, 0),
    Eeprom24(kMicrochip, "24LC09", 1024, 70, 0),
    Eeprom24(kMicrochip, "24AA16", 2048, 69, 0),
    Eeprom24(kMicrochip, "24C16B", 2048, 69, 0),
    Eeprom24(kMicrochip, "24LC16B", 2048, 69, 0),
    Eeprom24(kMicrochip, "24AA32A", 4096, 71, 0),
    Eeprom24(kMicrochip, "24C32A", 4096, 71, 0),
    Eeprom24(kMicrochip, "24LC32A", 4096, 71, 0),
    Eeprom24(kMicrochip, "24AA64", 8192, 71, 0),
    Eeprom24(kMicrochip, "24LC64", 8192, 71, 0),
    Eeprom24(kMicrochip, "24AA128", 16384, 71, 0),
    Eeprom24(kMicrochip, "24FC128", 16384, 71, 0),
    Eeprom24(kMicrochip, "24LC128", 16384, 71, 0),
    Eeprom24(kMicrochip, "24AA256", 32768, 71, 0),
    Eeprom24(kMicrochip, "24FC256", 32768, 71, 0),
    Eeprom24(kMicrochip, "24LC256", 32768, 71, 0),
    Eeprom93x8(kMicrochip, "93AA46", 128, 129, 2),
    Eeprom93x8(kMicrochip, "93LC46A", 128, 129, 2),
    Eeprom93x16(kMicrochip, "93C46B", 128, 130, 2),
    Eeprom93x16(kMicrochip, "93LC46B", 128, 130, 2),
    Eeprom93x8(kMicrochip, "93AA56", 256, 131, 2),
    Eeprom93x8(kMicrochip, "93LC56", 256, 131, 2),
    Eeprom93x8(kMicrochip, "93C56A", 256, 131, 2),
    Eeprom93x8(kMicrochip, "93LC56A", 256, 131, 2),
    Eeprom93x16(kMicrochip, "93C56B", 256, 132, 2),
    Eeprom93x16(kMicrochip, "93LC56B", 256, 132, 2),
    Eeprom93x8(kMicrochip, "93AA66", 512, 131, 2),
    Eeprom93x8(kMicrochip, "93LC66", 512, 131, 2),
    Eeprom93x8(kMicrochip, "93C66A", 512, 131, 2),
    Eeprom93x8(kMicrochip, "93LC66A", 512, 131, 2),
    Eeprom93x16(kMicrochip, "93C66B", 512, 132, 2),
    Eeprom93x16(kMicrochip, "93LC66B", 512, 132, 2),
    Eeprom93x8(kMicrochip, "93AA76", 1024, 133, 2),
    Eeprom93x8(kMicrochip, "93C76", 1024, 133, 2),
    Eeprom93x8(kMicrochip, "93LC76", 1024, 133, 2),
    Eeprom93x8(kMicrochip, "93AA86", 2048, 133, 2),
    Eeprom93x8(kMicrochip, "93C86", 2048, 133, 2),
    Eeprom93x8(kMicrochip, "93LC86", 2048, 133, 2),
    Eeprom24(kAtmel, "AT24C01", 128, 65, 0),
    Eeprom24(kAtmel, "AT24C01A", 128, 65, 0),
    Eeprom24(kAtmel, "AT24C01A-10xA", 128, 65, 0),
    Eeprom24(kAtmel, "AT24C02", 256, 65, 0),
    Eeprom24(kAtmel, "AT24C02A", 256, 65, 0),
    Eeprom24(kAtmel, "AT24C02-10xA", 256, 65, 0),
    Eeprom24(kAtmel, "AT24C04", 512, 69, 0),
    Eeprom24(kAtmel, "AT24C04A", 512, 69, 0),
    Eeprom24(kAtmel, "AT24C04-10xA", 512, 69, 0),
    Eeprom24(kAtmel, "AT24C08", 1024, 69, 0),
    Eeprom24(kAtmel, "AT24C08A", 1024, 69, 0),
    Eeprom24(kAtmel, "AT24C08-10xA", 1024, 69, 0),
    Eeprom24(kAtmel, "AT24C16", 2048, 69, 0),
    Eeprom24(kAtmel, "AT24C16A", 2048, 69, 0),
    Eeprom24(kAtmel, "AT24C164", 2048, 69, 0),
    Eeprom24(kAtmel, "AT24C16-10xA", 2048, 69, 0),
    Eeprom24(kAtmel, "AT24C21", 128, 66, 0),
    Eeprom24(kAtmel, "AT24C32", 4096, 71, 0),
    Eeprom24(kAtmel, "AT24C32A", 4096, 71, 0),
    Eeprom24(kAtmel, "AT24C64", 8192, 71, 0),
    Eeprom24(kAtmel, "AT24C64A", 8192, 71, 0),
    Eeprom24(kAtmel, "AT24C128", 16384, 71, 0),
    Eeprom24(kAtmel, "AT24CS128", 16384, 71, 0),
    Eeprom24(kAtmel, "AT24C256", 32768, 71, 0),
    Eeprom93x8(kAtmel, "AT93C46", 128, 129, 2),
    Eeprom93x16(kAtmel, "AT93C46A", 128, 130, 2),
    Eeprom93x16(kAtmel, "AT93C46C", 128, 130, 2),
    Eeprom93x8(kAtmel, "AT93C56", 256, 131, 2),
    Eeprom93x8(kAtmel, "AT93C66", 512, 131, 2),
    Eeprom93x8(kAtmel, "AT93C86", 2048, 133, 2),
    Eeprom24(kFairchild, "FM24C02U", 256, 65, 0),
    Eeprom24(kFairchild, "FM24C02UF", 256, 65, 0),
    Eeprom24(kFairchild, "FM24C02UFL", 256, 65, 0),
    Eeprom24(kFairchild, "FM24C02UL", 256, 65, 0),
    Eeprom24(kFairchild, "FM24C02ULZ", 256, 65, 0),
    Eeprom24(kFairchild, "FM24C03U", 256, 65, 0),
    Eeprom24(kFairchild, "FM24C03UF", 256, 65, 0),
    Eeprom24(kFairchild, "FM24C03UFL", 256, 65, 0),
    Eeprom24(kFairchild, "FM24C03UL", 256, 65, 0),
    Eeprom24(kFairchild, "FM24C04U", 512, 69, 0),
    Eeprom24(kFairchild, "FM24C04UL", 512, 69, 0),
    Eeprom24(kFairchild, "FM24C05U", 512, 69, 0),
    Eeprom24(kFairchild, "FM24C05UFL", 512, 69, 0),
    Eeprom24(kFairchild, "FM24C05UL", 512, 69, 0),
    Eeprom24(kFairchild, "FM24C08U", 1024, 69, 0),
    Eeprom24(kFairchild, "FM24C08UFL", 1024, 69, 0),
    Eeprom24(kFairchild, "FM24C08UL", 1024, 69, 0),
    Eeprom24(kFairchild, "FM24C08ULZ", 1024, 69, 0),
    Eeprom24(kFairchild, "FM24C16U", 2048, 69, 0),
    Eeprom24(kFairchild, "FM24C16UFL", 2048, 69, 0),
    Eeprom24(kFairchild, "FM24C16UL", 2048, 69, 0),
    Eeprom24(kFairchild, "FM24C16ULZ", 2048, 69, 0),
    Eeprom24(kFairchild, "FM24C17U", 2048, 69, 0),
    Eeprom24(kFairchild, "FM24C17UFL", 2048, 69, 0),
    Eeprom24(kFairchild, "FM24C17UL", 2048, 69, 0),
    Eeprom24(kFairchild, "FM24C32U", 4096, 71, 0),
    Eeprom24(kFairchild, "FM24C32UFL", 4096, 71, 0),
    Eeprom24(kFairchild, "FM24C32UFLZ", 4096, 71, 0),
    Eeprom24(kFairchild, "FM24C32UL", 4096, 71, 0),
    Eeprom24(kFairchild, "FM24C128", 16384, 71, 0),
    Eeprom24(kFairchild, "FM24C128FL", 16384, 71, 0),
    Eeprom24(kFairchild, "FM24C256", 32768, 71, 0),
    Eeprom24(kFairchild, "FM24C256FL", 32768, 71, 0),
    Eeprom24(kFairchild, "FM24C256L", 32768, 71, 0),
    Eeprom93x16(kFairchild, "FM93SC46", 128, 130, 0),
    Eeprom93x16(kFairchild, "FM93C46", 128, 130, 0),
    Eeprom93x16(kFairchild, "FM93SC56", 256, 132, 0),
    Eeprom93x16(kFairchild, "FM93C56", 256, 132, 0),
    Eeprom93x16(kFairchild, "FM93SC66", 512, 132, 0),
    Eeprom93x16(kFairchild, "FM93C66", 512, 132, 0),
    Eeprom93x8(kFairchild, "FM93C46A", 128, 129, 0),
    Eeprom93x8(kFairchild, "FM93C56A", 256, 131, 0),
    Eeprom93x8(kFairchild, "FM93C66A", 512, 131, 0),
    Eeprom93x8(kFairchild, "FM93C86A", 2048, 133, 0),
    Eeprom24(kPhilips, "PCF8570", 256, 65, 0),
    Eeprom24(kPhilips, "PCF85102", 256, 65, 0),
    Eeprom24(kPhilips, "PCF85103", 256, 65, 0),
    Eeprom24(kPhilips, "PCF8582C-2", 256, 65, 0),
    Eeprom24(kPhilips, "PCA8581", 128, 65, 0),
    Eeprom24(kPhilips, "PCA8581C", 128, 65, 0),
    Eeprom24(kPhilips, "PCB2421", 128, 65, 0),
    Eeprom24(kPhilips, "PCF8594C-2", 512, 69, 0),
    Eeprom24(kPhilips, "PCF8598C-2", 1042, 69, 0),
    Eeprom24(kPhilips, "PCF85116-3", 2048, 69, 0),
    Eeprom24(kSTMicroelectronics, "ST24LC21B", 128, 65, 0),
    Eeprom24(kSTMicroelectronics, "ST24FC21", 128, 65, 0),
    Eeprom24(kSTMicroelectronics, "ST24LW21", 128, 65, 0),
    Eeprom24(kSTMicroelectronics, "ST24FW21", 128, 65, 0),
    Eeprom24(kSTMicroelectronics, "ST24C01", 128, 65, 0),
    Eeprom24(kSTMicroelectronics, "ST24C01R", 128, 65, 0),
    Eeprom24(kSTMicroelectronics, "ST24W01", 128, 65, 0),
    Eeprom24(kSTMicroelectronics, "ST25C01", 128, 65, 0),
    Eeprom24(kSTMicroelectronics, "ST25W01", 128, 65, 0),
    Eeprom24(kSTMicroelectronics, "M24C01", 128, 65, 0),
    Eeprom24(kSTMicroelectronics, "M24C01-W", 128, 65, 0),
    Eeprom24(kSTMicroelectronics, "M24C01-R", 128, 65, 0),
    Eeprom24(kSTMicroelectronics, "M24C01-S", 128, 65, 0),
    Eeprom24(kSTMicroelectronics, "ST24C02", 256, 65, 0),
    Eeprom24(kSTMicroelectronics, "ST24W02", 256, 65, 0),
    Eeprom24(kSTMicroelectronics, "ST25C02", 256, 65, 0),
    Eeprom24(kSTMicroelectronics, "ST25W02", 256, 65, 0),
    Eeprom24(kSTMicroelectronics, "M24C02", 256, 65, 0),
    Eeprom24(kSTMicroelectronics, "ST24C04", 512, 69, 0),
    Eeprom24(kSTMicroelectronics, "ST24W04", 512, 69, 0),
    Eeprom24(kSTMicroelectronics, "ST25C04", 512, 69, 0),
    Eeprom24(kSTMicroelectronics, "ST25W04", 512, 69, 0),
    Eeprom24(kSTMicroelectronics, "M24C04", 512, 69, 0),
    Eeprom24(kSTMicroelectronics, "ST24C08", 1024, 69, 0),
    Eeprom24(kSTMicroelectronics, "ST24W08", 1024, 69, 0),
    Eeprom24(kSTMicroelectronics, "ST25C08", 1024, 69, 0),
    Eeprom24(kSTMicroelectronics, "ST25W08", 1024, 69, 0),
    Eeprom24(kSTMicroelectronics, "M24C08", 1024, 69, 0),
    Eeprom24(kSTMicroelectronics, "ST24C16", 2048, 69, 0),
    Eeprom24(kSTMicroelectronics, "ST24W16", 2048, 69, 0),
    Eeprom24(kSTMicroelectronics, "ST25C16", 2048, 69, 0),
    Eeprom24(kSTMicroelectronics, "ST25W16", 2048, 69, 0),
    Eeprom24(kSTMicroelectronics, "ST24E16", 2048, 69, 0),
    Eeprom24(kSTMicroelectronics, "ST25E16", 2048, 69, 0),
    Eeprom24(kSTMicroelectronics, "M24C16", 2048, 69, 0),
    Eeprom24(kSTMicroelectronics, "M24C32", 4096, 71, 0),
    Eeprom24(kSTMicroelectronics, "M24C64", 8192, 71, 0),
    Eeprom24(kSTMicroelectronics, "M24C128", 16384, 71, 0),
    Eeprom24(kSTMicroelectronics, "M24C128-B", 16384, 71, 0),
    Eeprom24(kSTMicroelectronics, "M24C256", 32768, 71, 0),
    Eeprom24(kSTMicroelectronics, "M24C256-A", 32768, 71, 0),
    Eeprom93x8(kSTMicroelectronics, "M93C06", 64, 129, 2),
    Eeprom93x8(kSTMicroelectronics, "M93C46", 128, 129, 2),
    Eeprom93x8(kSTMicroelectronics, "M93C56", 256, 131, 2),
    Eeprom93x8(kSTMicroelectronics, "M93C66", 512, 131, 2),
    Eeprom93x8(kSTMicroelectronics, "M93C76", 1024, 133, 2),
    Eeprom93x8(kSTMicroelectronics, "M93C86", 2048, 133, 2),
    Eeprom93x16(kSTMicroelectronics, "M93S46", 128, 130, 2),
    Eeprom93x16(kSTMicroelectronics, "M93S56", 256, 132, 2),
    Eeprom93x16(kSTMicroelectronics, "M93S66", 512, 132, 2),
    Eeprom24(kCatalyst, "CAT24C01B", 128, 65, 0),
    Eeprom24(kCatalyst, "CAT24WC01", 128, 65, 0),
    Eeprom24(kCatalyst, "CAT24WC02", 256, 65, 0),
    Eeprom24(kCatalyst, "CAT24WC03", 256, 65, 0),
    Eeprom24(kCatalyst, "CAT24WC04", 512, 69, 0),
    Eeprom24(kCatalyst, "CAT24WC05", 512, 69, 0),
    Eeprom24(kCatalyst, "CAT24WC08", 1024, 69, 0),
    Eeprom24(kCatalyst, "CAT24WC16", 2048, 69, 0),
    Eeprom24(kCatalyst, "CAT24WC32", 4096, 71, 0),
    Eeprom24(kCatalyst, "CAT24FC32", 4096, 71, 0),
    Eeprom24(kCatalyst, "CAT24WC33", 4096, 71, 0),
    Eeprom24(kCatalyst, "CAT24WC64", 8192, 71, 0),
    Eeprom24(kCatalyst, "CAT24WC65", 8192, 71, 0),
    Eeprom24(kCatalyst, "CAT24WC128", 16384, 71, 0),
    Eeprom24(kCatalyst, "CAT24WC129", 16384, 71, 0),
    Eeprom24(kCatalyst, "CAT24WC256", 32768, 71, 0),
    Eeprom24(kCatalyst, "CAT24WC257", 32768, 71, 0),
    Eeprom93x8(kCatalyst, "CAT93C46", 128, 129, 2),
    Eeprom93x8(kCatalyst, "CAT93HC46", 128, 129, 2),
    Eeprom93x8(kCatalyst, "CAT93C56", 256, 131, 2),
    Eeprom93x8(kCatalyst, "CAT93C57", 256, 131, 2),
    Eeprom93x8(kCatalyst, "CAT93C66", 512, 131, 2),
    Eeprom93x8(kCatalyst, "CAT93C86", 2048, 133, 2),
    Eeprom24(kXicor, "X24C02", 256, 65, 0),
    Eeprom24(kXicor, "X24C04", 512, 69, 0),
    Eeprom24(kXicor, "X24C08", 1024, 69, 0),
    Eeprom24(kXicor, "X24C16", 1024, 69, 0),
    Eeprom24(kXicor, "X24164", 2048, 69, 0),
    Eeprom24(kXicor, "X24165", 2048, 69, 0),
    Eeprom24(kXicor, "X24645", 8192, 69, 0),
    Eeprom24(kXicor, "X24128", 16384, 71, 0),
    Eeprom24(kXicor, "X24256", 32768, 71, 0),
    Eeprom24(kXicor, "X24257", 32768, 71, 0),
    Eeprom24(kRohm, "BR24C01A", 128, 65, 0),
    Eeprom24(kRohm, "BR24C02", 256, 65, 0),
    Eeprom24(kRohm, "BR24C04", 512, 69, 0),
    Eeprom24(kRohm, "BR24C08", 1024, 69, 0),
    Eeprom24(kRohm, "BR24C16", 2048, 69, 0),
    Eeprom24(kRohm, "BR24C32", 4096, 71, 0),
    Eeprom24(kRohm, "BR24C64", 8192, 71, 0),
    Eeprom93x16(kRohm, "BR93LL46F", 128, 130, 2),
    Eeprom93x16(kRohm, "BR93LC46", 128, 130, 2),
    Eeprom93x16(kRohm, "BR93LC56", 256, 132, 2),
    Eeprom93x16(kRohm, "BR93LC66", 512, 132, 2),
    Eeprom24(kSamsung, "KS24A010", 128, 65, 0),
    Eeprom24(kSamsung, "S524A40X10", 128, 65, 0),
    Eeprom24(kSamsung, "S524C20D10", 128, 65, 0),
    Eeprom24(kSamsung, "S524C20D11", 128, 65, 0),
    Eeprom24(kSamsung, "KS24A020", 256, 65, 0),
    Eeprom24(kSamsung, "S524A40X20", 256, 65, 0),
    Eeprom24(kSamsung, "S524C20D20", 256, 65, 0),
    Eeprom24(kSamsung, "S524C20D21", 256, 65, 0),
    Eeprom24(kSamsung, "KS24A040", 512, 69, 0),
    Eeprom24(kSamsung, "S524A40X40", 512, 69, 0),
    Eeprom24(kSamsung, "S524A40X41", 512, 69, 0),
    Eeprom24(kSamsung, "S524C80D40", 512, 69, 0),
    Eeprom24(kSamsung, "S524C80D41", 512, 69, 0),
    Eeprom24(kSamsung, "KS24C080", 1024, 69, 0),
    Eeprom24(kSamsung, "S524C80D80", 1024, 69, 0),
    Eeprom24(kSamsung, "S524C80D81", 1024, 69, 0),
    Eeprom24(kSamsung, "S524A60X81", 1024, 69, 0),
    Eeprom24(kSamsung, "S524L50X51", 2048, 69, 0),
    Eeprom24(kSamsung, "S524A60X51", 2048, 69, 0),
    Eeprom24(kSamsung, "S524AB0X91", 4096, 71, 0),
    Eeprom24(kSamsung, "S524LB0X91", 4096, 71, 0),
    Eeprom24(kSamsung, "S524LB0XB1", 8192, 71, 0),
    Eeprom24(kSamsung, "S524AB0XB1", 8192, 71, 0),
    Eeprom24(kSamsung, "S524AD0XD1", 16384, 71, 0),
    Eeprom24(kSamsung, "S524AD0XF1", 32768, 71, 0),
    Eeprom24(kRamtron, "FM24C04", 512, 69, 0),
    Eeprom24(kRamtron, "FM24C04A", 512, 69, 0),
    Eeprom24(kRamtron, "FM24CL04", 512, 69, 0),
    Eeprom24(kRamtron, "FM24C08", 1024, 69, 0),
    Eeprom24(kRamtron, "FM24C08A", 1024, 69, 0),
    Eeprom24(kRamtron, "FM24CL08", 1024, 69, 0),
    Eeprom24(kRamtron, "FM24C16", 2048, 69, 0),
    Eeprom24(kRamtron, "FM24C16A", 2048, 69, 0),
    Eeprom24(kRamtron, "FM24CL16", 2048, 69, 0),
    Eeprom24(kRamtron, "FM24C64", 8192, 71, 0),
    Eeprom24(kRamtron, "FM24CL64", 8192, 71, 0),
    Eeprom24(kRamtron, "FM24C256", 32768, 71, 0),
    Eeprom24(kIssi, "IS24C01-2", 128, 65, 0),
    Eeprom24(kIssi, "IS24C01-3", 128, 65, 0),
    Eeprom24(kIssi, "IS24C02-2", 256, 65, 0),
    Eeprom24(kIssi, "IS24C02-3", 256, 65, 0),
    Eeprom24(kIssi, "IS24C04-2", 512, 69, 0),
    Eeprom24(kIssi, "IS24C04-3", 512, 69, 0),
    Eeprom24(kIssi, "IS24C08-2", 1024, 69, 0),
    Eeprom24(kIssi, "IS24C08-3", 1024, 69, 0),
    Eeprom24(kIssi, "IS24C16-2", 2048, 69, 0),
    Eeprom24(kIssi, "IS24C16-3", 2048, 69, 0),
    Eeprom24(kIssi, "IS24C32-2", 4096, 71, 0),
    Eeprom24(kIssi, "IS24C32-3", 4096, 71, 0),
    Eeprom24(kIssi, "IS24C64-2", 8192, 71, 0),
    Eeprom24(kIssi, "IS24C64-3", 8192, 71, 0),
    Eeprom24(kIssi, "IS24C128-2", 16384, 71, 0),
    Eeprom24(kIssi, "IS24C128-3", 16384, 71, 0),
    Eeprom93x16(kIssi, "IS93C46", 128, 130, 0),
    Eeprom93x8(kIssi, "IS93C46A", 128, 129, 0),
    Eeprom93x16(kIssi, "IS93C56", 256, 132, 0),
    Eeprom93x8(kIssi, "IS93C56A", 256, 131, 0),
    Eeprom93x16(kIssi, "IS93C66", 512, 132, 0),
    Eeprom93x8(kIssi, "IS93C66A", 512, 131, 0),
};
// A constexpr view over the array, so static_assert can check its size and the functions below
// read rows through begin, end, size and data without copying the table.
constexpr std::span<const CHIPINFO> kRows(kRowTable);
// Pins the row count: adding or removing a row fails the build until this number is changed to
// match.
static_assert(kRows.size() == 384);

// Shared body of the single-field getters. The fallback's type is whatever the accessor lambda
// returns, so an argument such as 0 or false is converted to the field's type and both arms of the
// conditional agree.
template <typename Field>
auto Lookup(std::string_view name, Field field, decltype(field(kRows[0])) unknown) {
    // One FindChip scan per call; a null result selects the fallback, and the accessor is never
    // called on a missing row.
    const CHIPINFO* row = FindChip(name);
    return row ? field(*row) : unknown;
}

}  // namespace

// Scans all 384 rows in order and stops at the first exact match. Comparing the string_view with
// the row's const char* compares content, so case and length must match: "pic16f84" finds nothing.
// "FM24C256" appears under both Fairchild and Ramtron, and lookups by that name always land on the
// earlier Fairchild row.
const CHIPINFO* FindChip(std::string_view name) {
    const auto it = std::find_if(kRows.begin(), kRows.end(),
                                 [name](const CHIPINFO& row) { return name == row.name; });
    // The pointer points into the static array and never dangles; end() maps to nullptr, which
    // every caller below tests.
    return it == kRows.end() ? nullptr : &*it;
}

// Maps the enum to the matching row field; for example, Code on PIC16F84 gives 2048 bytes.
std::uint32_t MemorySize(const CHIPINFO& chip, MemoryType type) {
    switch (type) {
    case MemoryType::Code: return chip.codeSize;
    case MemoryType::Data: return chip.dataSize;
    case MemoryType::Special: return chip.specialSize;
    }
    // Reached only for a MemoryType value outside the three enumerators, such as one cast from the
    // combined bit mask 3.
    return 0;
}

// Same dispatch as MemorySize, for the HEX byte address of each memory; EEPROM rows carry kNoBase
// in some of these positions.
std::uint32_t MemoryBase(const CHIPINFO& chip, MemoryType type) {
    switch (type) {
    case MemoryType::Code: return chip.codeBase;
    case MemoryType::Data: return chip.dataBase;
    case MemoryType::Special: return chip.specialBase;
    }
    // Same fallback as MemorySize for a value that names no single memory.
    return 0;
}

// The span covers static storage, so callers may keep it and the row pointers taken from it.
std::span<const CHIPINFO> ChipRows() { return kRows; }
// No bounds check: the index must be below GetChipCount(), for example a value returned by
// GetChipIndex other than -1.
const CHIPINFO& GetChipRow(std::size_t index) { return kRows[index]; }
// Always 384, as the static_assert above enforces.
std::size_t GetChipCount() { return kRows.size(); }
// Exposes the eleven maker strings in the order kManufacturers lists them.
std::span<const char* const> Manufacturers() { return kManufacturers; }

void FillChipNameList(std::vector<std::string>& names) {
    // Clearing first means repeated calls replace the list instead of appending a second copy.
    names.clear();
    // Copies each name into an owned string, one entry per row, so the name listed under two
    // makers appears twice, at its two row positions.
    for (const CHIPINFO& row : kRows) names.emplace_back(row.name);
}

// Uses the same exact, case-sensitive match as every other lookup, so true here means every getter
// finds a real row for this name.
bool IsChipKnown(std::string_view name) { return FindChip(name) != nullptr; }

// Returns an index usable with GetChipRow; for a name found in several rows it is the first one.
int GetChipIndex(std::string_view name) {
    const CHIPINFO* row = FindChip(name);
    // Pointer difference from the array start gives the row position, 0 to 383, which always fits
    // in an int.
    return row ? static_cast<int>(row - kRows.data()) : -1;
}

// An unknown name gives 0, and so do rows that pass 0 for this memory, such as every Pic12 row's
// data size; IsChipKnown tells the two cases apart.
std::uint32_t GetChipCodeSize(std::string_view name) {
    return Lookup(name, [](const CHIPINFO& r) { return r.codeSize; }, 0);
}
std::uint32_t GetChipDataSize(std::string_view name) {
    return Lookup(name, [](const CHIPINFO& r) { return r.dataSize; }, 0);
}
std::uint32_t GetChipSpecialSize(std::string_view name) {
    return Lookup(name, [](const CHIPINFO& r) { return r.specialSize; }, 0);
}
// Resolves the row once, then lets MemorySize pick the field; an unknown name gives 0 without
// reaching the switch.
std::uint32_t GetChipMemorySize(std::string_view name, MemoryType type) {
    const CHIPINFO* row = FindChip(name);
    return row ? MemorySize(*row, type) : 0;
}
// Converts bytes to cells: Code and Special count two-byte words, Data counts bytes. Example:
// PIC16F84 with Code gives 2048 / 2 = 1024 words, and with Data gives 64 / 1 = 64 bytes.
std::uint32_t GetChipMemoryCells(std::string_view name, MemoryType type) {
    // An unknown name yields 0 bytes, and 0 divided by either divisor stays 0, so no separate
    // check is needed.
    return GetChipMemorySize(name, type) / (HoldsWords(type) ? 2 : 1);
}
// The base getters return 0 for an unknown name, a value that PIC rows also pass for some bases,
// so 0 alone does not prove the name is missing.
std::uint32_t GetChipCodeBase(std::string_view name) {
    return Lookup(name, [](const CHIPINFO& r) { return r.codeBase; }, 0);
}
std::uint32_t GetChipDataBase(std::string_view name) {
    return Lookup(name, [](const CHIPINFO& r) { return r.dataBase; }, 0);
}
std::uint32_t GetChipSpecialBase(std::string_view name) {
    return Lookup(name, [](const CHIPINFO& r) { return r.specialBase; }, 0);
}
// Built on SpecFeatures so that callers holding a name and callers holding a row get the same 255
// for a missing device.
std::uint8_t GetChipSpecFeatures(std::string_view name) { return SpecFeatures(FindChip(name)); }
std::uint8_t SpecFeatures(const CHIPINFO* device) {
    // The stored value is narrowed to eight bits; the values in this table (1 to 28 for PICs and
    // 254 for EEPROMs) all fit, so 255 stays free to mean no device.
    return device ? static_cast<std::uint8_t>(device->specFeaturesId) : 255;
}
// The fallback kUnknownProgrammingMode is passed explicitly because 0 is not a neutral value for a
// mode.
std::uint8_t GetChipProgrammingMode(std::string_view name) {
    return Lookup(name, [](const CHIPINFO& r) { return r.programmingMode; },
                  kUnknownProgrammingMode);
}
// True when any erase bit is set. For example, PIC16F84 (mask 7) is erasable and every 24-series
// EEPROM (mask 0) is not.
bool IsChipErasable(std::string_view name) {
    return Lookup(name, [](const CHIPINFO& r) { return r.eraseMask != 0; }, false);
}
// Bit 1 of the erase mask covers code; PIC12C518 (mask 2) gives false here but true for data.
bool IsCodeErasable(std::string_view name) {
    return Lookup(name, [](const CHIPINFO& r) { return (r.eraseMask & 1U) != 0; }, false);
}
// Bit 2 covers data; the Microchip 93-series rows (mask 2) pass, while the Fairchild and Issi
// 93-series rows (mask 0) do not.
bool IsDataErasable(std::string_view name) {
    return Lookup(name, [](const CHIPINFO& r) { return (r.eraseMask & 2U) != 0; }, false);
}
// Bit 4 covers special memory; among the rows here, only those with mask 7, such as PIC16F628A,
// set it.
bool IsSpecialErasable(std::string_view name) {
    return Lookup(name, [](const CHIPINFO& r) { return (r.eraseMask & 4U) != 0; }, false);
}
// An unknown name gives 0, a value no row uses, so a result of 0 means the name was not found.
std::uint32_t GetChipBitmap(std::string_view name) {
    return Lookup(name, [](const CHIPINFO& r) { return r.bitmapId; }, 0);
}
// An unknown name gives 0, and BlankWord treats any width other than 12 or 14, 0 included, as a
// full 0xFFFF word.
std::uint32_t GetChipWordBits(std::string_view name) {
    return Lookup(name, [](const CHIPINFO& r) { return r.wordBits; }, 0);
}
// Checks the row's programming mode with IsWordEepromMode; an unknown name answers false without
// calling it.
bool IsWordOrganizedEeprom(std::string_view name) {
    return Lookup(name, [](const CHIPINFO& r) { return IsWordEepromMode(r.programmingMode); },
                  false);
}

}  // namespace korvane
