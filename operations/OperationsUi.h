#pragma once

#include "catalogue/SocketPlacement.h"
#include "image/HexDoc.h"
#include "image/Prompter.h"
#include "operations/MemoryChooser.h"
#include "operations/ProgressModel.h"

#include <string>

namespace korvane {

// Everything the operations need from the user and the window: message boxes and questions
// (Prompter), the Destination Memory choice (MemoryChooser), the socket placement question,
// the document framework, and the displays the notifications change.
class OperationsUi : public Prompter, public MemoryChooser {
public:
    // The device shown in the device bar.
    virtual std::string DeviceBarDevice() const = 0;
    // The socket placement dialog; true only for OK.
    virtual bool ConfirmPlacement(const SocketPlacement& placement) = 0;

    // Document framework. The active document is the one of the active child window.
    virtual CHexDoc* ActiveDocument() = 0;
    virtual std::string DocumentName(const CHexDoc& doc) = 0;  // its full path, or its title
    virtual bool SaveModifiedDocuments() = 0;  // false when the user cancels
    virtual void CloseAllDocuments() = 0;
    virtual CHexDoc* NewDocument() = 0;  // a new empty "Hex File" document; null if none
    virtual void CloseDocument(CHexDoc& doc) = 0;
    virtual void RefreshViews() = 0;
    // Before Write and Verify use the image with the device bar's device: the image is laid out
    // for that device (asking first where values would be lost). False when the user kept the
    // image as it was: the operation stops.
    virtual bool LayOutImageForDeviceBar() { return true; }

    // Displays that follow the worker's notifications.
    virtual void ShowProgress(const ProgressModel& progress) = 0;
    virtual void ShowRunMode(bool on) = 0;  // the run-mode dialog and the Run Mode button
    virtual void ShowMode(bool upgrade) = 0;  // the Select Mode button's picture
};

}  // namespace korvane
