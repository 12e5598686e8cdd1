#pragma once

#include "catalogue/ChipInfo.h"
#include "catalogue/MemoryTypes.h"

#include <array>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

class MemoryView;

// One memory of the image: a byte buffer and one mark per byte. Absent when empty.
struct ImageMemory {
    std::vector<std::uint8_t> bytes;
    std::vector<CellMark> marks;

    std::uint32_t Size() const { return static_cast<std::uint32_t>(bytes.size()); }
    bool IsPresent() const { return !bytes.empty(); }
    void Assign(std::uint32_t size, std::uint8_t value, CellMark mark);
    void Free();
};

// The memory image of the open document: Code, Data and Special memories of one device.
// Word memories hold each word high byte first (word w at bytes 2w and 2w+1).
// The image owns its device: whatever lays it out, writes or shows it takes the device from
// here, never from what the Settings bar shows now. A binary image has none until one is given.
class CHexDoc {
public:
    // A blank image of the device: erased values, every cell defined.
    void NewImage(const CHIPINFO& device);
    // All memories absent; the device stays.
    void DeleteContents();
    // Memories sized for the device, every cell 0x00 and empty: the start of a HEX load.
    void LayOutEmpty(const CHIPINFO& device);
    // A binary image: only a Data memory holding these bytes, every cell defined.
    void SetBinaryImage(std::vector<std::uint8_t> bytes);
    // Re-lays the image for another device, keeping what fits. The views' changes stay with the
    // image, and dropping a cell that holds a value other than the erased one is a change itself.
    void ChangeDevice(const CHIPINFO& device);
    // The memories, in the order Code, Data, Special, of which ChangeDevice would drop a
    // defined cell holding something other than the erased value.
    std::vector<MemoryType> MemoriesCutBy(const CHIPINFO& device) const;

    // Address is a word address for Code and Special, a byte address for Data.
    // Addresses outside the memory are ignored.
    void SetCellMismatch(std::uint32_t address, MemoryType type);
    void SetCellDefined(std::uint32_t address, MemoryType type);
    // Whether any cell of any memory is marked: a file that defines none gives nothing to
    // write or verify.
    bool DefinesAnyCell() const;

    // The device the image is laid out for; nullptr for a binary image that was given none.
    const CHIPINFO* Device() const { return device_; }
    // Its name, empty without a device.
    std::string GetDeviceName() const { return device_ ? device_->name : std::string(); }
    // Names the device of memories that already have its layout (a binary file taken as one of
    // the device's memories, a recovered image), without laying them out again.
    void SetDevice(const CHIPINFO* device) { device_ = device; }

    ImageMemory& Memory(MemoryType type);
    const ImageMemory& Memory(MemoryType type) const;
    ImageMemory& Code() { return Memory(MemoryType::Code); }
    ImageMemory& Data() { return Memory(MemoryType::Data); }
    ImageMemory& Special() { return Memory(MemoryType::Special); }
    const ImageMemory& Code() const { return Memory(MemoryType::Code); }
    const ImageMemory& Data() const { return Memory(MemoryType::Data); }
    const ImageMemory& Special() const { return Memory(MemoryType::Special); }

    // The views report the user's edits; the document is modified when any view is.
    void AttachView(MemoryType type, MemoryView* view);
    void DetachView(MemoryType type);
    bool IsModified() const;
    void ClearViewChanges();
    // Modified by something other than a view's edit: an undo or redo away from the saved image.
    void SetModified() { modified_ = true; }

    // A read from the chip is about to fill the buffers: the image as it is now is kept until
    // EndDeviceRead, once the worker is done with them, says whether the read changed it. A read
    // that changed the image made it modified.
    void BeginDeviceRead();
    bool EndDeviceRead();
    // While a read fills the buffers: the image as it was when the read began, with no views.
    std::optional<CHexDoc> ImageBeforeRead() const;

private:
    static std::size_t Slot(MemoryType type);
    // The erased word of the image's own device (0xFFFF without one).
    std::uint16_t OwnBlankWord() const;
    void SetCellMark(std::uint32_t address, MemoryType type, CellMark mark);

    std::array<ImageMemory, 3> memories_;   // Data, Code, Special
    std::array<MemoryView*, 3> views_{};    // not owned; the views detach themselves
    const CHIPINFO* device_ = nullptr;  // a row of the device table
    bool modified_ = false;
    std::optional<std::array<ImageMemory, 3>> beforeRead_;
};

}  // namespace korvane
