// Renders every picture of the windows to PNG files, for a look at them:
//   korvane-artwork OUTPUT_FOLDER
// Each icon is drawn at its own size and magnified four times; "sheet.png" shows them all.

#include "operations/windows/Artwork.h"

#include <QApplication>
#include <QDir>
#include <QPainter>

#include <cstdio>
#include <vector>

namespace {

// An output file's base name and the image to write.
struct Picture {
    QString name;
    QPixmap pixmap;
};

QPixmap Magnified(const QPixmap& pixmap, int factor) {
    // FastTransformation repeats pixels without smoothing, so each pixel becomes a factor × factor
    // block.
    return pixmap.scaled(pixmap.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The QApplication comes first because pixmaps need a GUI application. A usage error exits
    // with 2 and a write failure with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvane-artwork OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // mkpath(".") creates the folder, with any missing parents.
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "korvane-artwork: cannot create %s\n", argv[1]);
        return 1;
    }

    std::vector<Picture> icons;
    // A listed id with no icon gives a null pixmap, whose save fails and turns ok false.
    for (int id : {57600, 57601, 57603, 32837, 57664, 32801, 57634, 32802, 32791, 32826, 32794, 32795, 32789, 32790,
                   32787, 32785, 32783, 32797})
        icons.push_back({QStringLiteral("command-%1").arg(id), korvane::CommandIcon(id).pixmap(21, 21)});
    for (bool on : {false, true}) {
        icons.push_back({QStringLiteral("runmode-%1").arg(on), korvane::RunModeIcon(on).pixmap(21, 21)});
        icons.push_back({QStringLiteral("selectmode-%1").arg(on), korvane::SelectModeIcon(on).pixmap(21, 21)});
    }
    for (int level = 0; level <= 5; ++level)
        icons.push_back({QStringLiteral("level-%1").arg(level), korvane::LevelIcon(level).pixmap(13, 13)});
    for (bool pressed : {false, true})
        icons.push_back({QStringLiteral("exit-%1").arg(pressed), korvane::ExitIcon(pressed).pixmap(32, 32)});
    icons.push_back({QStringLiteral("program"), korvane::ProgramIcon().pixmap(64, 64)});

    std::vector<Picture> pictures;
    for (std::uint32_t id : {166u, 168u, 169u, 170u, 181u})
        pictures.push_back({QStringLiteral("socket-%1").arg(id), korvane::SocketPicture(id)});
    pictures.push_back({QStringLiteral("runmode-picture"), korvane::RunModePicture()});

    bool ok = true;
    // ok is combined with &=, so every file is still attempted after a failure.
    for (const Picture& icon : icons) ok &= Magnified(icon.pixmap, 4).save(out.filePath(icon.name + ".png"));
    for (const Picture& picture : pictures) ok &= picture.pixmap.save(out.filePath(picture.name + ".png"));

    // The sheet: the icons at their own size and magnified, then the pictures, on a light background.
    constexpr int kCell = 100;
    // Ten 100-pixel cells per row. The 31 icons take rows 0 to 3, and the pictures start at y =
    // 340; a 227-pixel socket ends at 567, inside the 640-pixel height.
    QPixmap sheet(10 * kCell, 4 * kCell + 240);
    sheet.fill(QColor(0xf5, 0xf5, 0xf5));
    QPainter painter(&sheet);
    for (std::size_t i = 0; i < icons.size(); ++i) {
        // Example: icon 13 lands in column 3 of row 1, at x = 308 and y = 108.
        const int x = static_cast<int>(i % 10) * kCell + 8;
        const int y = static_cast<int>(i / 10) * kCell + 8;
        painter.drawPixmap(x, y, icons[i].pixmap);
        // The magnified copy starts 24 pixels right, just past a 21-pixel icon.
        painter.drawPixmap(x + 24, y, Magnified(icons[i].pixmap, 3));
    }
    int x = 8;
    for (const Picture& picture : pictures) {
        painter.drawPixmap(x, 4 * kCell - 60, picture.pixmap);
        // The pictures run left to right, 12 pixels apart.
        x += picture.pixmap.width() + 12;
    }
    // The painter is ended before the sheet is saved.
    painter.end();
    ok &= sheet.save(out.filePath(QStringLiteral("sheet.png")));
    if (!ok) std::fprintf(stderr, "korvane-artwork: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
