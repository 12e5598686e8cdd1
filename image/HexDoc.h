#pragma once

#include "catalogue/MemoryTypes.h"

#include <array>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>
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
class CHexDoc {
public:
    // A blank image of the device: erased values, every cell defined.
    void NewImage(std::string_view deviceName);
    // All memories absent; the device name stays.
    void DeleteContents();
    // Memories sized for the device, every cell 0x00 and empty: the start of a HEX load.
    void LayOutEmpty(std::string_view deviceName);
    // A binary image: only a Data memory holding these bytes, every cell defined.
    void SetBinaryImage(std::vector<std::uint8_t> bytes);
    // Re-lays the image for another device, keeping what fits. The views' changes stay with the
    // image, and dropping a cell that holds a value other than the erased one is a change itself.
    void ChangeDevice(std::string_view deviceName);
    // The memories, in the order Code, Data, Special, of which ChangeDevice would drop a
    // defined cell holding something other than the erased value.
    std::vector<MemoryType> MemoriesCutBy(std::string_view deviceName) const;

    // Address is a word address for Code and Special, a byte address for Data.
    // Addresses outside the memory are ignored.
    void SetCellMismatch(std::uint32_t address, MemoryType type);
    void SetCellDefined(std::uint32_t address, MemoryType type);
    // Whether any cell of any memory is marked: a file that defines none gives nothing to
    // write or verify.
    bool DefinesAnyCell() const;

    std::string GetDeviceName() const { return deviceName_; }
    void SetDeviceName(std::string_view deviceName) { deviceName_ = deviceName; }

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
    void SetCellMark(std::uint32_t address, MemoryType type, CellMark mark);

    std::array<ImageMemory, 3> memories_;   // Data, Code, Special
    std::array<MemoryView*, 3> views_{};    // not owned; the views detach themselves
    std::string deviceName_;
    bool modified_ = false;
    std::optional<std::array<ImageMemory, 3>> beforeRead_;
};

}  // namespace korvane
