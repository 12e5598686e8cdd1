/*
 * Checks the device table row by row against a hand-kept copy. kPicLines and kEepromLines group
 * names that share every column, and PublishedNamesInOrder flattens them into the expected row
 * order. The tests walk the table by index in that same order: PIC rows fill indices 0–79 and
 * EEPROM rows 80–383. Each row must also carry the layout columns that its core or organization
 * implies. Further tests cover the maker list, modes and editor ids, by-name lookups, memory sizes
 * in bytes and cells, memory keys, erase flags and the neutral values returned for unknown names.
 */
#include "catalogue/DeviceTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace korvane {
namespace {

// The published device table, line by line: devices that share every column stand together.
struct PicLine {
    // Each name becomes its own row with the line's other columns, in vector order, so the first
    // two names of the first line take indices 0 and 1.
    std::vector<std::string> names;
    // Only the value 14 is tested for. Every other line holds 12, which selects the two-byte
    // special area, the data base 0x2000 and 12-bit words.
    int core;
    // Compared one by one with bitmapId, family, codeSize, dataSize and specFeaturesId. The sizes
    // are byte counts: a 14-bit row with code 2048 reports 2048 bytes but 1024 cells.
    std::uint32_t bitmap, family, code, data, features;
    // Expected programmingMode of every row this line expands to.
    unsigned mode;
    // Expected eraseMask. The erase test pairs 7 with all three flags set, 2 with data alone and 0
    // with none.
    std::uint32_t erase;
};

// These lines expand to 80 rows, the index PicRowsMatch… must reach at its end; their order is the
// table's own.
const std::vector<PicLine> kPicLines = {
    {{"PIC16F627A", "PIC16F627"}, 14, 169, 3, 2048, 128, 14, 5, 7},
    {{"PIC16F628A", "PIC16F628"}, 14, 169, 3, 4096, 128, 15, 5, 7},
    {{"PIC16F648A"}, 14, 169, 3, 8192, 256, 28, 11, 7},
    {{"PIC16CR84"}, 14, 169, 3, 2048, 64, 2, 4, 2},
    {{"PIC16CR83"}, 14, 169, 3, 1024, 64, 2, 4, 2},
    {{"PIC16F84"}, 14, 169, 3, 2048, 64, 1, 6, 7},
    {{"PIC16F818"}, 14, 169, 3, 2048, 128, 26, 10, 7},
    {{"PIC16F819"}, 14, 169, 3, 4096, 256, 27, 10, 7},
    {{"PIC16F83"}, 14, 169, 3, 1024, 64, 1, 6, 7},
    {{"PIC16C84"}, 14, 169, 3, 2048, 64, 1, 4, 7},
    {{"PIC16C52"}, 12, 169, 3, 768, 0, 3, 1, 0},
    {{"PIC16C54", "PIC16C54A"}, 12, 169, 3, 1032, 0, 3, 1, 0},
    {{"PIC16C54B", "PIC16C54C", "PIC16CR54A", "PIC16CR54B", "PIC16CR54C"}, 12, 169, 3, 1032, 0, 4, 1, 0},
    {{"PIC16C55"}, 12, 181, 3, 1032, 0, 3, 1, 0},
    {{"PIC16C55A"}, 12, 181, 3, 1032, 0, 4, 1, 0},
    {{"PIC16C56"}, 12, 169, 3, 2056, 0, 3, 1, 0},
    {{"PIC16C56A", "PIC16CR56A"}, 12, 169, 3, 2056, 0, 4, 1, 0},
    {{"PIC16C57", "PIC16CR57B", "PIC16CR57C"}, 12, 181, 3, 4104, 0, 3, 1, 0},
    {{"PIC16C57C"}, 12, 181, 3, 4104, 0, 4, 1, 0},
    {{"PIC16C58A"}, 12, 169, 3, 4104, 0, 3, 1, 0},
    {{"PIC16C58B", "PIC16CR58A", "PIC16CR58B"}, 12, 169, 3, 4104, 0, 4, 1, 0},
    {{"PIC16C61"}, 14, 169, 3, 2048, 0, 5, 3, 0},
    {{"PIC16C62", "PIC16C64"}, 14, 181, 3, 4096, 0, 6, 3, 0},
    {{"PIC16C62A", "PIC16CR62", "PIC16C64A", "PIC16CR64"}, 14, 181, 3, 4096, 0, 7, 3, 0},
    {{"PIC16C63", "PIC16CR63", "PIC16C65A", "PIC16CR65"}, 14, 181, 3, 8192, 0, 7, 3, 0},
    {{"PIC16C65"}, 14, 181, 3, 8192, 0, 6, 3, 0},
    {{"PIC16C67", "PIC16C68"}, 14, 181, 3, 16384, 0, 7, 3, 0},
    {{"PIC16F873", "PIC16F874"}, 14, 181, 3, 8192, 128, 9, 7, 7},
    {{"PIC16F876"}, 14, 181, 3, 16384, 256, 8, 7, 7},
    {{"PIC16F877"}, 14, 181, 3, 16384, 256, 8, 6, 7},
    {{"PIC16C505"}, 12, 166, 3, 2056, 0, 10, 2, 0},
    {{"PIC12C508", "PIC12C508A"}, 12, 168, 2, 1032, 0, 11, 2, 0},
    {{"PIC12C509", "PIC12C509A"}, 12, 168, 2, 2056, 0, 11, 2, 0},
    {{"PIC12C518"}, 12, 168, 2, 1032, 0, 11, 2, 2},
    {{"PIC12C519"}, 12, 168, 2, 2056, 0, 11, 2, 2},
    {{"PIC12C671"}, 14, 168, 2, 2048, 0, 12, 9, 0},
    {{"PIC12C672"}, 14, 168, 2, 4096, 0, 13, 9, 0},
    {{"PIC12CE673"}, 14, 168, 2, 2048, 0, 12, 9, 2},
    {{"PIC12CE674"}, 14, 168, 2, 4096, 0, 13, 9, 2},
    {{"PIC16C620", "PIC16C620A"}, 14, 169, 3, 1024, 0, 16, 3, 0},
    {{"PIC16C621", "PIC16C621A", "PIC16C712"}, 14, 169, 3, 2048, 0, 17, 3, 0},
    {{"PIC16C622", "PIC16C622A", "PIC16C716"}, 14, 169, 3, 4096, 0, 18, 3, 0},
    {{"PIC16C71"}, 14, 169, 3, 2048, 0, 19, 3, 0},
    {{"PIC16C710"}, 14, 169, 3, 1024, 0, 20, 3, 0},
    {{"PIC16C711"}, 14, 169, 3, 2048, 0, 20, 3, 0},
    {{"PIC16C554"}, 14, 169, 3, 1024, 0, 22, 3, 0},
    {{"PIC16C558"}, 14, 169, 3, 4096, 0, 22, 3, 0},
    {{"PIC16C923", "PIC16C924"}, 14, 181, 3, 8192, 0, 23, 3, 0},
    {{"PIC16C773", "PIC16C774"}, 14, 181, 3, 8192, 0, 24, 3, 0},
    {{"PIC14000"}, 14, 181, 3, 8192, 0, 25, 3, 0},
};

// Picks the expected EEPROM layout. I2c and Mw8 rows keep their size in dataSize with wordBits 0,
// while Mw16 rows keep it in codeSize with wordBits 16. family is 0 for I2c and 1 for both other
// values.
enum class Org { I2c, Mw8, Mw16 };

// Holds no bitmap, family or features column, since every EEPROM row expects bitmap 170 and
// features 254, and its family follows from org.
struct EepromLine {
    std::string maker;
    Org org;
    // Byte count that goes to codeSize for Mw16 and to dataSize otherwise; the other size is
    // expected to be 0.
    std::uint32_t size;
    unsigned mode;
    // Expected eraseMask. It varies by maker even within one org: some Mw8 lines hold 2 and others
    // 0.
    std::uint32_t erase;
    // Expanded in order like PicLine::names. A name may repeat under two makers, which is what
    // DuplicateFm24c256… checks.
    std::vector<std::string> names;
};

// Expands to rows 80 through 383, 304 in all, so the last name of the last line is row 383.
const std::vector<EepromLine> kEepromLines = {
    {"Microchip", Org::I2c, 16, 65, 0, {"24AA00", "24C00", "24LC00"}},
    {"Microchip", Org::I2c, 128, 65, 0, {"24AA01", "24C01B", "24C01C", "24LC01B", "24C01SC"}},
    {"Microchip", Org::I2c, 128, 66, 0, {"24LC21", "24LC21A", "24LCS21", "24LCS21A"}},
    {"Microchip", Org::I2c, 128, 67, 0, {"24LC41A"}},
    {"Microchip", Org::I2c, 128, 68, 0, {"24LCS61"}},
    {"Microchip", Org::I2c, 256, 65, 0, {"24AA02", "24C02B", "24LC02B", "24C02C", "24C02SC", "24LC024", "24LC025", "24LCS52"}},
    {"Microchip", Org::I2c, 256, 68, 0, {"24LCS62"}},
    {"Microchip", Org::I2c, 512, 69, 0, {"24AA04", "24C04A", "24C04B", "24LC04B"}},
    {"Microchip", Org::I2c, 1024, 69, 0, {"24AA08", "24C08B", "24LC08B"}},
    {"Microchip", Org::I2c, 1024, 70, 0, {"24LC09"}},
    {"Microchip", Org::I2c, 2048, 69, 0, {"24AA16", "24C16B", "24LC16B"}},
    {"Microchip", Org::I2c, 4096, 71, 0, {"24AA32A", "24C32A", "24LC32A"}},
    {"Microchip", Org::I2c, 8192, 71, 0, {"24AA64", "24LC64"}},
    {"Microchip", Org::I2c, 16384, 71, 0, {"24AA128", "24FC128", "24LC128"}},
    {"Microchip", Org::I2c, 32768, 71, 0, {"24AA256", "24FC256", "24LC256"}},
    {"Microchip", Org::Mw8, 128, 129, 2, {"93AA46", "93LC46A"}},
    {"Microchip", Org::Mw16, 128, 130, 2, {"93C46B", "93LC46B"}},
    {"Microchip", Org::Mw8, 256, 131, 2, {"93AA56", "93LC56", "93C56A", "93LC56A"}},
    {"Microchip", Org::Mw16, 256, 132, 2, {"93C56B", "93LC56B"}},
    {"Microchip", Org::Mw8, 512, 131, 2, {"93AA66", "93LC66", "93C66A", "93LC66A"}},
    {"Microchip", Org::Mw16, 512, 132, 2, {"93C66B", "93LC66B"}},
    {"Microchip", Org::Mw8, 1024, 133, 2, {"93AA76", "93C76", "93LC76"}},
    {"Microchip", Org::Mw8, 2048, 133, 2, {"93AA86", "93C86", "93LC86"}},
    {"Atmel", Org::I2c, 128, 65, 0, {"AT24C01", "AT24C01A", "AT24C01A-10xA"}},
    {"Atmel", Org::I2c, 256, 65, 0, {"AT24C02", "AT24C02A", "AT24C02-10xA"}},
    {"Atmel", Org::I2c, 512, 69, 0, {"AT24C04", "AT24C04A", "AT24C04-10xA"}},
    {"Atmel", Org::I2c, 1024, 69, 0, {"AT24C08", "AT24C08A", "AT24C08-10xA"}},
    {"Atmel", Org::I2c, 2048, 69, 0, {"AT24C16", "AT24C16A", "AT24C164", "AT24C16-10xA"}},
    {"Atmel", Org::I2c, 128, 66, 0, {"AT24C21"}},
    {"Atmel", Org::I2c, 4096, 71, 0, {"AT24C32", "AT24C32A"}},
    {"Atmel", Org::I2c, 8192, 71, 0, {"AT24C64", "AT24C64A"}},
    {"Atmel", Org::I2c, 16384, 71, 0, {"AT24C128", "AT24CS128"}},
    {"Atmel", Org::I2c, 32768, 71, 0, {"AT24C256"}},
    {"Atmel", Org::Mw8, 128, 129, 2, {"AT93C46"}},
    {"Atmel", Org::Mw16, 128, 130, 2, {"AT93C46A", "AT93C46C"}},
    {"Atmel", Org::Mw8, 256, 131, 2, {"AT93C56"}},
    {"Atmel", Org::Mw8, 512, 131, 2, {"AT93C66"}},
    {"Atmel", Org::Mw8, 2048, 133, 2, {"AT93C86"}},
    {"Fairchild", Org::I2c, 256, 65, 0, {"FM24C02U", "FM24C02UF", "FM24C02UFL", "FM24C02UL", "FM24C02ULZ", "FM24C03U", "FM24C03UF", "FM24C03UFL", "FM24C03UL"}},
    {"Fairchild", Org::I2c, 512, 69, 0, {"FM24C04U", "FM24C04UL", "FM24C05U", "FM24C05UFL", "FM24C05UL"}},
    {"Fairchild", Org::I2c, 1024, 69, 0, {"FM24C08U", "FM24C08UFL", "FM24C08UL", "FM24C08ULZ"}},
    {"Fairchild", Org::I2c, 2048, 69, 0, {"FM24C16U", "FM24C16UFL", "FM24C16UL", "FM24C16ULZ", "FM24C17U", "FM24C17UFL", "FM24C17UL"}},
    {"Fairchild", Org::I2c, 4096, 71, 0, {"FM24C32U", "FM24C32UFL", "FM24C32UFLZ", "FM24C32UL"}},
    {"Fairchild", Org::I2c, 16384, 71, 0, {"FM24C128", "FM24C128FL"}},
    {"Fairchild", Org::I2c, 32768, 71, 0, {"FM24C256", "FM24C256FL", "FM24C256L"}},
    {"Fairchild", Org::Mw16, 128, 130, 0, {"FM93SC46", "FM93C46"}},
    {"Fairchild", Org::Mw16, 256, 132, 0, {"FM93SC56", "FM93C56"}},
    {"Fairchild", Org::Mw16, 512, 132, 0, {"FM93SC66", "FM93C66"}},
    {"Fairchild", Org::Mw8, 128, 129, 0, {"FM93C46A"}},
    {"Fairchild", Org::Mw8, 256, 131, 0, {"FM93C56A"}},
    {"Fairchild", Org::Mw8, 512, 131, 0, {"FM93C66A"}},
    {"Fairchild", Org::Mw8, 2048, 133, 0, {"FM93C86A"}},
    {"Philips", Org::I2c, 256, 65, 0, {"PCF8570", "PCF85102", "PCF85103", "PCF8582C-2"}},
    {"Philips", Org::I2c, 128, 65, 0, {"PCA8581", "PCA8581C", "PCB2421"}},
    {"Philips", Org::I2c, 512, 69, 0, {"PCF8594C-2"}},
    {"Philips", Org::I2c, 1042, 69, 0, {"PCF8598C-2"}},
    {"Philips", Org::I2c, 2048, 69, 0, {"PCF85116-3"}},
    {"STMicroelectronics", Org::I2c, 128, 65, 0, {"ST24LC21B", "ST24FC21", "ST24LW21", "ST24FW21", "ST24C01", "ST24C01R", "ST24W01", "ST25C01", "ST25W01", "M24C01", "M24C01-W", "M24C01-R", "M24C01-S"}},
    {"STMicroelectronics", Org::I2c, 256, 65, 0, {"ST24C02", "ST24W02", "ST25C02", "ST25W02", "M24C02"}},
    {"STMicroelectronics", Org::I2c, 512, 69, 0, {"ST24C04", "ST24W04", "ST25C04", "ST25W04", "M24C04"}},
    {"STMicroelectronics", Org::I2c, 1024, 69, 0, {"ST24C08", "ST24W08", "ST25C08", "ST25W08", "M24C08"}},
    {"STMicroelectronics", Org::I2c, 2048, 69, 0, {"ST24C16", "ST24W16", "ST25C16", "ST25W16", "ST24E16", "ST25E16", "M24C16"}},
    {"STMicroelectronics", Org::I2c, 4096, 71, 0, {"M24C32"}},
    {"STMicroelectronics", Org::I2c, 8192, 71, 0, {"M24C64"}},
    {"STMicroelectronics", Org::I2c, 16384, 71, 0, {"M24C128", "M24C128-B"}},
    {"STMicroelectronics", Org::I2c, 32768, 71, 0, {"M24C256", "M24C256-A"}},
    {"STMicroelectronics", Org::Mw8, 64, 129, 2, {"M93C06"}},
    {"STMicroelectronics", Org::Mw8, 128, 129, 2, {"M93C46"}},
    {"STMicroelectronics", Org::Mw8, 256, 131, 2, {"M93C56"}},
    {"STMicroelectronics", Org::Mw8, 512, 131, 2, {"M93C66"}},
    {"STMicroelectronics", Org::Mw8, 1024, 133, 2, {"M93C76"}},
    {"STMicroelectronics", Org::Mw8, 2048, 133, 2, {"M93C86"}},
    {"STMicroelectronics", Org::Mw16, 128, 130, 2, {"M93S46"}},
    {"STMicroelectronics", Org::Mw16, 256, 132, 2, {"M93S56"}},
    {"STMicroelectronics", Org::Mw16, 512, 132, 2, {"M93S66"}},
    {"Catalyst", Org::I2c, 128, 65, 0, {"CAT24C01B", "CAT24WC01"}},
    {"Catalyst", Org::I2c, 256, 65, 0, {"CAT24WC02", "CAT24WC03"}},
    {"Catalyst", Org::I2c, 512, 69, 0, {"CAT24WC04", "CAT24WC05"}},
    {"Catalyst", Org::I2c, 1024, 69, 0, {"CAT24WC08"}},
    {"Catalyst", Org::I2c, 2048, 69, 0, {"CAT24WC16"}},
    {"Catalyst", Org::I2c, 4096, 71, 0, {"CAT24WC32", "CAT24FC32", "CAT24WC33"}},
    {"Catalyst", Org::I2c, 8192, 71, 0, {"CAT24WC64", "CAT24WC65"}},
    {"Catalyst", Org::I2c, 16384, 71, 0, {"CAT24WC128", "CAT24WC129"}},
    {"Catalyst", Org::I2c, 32768, 71, 0, {"CAT24WC256", "CAT24WC257"}},
    {"Catalyst", Org::Mw8, 128, 129, 2, {"CAT93C46", "CAT93HC46"}},
    {"Catalyst", Org::Mw8, 256, 131, 2, {"CAT93C56", "CAT93C57"}},
    {"Catalyst", Org::Mw8, 512, 131, 2, {"CAT93C66"}},
    {"Catalyst", Org::Mw8, 2048, 133, 2, {"CAT93C86"}},
    {"Xicor", Org::I2c, 256, 65, 0, {"X24C02"}},
    {"Xicor", Org::I2c, 512, 69, 0, {"X24C04"}},
    {"Xicor", Org::I2c, 1024, 69, 0, {"X24C08", "X24C16"}},
    {"Xicor", Org::I2c, 2048, 69, 0, {"X24164", "X24165"}},
    {"Xicor", Org::I2c, 8192, 69, 0, {"X24645"}},
    {"Xicor", Org::I2c, 16384, 71, 0, {"X24128"}},
    {"Xicor", Org::I2c, 32768, 71, 0, {"X24256", "X24257"}},
    {"Rohm", Org::I2c, 128, 65, 0, {"BR24C01A"}},
    {"Rohm", Org::I2c, 256, 65, 0, {"BR24C02"}},
    {"Rohm", Org::I2c, 512, 69, 0, {"BR24C04"}},
    {"Rohm", Org::I2c, 1024, 69, 0, {"BR24C08"}},
    {"Rohm", Org::I2c, 2048, 69, 0, {"BR24C16"}},
    {"Rohm", Org::I2c, 4096, 71, 0, {"BR24C32"}},
    {"Rohm", Org::I2c, 8192, 71, 0, {"BR24C64"}},
    {"Rohm", Org::Mw16, 128, 130, 2, {"BR93LL46F", "BR93LC46"}},
    {"Rohm", Org::Mw16, 256, 132, 2, {"BR93LC56"}},
    {"Rohm", Org::Mw16, 512, 132, 2, {"BR93LC66"}},
    {"Samsung", Org::I2c, 128, 65, 0, {"KS24A010", "S524A40X10", "S524C20D10", "S524C20D11"}},
    {"Samsung", Org::I2c, 256, 65, 0, {"KS24A020", "S524A40X20", "S524C20D20", "S524C20D21"}},
    {"Samsung", Org::I2c, 512, 69, 0, {"KS24A040", "S524A40X40", "S524A40X41", "S524C80D40", "S524C80D41"}},
    {"Samsung", Org::I2c, 1024, 69, 0, {"KS24C080", "S524C80D80", "S524C80D81", "S524A60X81"}},
    {"Samsung", Org::I2c, 2048, 69, 0, {"S524L50X51", "S524A60X51"}},
    {"Samsung", Org::I2c, 4096, 71, 0, {"S524AB0X91", "S524LB0X91"}},
    {"Samsung", Org::I2c, 8192, 71, 0, {"S524LB0XB1", "S524AB0XB1"}},
    {"Samsung", Org::I2c, 16384, 71, 0, {"S524AD0XD1"}},
    {"Samsung", Org::I2c, 32768, 71, 0, {"S524AD0XF1"}},
    {"Ramtron", Org::I2c, 512, 69, 0, {"FM24C04", "FM24C04A", "FM24CL04"}},
    {"Ramtron", Org::I2c, 1024, 69, 0, {"FM24C08", "FM24C08A", "FM24CL08"}},
    {"Ramtron", Org::I2c, 2048, 69, 0, {"FM24C16", "FM24C16A", "FM24CL16"}},
    {"Ramtron", Org::I2c, 8192, 71, 0, {"FM24C64", "FM24CL64"}},
    {"Ramtron", Org::I2c, 32768, 71, 0, {"FM24C256"}},
    {"Issi", Org::I2c, 128, 65, 0, {"IS24C01-2", "IS24C01-3"}},
    {"Issi", Org::I2c, 256, 65, 0, {"IS24C02-2", "IS24C02-3"}},
    {"Issi", Org::I2c, 512, 69, 0, {"IS24C04-2", "IS24C04-3"}},
    {"Issi", Org::I2c, 1024, 69, 0, {"IS24C08-2", "IS24C08-3"}},
    {"Issi", Org::I2c, 2048, 69, 0, {"IS24C16-2", "IS24C16-3"}},
    {"Issi", Org::I2c, 4096, 71, 0, {"IS24C32-2", "IS24C32-3"}},
    {"Issi", Org::I2c, 8192, 71, 0, {"IS24C64-2", "IS24C64-3"}},
    {"Issi", Org::I2c, 16384, 71, 0, {"IS24C128-2", "IS24C128-3"}},
    {"Issi", Org::Mw16, 128, 130, 0, {"IS93C46"}},
    {"Issi", Org::Mw8, 128, 129, 0, {"IS93C46A"}},
    {"Issi", Org::Mw16, 256, 132, 0, {"IS93C56"}},
    {"Issi", Org::Mw8, 256, 131, 0, {"IS93C56A"}},
    {"Issi", Org::Mw16, 512, 132, 0, {"IS93C66"}},
    {"Issi", Org::Mw8, 512, 131, 0, {"IS93C66A"}},
};

// Every row in table order, as the published lines give them.
std::vector<std::string> PublishedNamesInOrder() {
    std::vector<std::string> names;
    // PIC lines go first and EEPROM lines second, because every PIC row comes before every EEPROM
    // row in the table.
    for (const auto& line : kPicLines) names.insert(names.end(), line.names.begin(), line.names.end());
    for (const auto& line : kEepromLines) names.insert(names.end(), line.names.begin(), line.names.end());
    return names;
}

TEST(DeviceTable, HoldsEveryPublishedRowInOrder) {
    // Both counts are asserted before the loop, so GetChipRow is only called with indices below
    // 384.
    ASSERT_EQ(GetChipCount(), 384U);
    const auto names = PublishedNamesInOrder();
    ASSERT_EQ(names.size(), 384U);
    // Seeded with a stale entry, so the equality below also proves that FillChipNameList replaces
    // the vector's contents instead of appending.
    std::vector<std::string> listed{"left over"};
    FillChipNameList(listed);
    EXPECT_EQ(listed, names);
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(GetChipRow(i).name, names[i]) << i;
}

TEST(DeviceTable, PicRowsMatchThePublishedFiguresAndTheirCoreLayout) {
    // A single running index across all lines matches rows purely by position, so a row inserted
    // or moved in either list shifts every later comparison.
    std::size_t index = 0;
    for (const auto& line : kPicLines) {
        for (const auto& name : line.names) {
            const CHIPINFO& row = GetChipRow(index++);
            SCOPED_TRACE(name);
            // ASSERT ends the test on the first misaligned name, since every field check after it
            // would compare against the wrong row.
            ASSERT_EQ(row.name, name);
            EXPECT_EQ(row.bitmapId, line.bitmap);
            EXPECT_EQ(row.family, line.family);
            EXPECT_EQ(row.codeSize, line.code);
            EXPECT_EQ(row.dataSize, line.data);
            EXPECT_EQ(row.specFeaturesId, line.features);
            EXPECT_EQ(row.programmingMode, line.mode);
            EXPECT_EQ(row.eraseMask, line.erase);
            EXPECT_STREQ(row.manufacturer, "Microchip");
            EXPECT_EQ(row.codeBase, 0U);
            // In the 14-bit layout the special area is 16 bytes at 0x4000 and data starts at
            // 0x4200. In the 12-bit layout, 0x1FFE + 2 = 0x2000, so the two special bytes end
            // exactly where data begins.
            if (line.core == 14) {
                EXPECT_EQ(row.specialSize, 16U);
                EXPECT_EQ(row.dataBase, 0x4200U);
                EXPECT_EQ(row.specialBase, 0x4000U);
                EXPECT_EQ(row.wordBits, 14U);
            } else {
                EXPECT_EQ(row.specialSize, 2U);
                EXPECT_EQ(row.dataBase, 0x2000U);
                EXPECT_EQ(row.specialBase, 0x1FFEU);
                EXPECT_EQ(row.wordBits, 12U);
            }
        }
    }
    // 80 is the total name count of kPicLines and the first EEPROM index.
    EXPECT_EQ(index, 80U);
}

TEST(DeviceTable, EepromRowsMatchThePublishedFiguresAndTheirKindLayout) {
    // Continues from the last PIC row. Starting anywhere else would pair each name with the wrong
    // row.
    std::size_t index = 80;
    for (const auto& line : kEepromLines) {
        for (const auto& name : line.names) {
            const CHIPINFO& row = GetChipRow(index++);
            SCOPED_TRACE(name);
            ASSERT_EQ(row.name, name);
            EXPECT_EQ(row.manufacturer, line.maker);
            EXPECT_EQ(row.programmingMode, line.mode);
            EXPECT_EQ(row.eraseMask, line.erase);
            EXPECT_EQ(row.bitmapId, 170U);
            EXPECT_EQ(row.specFeaturesId, 254U);
            // Mw8 and Mw16 both give family 1; only the size placement and word check below tell
            // them apart.
            EXPECT_EQ(row.family, line.org == Org::I2c ? 0U : 1U);
            EXPECT_EQ(row.specialSize, 0U);
            EXPECT_EQ(row.specialBase, 0xFFFFU);
            // A zero-size region in each layout expects base 0xFFFF, for both the special area and
            // whichever of code or data is unused.
            if (line.org == Org::Mw16) {
                EXPECT_EQ(row.codeSize, line.size);
                EXPECT_EQ(row.dataSize, 0U);
                EXPECT_EQ(row.codeBase, 0U);
                EXPECT_EQ(row.dataBase, 0xFFFFU);
                EXPECT_EQ(row.wordBits, 16U);
                // This is only checked for Mw16 names. LookupsOfKnownNames adds the negative case
                // for an Mw8 name.
                EXPECT_TRUE(IsWordOrganizedEeprom(name));
            } else {
                EXPECT_EQ(row.codeSize, 0U);
                EXPECT_EQ(row.dataSize, line.size);
                EXPECT_EQ(row.codeBase, 0xFFFFU);
                EXPECT_EQ(row.dataBase, 0U);
                EXPECT_EQ(row.wordBits, 0U);
            }
        }
    }
    // 80 PIC rows plus 304 EEPROM rows give 384, the count asserted in
    // HoldsEveryPublishedRowInOrder.
    EXPECT_EQ(index, 384U);
}

TEST(DeviceTable, ManufacturersAreTheElevenInOrderAndEveryRowUsesOne) {
    const std::vector<std::string> expected = {"Atmel", "Microchip", "Fairchild", "Philips",
                                               "STMicroelectronics", "Catalyst", "Xicor",
                                               "Rohm", "Samsung", "Ramtron", "Issi"};
    // The expected order is not the order in which makers first appear among the rows. The maker
    // of the first rows stands second here.
    const auto makers = Manufacturers();
    ASSERT_EQ(std::vector<std::string>(makers.begin(), makers.end()), expected);
    // Each row's manufacturer must be one of the eleven, so a misspelled maker in any row fails
    // here.
    for (const CHIPINFO& row : ChipRows())
        EXPECT_NE(std::find(expected.begin(), expected.end(), row.manufacturer), expected.end());
}

TEST(DeviceTable, ModesAndEditorIdsInUse) {
    std::set<unsigned> modes, editors;
    for (const CHIPINFO& row : ChipRows()) {
        modes.insert(row.programmingMode);
        editors.insert(row.specFeaturesId);
        // A serial EEPROM mode must hold exactly for rows with editor id 254. The EEPROM layout
        // test gives id 254 to every EEPROM row, and no PIC row uses it.
        EXPECT_EQ(IsSerialEepromMode(row.programmingMode), row.specFeaturesId == 254) << row.name;
    }
    // The PIC lines use 1–7, 9, 10 and 11, with 8 unused. The EEPROM lines use 65–71 and 129–133.
    EXPECT_EQ(modes, (std::set<unsigned>{1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 65, 66, 67, 68, 69, 70,
                                         71, 129, 130, 131, 132, 133}));
    std::set<unsigned> expectedEditors{254};
    // Every PIC line's features value lies in 1..28 and none uses 21, so the expected set is those
    // 27 ids plus 254.
    for (unsigned id = 1; id <= 28; ++id)
        if (id != 21) expectedEditors.insert(id);
    EXPECT_EQ(editors, expectedEditors);
}

TEST(DeviceTable, DuplicateFm24c256ResolvesToFairchildAndListsUnderBoth) {
    // The duplicated name resolves to the maker whose lines come earlier in kEepromLines.
    EXPECT_STREQ(GetChipRow(static_cast<std::size_t>(GetChipIndex("FM24C256"))).manufacturer,
                 "Fairchild");
    std::map<std::string, int> perMaker;
    // Walks every row rather than looking up by name, because a by-name lookup returns only one
    // row. Each maker must hold the name exactly once.
    for (const CHIPINFO& row : ChipRows())
        if (std::strcmp(row.name, "FM24C256") == 0) ++perMaker[row.manufacturer];
    EXPECT_EQ(perMaker, (std::map<std::string, int>{{"Fairchild", 1}, {"Ramtron", 1}}));
}

TEST(DeviceTable, LookupsOfKnownNames) {
    EXPECT_EQ(GetChipCodeSize("PIC16C52"), 768U);
    EXPECT_EQ(GetChipSpecialSize("PIC16C54"), 2U);
    EXPECT_EQ(GetChipSpecialBase("PIC16C54"), 0x1FFEU);
    EXPECT_EQ(GetChipDataBase("PIC16F84"), 0x4200U);
    // An I2c device reports codeBase 0xFFFF, matching its unused code region in the EEPROM layout
    // test.
    EXPECT_EQ(GetChipCodeBase("24LC256"), 0xFFFFU);
    EXPECT_EQ(GetChipDataSize("PCF8598C-2"), 1042U);
    EXPECT_EQ(GetChipSpecFeatures("PIC16F648A"), 28);
    EXPECT_EQ(GetChipProgrammingMode("93C46B"), 130);
    EXPECT_EQ(GetChipBitmap("PIC16C505"), 166U);
    // Mw16 rows report 16-bit words, while the Mw8 name below reports its 128 bytes as data with
    // code size 0.
    EXPECT_EQ(GetChipWordBits("93C46B"), 16U);
    EXPECT_TRUE(IsWordOrganizedEeprom("93LC56B"));
    EXPECT_FALSE(IsWordOrganizedEeprom("93LC46A"));
    EXPECT_EQ(GetChipDataSize("93LC46A"), 128U);
    EXPECT_EQ(GetChipCodeSize("93LC46A"), 0U);
    // Indices 0 and 383 bracket the 384 rows, so these two names are the first and last of the
    // flattened lists.
    EXPECT_EQ(GetChipIndex("PIC16F627A"), 0);
    EXPECT_EQ(GetChipIndex("IS93C66A"), 383);
}

TEST(DeviceTable, MemorySizesByTypeInBytesAndCells) {
    struct Case { const char* name; MemoryType type; std::uint32_t bytes, cells; };
    // For a 14-bit row, code and special cells are two bytes each: 2048 bytes give 1024 cells and
    // 16 bytes give 8. Data is one byte per cell, as is EEPROM data (32768 both ways). A region
    // the device lacks, and the lower-case spelling of a known name, both give 0.
    for (const Case& c : {Case{"PIC16F84", MemoryType::Code, 2048, 1024},
                          Case{"PIC16F84", MemoryType::Data, 64, 64},
                          Case{"PIC16F84", MemoryType::Special, 16, 8},
                          Case{"24LC256", MemoryType::Data, 32768, 32768},
                          Case{"24LC256", MemoryType::Code, 0, 0},
                          Case{"pic16f84", MemoryType::Code, 0, 0}}) {
        SCOPED_TRACE(std::string(c.name) + " " + MemoryKey(c.type));
        EXPECT_EQ(GetChipMemorySize(c.name, c.type), c.bytes);
        EXPECT_EQ(GetChipMemoryCells(c.name, c.type), c.cells);
    }
}

TEST(MemoryTypes, KeysReadInAnyCaseAndNothingElse) {
    // Round trip: every type in kMemoryOrder must parse back from its own key.
    for (MemoryType type : kMemoryOrder) EXPECT_EQ(ParseMemoryKey(MemoryKey(type)), type);
    EXPECT_EQ(ParseMemoryKey("SPECIAL"), MemoryType::Special);
    EXPECT_EQ(ParseMemoryKey("Data"), MemoryType::Data);
    // Only whole keys match. The empty string, a prefix, a longer word, an unrelated word and a
    // key with a leading space all yield nullopt.
    for (const char* text : {"", "cod", "codes", "eeprom", " code"})
        EXPECT_EQ(ParseMemoryKey(text), std::nullopt) << text;
}

TEST(DeviceTable, EraseMaskBitsAreCodeDataSpecial) {
    struct Case { const char* name; bool any, code, data, special; };
    // Flags follow eraseMask. 7 sets all three, and 2, used by both a PIC row and an Mw8 row here,
    // sets only data. 0 sets none. IsChipErasable is true when any flag is set.
    for (const Case& c : {Case{"PIC16F84", true, true, true, true},
                          Case{"PIC12C518", true, false, true, false},
                          Case{"93LC46A", true, false, true, false},
                          Case{"PIC16C54", false, false, false, false},
                          Case{"24LC256", false, false, false, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsChipErasable(c.name), c.any);
        EXPECT_EQ(IsCodeErasable(c.name), c.code);
        EXPECT_EQ(IsDataErasable(c.name), c.data);
        EXPECT_EQ(IsSpecialErasable(c.name), c.special);
    }
}

TEST(DeviceTable, UnknownNamesYieldNeutralValues) {
    // Names compare exactly: a lower-case known name is unknown.
    for (const char* name : {"pic16f84", "", "PIC16F84 ", "PIC16C508"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(IsChipKnown(name));
        EXPECT_EQ(GetChipIndex(name), -1);
        EXPECT_EQ(GetChipCodeSize(name), 0U);
        EXPECT_EQ(GetChipDataSize(name), 0U);
        EXPECT_EQ(GetChipSpecialSize(name), 0U);
        // An unknown name reports base 0, which every known PIC row also reports as codeBase. A
        // zero base therefore cannot mark a name unknown; IsChipKnown or an index of -1 can.
        EXPECT_EQ(GetChipCodeBase(name), 0U);
        EXPECT_EQ(GetChipDataBase(name), 0U);
        EXPECT_EQ(GetChipSpecialBase(name), 0U);
        // Unknown names give 255 for both feature id and mode, and IsKnownDeviceMode rejects that
        // mode.
        EXPECT_EQ(GetChipSpecFeatures(name), 255);
        EXPECT_EQ(GetChipProgrammingMode(name), 255);
        EXPECT_FALSE(IsKnownDeviceMode(GetChipProgrammingMode(name)));
        EXPECT_FALSE(IsChipErasable(name));
        EXPECT_FALSE(IsCodeErasable(name));
        EXPECT_FALSE(IsDataErasable(name));
        EXPECT_FALSE(IsSpecialErasable(name));
        EXPECT_EQ(GetChipBitmap(name), 0U);
        EXPECT_EQ(GetChipWordBits(name), 0U);
        EXPECT_FALSE(IsWordOrganizedEeprom(name));
    }
}

}  // namespace
}  // namespace korvane
