// The command-line tools read the settings without Qt; what the window's QSettings writes, and
// what QSettings makes of a file written by hand, must read the same there.
#include "platform/Settings.h"

#include "app/SettingsStore.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QPoint>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <string>

namespace korvane {
namespace {

using testing::TempFolder;

// Converts UTF-8 std::string text to QString, so the non-ASCII keys and values below reach
// QSettings unchanged.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// A value as the window's settings store takes it: a list (a hand-written comma) is one string.
std::optional<std::string> AsWindowReadsIt(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray: return value.toString().toStdString();
    case QMetaType::QStringList: return value.toStringList().join(QLatin1Char(',')).toStdString();
    default: return std::nullopt;
    }
}

// An empty group stands for a top-level key, which is stored with no "group/" prefix.
struct Entry {
    std::string group;
    std::string key;
    std::string value;
};

TEST(SettingsReader, ReadsWhatQSettingsWrites) {
    const TempFolder folder;
    const std::filesystem::path file = folder / "Korvane.conf";
    // These values test what an INI writer must escape or quote: separators, quotes, backslashes,
    // non-ASCII UTF-8, spaces at either end, commas, a leading @, control characters, an empty
    // value and an embedded NUL. COM10 is built with an explicit length of 5 so that its NUL
    // survives, and the keys test a group named General and a top-level key.
    const Entry entries[] = {
        {"Ports", "COM3", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"},
        {"Ports", "COM4", "rfc2217://127.0.0.1:7000"},
        {"Ports", "bench 7", "tcp://[::1]:4000"},
        {"Ports", "100% = a \"quote\"", "socket://localhost:5000?x=1;y=2"},
        {"Ports", "back\\slash", "C:\\dev\\com3"},
        {"Ports", "caf\xC3\xA9 \xE4\xB8\xAD\xF0\x9F\x98\x80", "/tmp/\xC3\xA9l\xC3\xA8ve/\xE4\xB8\xAD"},
        {"Ports", "COM5", "  spaces around  "},
        {"Ports", "COM6", "a, b,c"},
        {"Ports", "COM7", "@home"},
        {"Ports", "COM8", "tab\there\nnewline \"q\" \\ ;comment =eq"},
        {"Ports", "COM9", ""},
        {"Ports", "COM10", std::string("nul\0" "1", 5)},
        {"Settings", "CommPort", "COM3"},
        {"Settings", "LastDir", "/home/user/hex files/%20/\xC3\xBC"},
        {"Tools", "MessageLogFile", "/tmp/log ;file.txt"},
        {"Recent File List", "File1", "/tmp/a b.hex"},
        {"General", "Key", "group named General"},
        {"", "TopLevel", "no group"},
    };
    {
        // The inner scope ends the QSettings object before the reader opens the file, and sync()
        // with a NoError status check confirms the file was written.
        QSettings settings(QString::fromStdString(file.string()), QSettings::IniFormat);
        for (const Entry& entry : entries)
            settings.setValue(Q(entry.group.empty() ? entry.key : entry.group + "/" + entry.key), Q(entry.value));
        // Non-string values are written beside the entries: the int is expected to read back as
        // "16" and the QPoint as no value.
        settings.setValue(QStringLiteral("Settings/Placement"), QByteArray("\x01\x02\xFF geometry", 12));
        settings.setValue(QStringLiteral("Settings/BPR"), 16);
        settings.setValue(QStringLiteral("Settings/Point"), QPoint(1, 2));
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }

    const platform::SettingsValues values = platform::ReadIniSettings(file);
    // An empty Problem() means the reader reported nothing wrong with the file.
    EXPECT_EQ(values.Problem(), "");
    std::map<std::string, std::string> ports;
    for (const Entry& entry : entries) {
        const std::string key = entry.group.empty() ? entry.key : entry.group + "/" + entry.key;
        EXPECT_EQ(values.Value(key), entry.value) << key;
        if (entry.group == "Ports") ports[entry.key] = entry.value;
    }
    // Section is keyed without the group prefix and must equal exactly the Ports entries, with
    // nothing extra.
    EXPECT_EQ(values.Section("Ports"), ports);
    EXPECT_EQ(values.Value("Settings/BPR"), "16");
    EXPECT_EQ(values.Value("Settings/Point"), std::nullopt);
}

// Written by hand, read by QSettings and by the reader: every key QSettings finds, the reader
// finds with the same text, and no other.
TEST(SettingsReader, ReadsAHandWrittenFileAsQSettingsDoes) {
    // Each text tests one area of the format: comments, quotes and commas; a BOM with CRLF line
    // ends; percent escapes and backslash escapes; @-prefixed values; top-level, General and
    // repeated groups; broken lines; and odd spacing and quoting.
    const char* files[] = {
        "[Ports]\nCOM3 = /dev/ttyUSB0 ; the adapter\n  COM4=\"rfc2217://127.0.0.1:7000\"\nCOM5=a , b\n",
        "\xEF\xBB\xBF; comment\r\n[Ports]\r\nCOM3=/dev/ttyUSB0\r\n\r\n[Settings]\r\nCommPort=COM3\r\n",
        "[Ports]\nmy%20port=x\n%E9=y\n%U4E2D=z\nCOM3=\"a\nb\"\nCOM4=ab\\\ncd\nCOM5=\\x41\\102\\q\\t|\n",
        "[Ports]\nCOM3=@@x\nCOM4=@ByteArray(COM9)\nCOM5=@Invalid()\nCOM6=@x\nCOM7=\"  q  \" , r\n",
        "top=1\n[general]\ng=2\n[%General]\nh=3\n[Ports\\sub]\nCOM1=4\n[Ports]\nCOM1=5\n[Ports]\nCOM2=6\n",
        "[Ports]\njunk line\nCOM3=x\n[Ports\nCOM4=y\n= empty key\nCOM5=trailing \\\n",
        "[ Ports ]\nCOM3=\"a\"b\"c\"\nCOM4=a \\x\nCOM5=\\xZZ\\777\\x1234567\n\"COM6\"=q\nCOM7 =\t\"\" , \"\"\nCOM8=x;y\"z\n",
    };
    for (const char* text : files) {
        const TempFolder folder;
        // Each text gets its own folder and file, so nothing carries over from one case to the
        // next.
        const std::filesystem::path file = folder.Write("Korvane.conf", text);
        const platform::SettingsValues values = platform::ReadIniSettings(file);
        QSettings settings(QString::fromStdString(file.string()), QSettings::IniFormat);
        std::size_t found = 0;
        for (const QString& key : settings.allKeys()) {
            // A key whose QSettings value is not text must also give no value from the reader;
            // found counts only the keys that do give text.
            const std::optional<std::string> expected = AsWindowReadsIt(settings.value(key));
            EXPECT_EQ(values.Value(key.toStdString()), expected) << text << "\nkey " << key.toStdString();
            if (expected) ++found;
        }
        // The loop over allKeys only checks keys that QSettings finds, and comparing whole
        // sections also catches keys that only the reader finds.
        for (const QString& group : {QStringLiteral("Ports"), QStringLiteral("Settings")}) {
            settings.beginGroup(group);
            std::map<std::string, std::string> texts;
            for (const QString& key : settings.childKeys())
                if (const auto value = AsWindowReadsIt(settings.value(key))) texts[key.toStdString()] = *value;
            settings.endGroup();
            EXPECT_EQ(values.Section(group.toStdString()), texts) << text;
        }
        // This stops a case from passing when neither reader finds any text at all.
        EXPECT_GT(found, 0u) << text;
    }
}

// The window saves its options through its store; the tools find the port there.
TEST(SettingsReader, ReadsWhatTheWindowsStoreSaves) {
    const TempFolder folder;
    // The file sits in a subfolder that the test does not create, so Save runs with that folder
    // absent.
    const std::filesystem::path file = folder / "Tovak" / "Korvane.conf";
    COptions options;
    options.commPort = "/dev/serial/by-id/usb-Prolific_PL2303-if00-port0";
    // The comma and the non-ASCII text in this path must come back from the reader as one
    // unchanged string.
    options.lastDir = "/home/\xC3\xA9l\xC3\xA8ve/hex, files";
    std::string error;
    ASSERT_TRUE(CSettingsStore(file).Save(options, error)) << error;
    const platform::SettingsValues values = platform::ReadIniSettings(file);
    EXPECT_EQ(values.Value("Settings/CommPort"), options.commPort);
    EXPECT_EQ(values.Value("Settings/LastDir"), options.lastDir);
}

}  // namespace
}  // namespace korvane
