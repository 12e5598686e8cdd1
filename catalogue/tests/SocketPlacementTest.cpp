/*
 * Checks that SocketPlacementFor picks a title, picture and message by device. A part the base
 * board's ZIF socket takes gets a reminder to insert it correctly, and a part it does not take
 * gets an adapter notice. Different device families get different picture ids.
 */
#include "catalogue/SocketPlacement.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(SocketPlacement, SocketTextOrAdapterTextByThePicture) {
    const SocketPlacement socket = SocketPlacementFor("PIC16C505");
    EXPECT_EQ(socket.title, "PIC16C505");
    EXPECT_EQ(socket.pictureId, 166U);
    EXPECT_EQ(socket.text, "Be sure that PIC16C505 is inserted correctly into ZIF socket of base board");

    // This part's picture differs from the socket case, and its text turns from an insertion
    // reminder into an adapter notice.
    const SocketPlacement adapter = SocketPlacementFor("PIC16F877");
    EXPECT_EQ(adapter.pictureId, 181U);
    EXPECT_EQ(adapter.text, "ZIF socket of base board does not support the PIC16F877. "
                            "Please use special adapter from Tovak Electronics for this device");

    EXPECT_EQ(SocketPlacementFor("24LC256").pictureId, 170U);
    EXPECT_EQ(SocketPlacementFor("PIC12C508").pictureId, 168U);
}

}  // namespace
}  // namespace korvane
