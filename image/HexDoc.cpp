/*
 * Manages the image's three memories in fixed slots: they are laid out from a device's sizes,
 * re-laid when the device changes, and marked cell by cell by verifies and reads. Whether the
 * image is modified comes from two places: the document's own flag and the attached views' change
 * state, and IsModified checks both. BeginDeviceRead keeps a copy of the memories until
 * EndDeviceRead compares against it and drops it; ImageBeforeRead hands out that copy meanwhile.
 */
#include "image/HexDoc.h"

#include "catalogue/DeviceTable.h"
#include "image/MemoryView.h"

#include <algorithm>

namespace korvane {
namespace {

constexpr std::uint8_t HighByte(std::uint16_t word) { return static_cast<std::uint8_t>(word >> 8); }

// Erases bytes [from, size): words hold the blank word high byte first.
void FillBlank(ImageMemory& memory, MemoryType type, std::uint32_t from, std::uint16_t blankWord) {
    // Word memories take the blank word's high byte at even offsets and the data blank at odd
    // ones; from 4 fills bytes 4 and 6 with the high byte, 5 and 7 with kBlankDataByte. Nothing
    // happens when from is at or past the size.
    for (std::uint32_t i = from; i < memory.Size(); ++i)
        memory.bytes[i] = (type == MemoryType::Data || i % 2 == 1) ? kBlankDataByte : HighByte(blankWord);
}

// Cutting the memory to newSize loses a defined cell that is not erased. Erased cells come
// back as they were when the memory grows again.
bool DropsValues(const ImageMemory& memory, MemoryType type, std::uint32_t newSize, std::uint16_t blankWord) {
    // A cell marked empty, or holding its erased byte, is never counted; when newSize is not below
    // the size the loop is empty and nothing is dropped.
    for (std::uint32_t i = newSize; i < memory.Size(); ++i) {
        const std::uint8_t blank = (type == MemoryType::Data || i % 2 == 1) ? kBlankDataByte : HighByte(blankWord);
        if (memory.marks[i] != CellMark::MarkEmpty && memory.bytes[i] != blank) return true;
    }
    return false;
}

// The same order as the slots of memories_; MemoriesCutBy walks kMemoryOrder instead, so its
// result follows that order.
constexpr std::array kAllMemories = {MemoryType::Data, MemoryType::Code, MemoryType::Special};

}  // namespace

// Both vectors are replaced together, so bytes and marks always have the same length.
void ImageMemory::Assign(std::uint32_t size, std::uint8_t value, CellMark mark) {
    bytes.assign(size, value);
    marks.assign(size, mark);
}

void ImageMemory::Free() {
    bytes = {};
    marks = {};
}

// The index into both memories_ and views_; a value outside the three falls back to the Data slot.
std::size_t CHexDoc::Slot(MemoryType type) {
    switch (type) {
    case MemoryType::Data: return 0;
    case MemoryType::Code: return 1;
    case MemoryType::Special: return 2;
    }
    return 0;
}

ImageMemory& CHexDoc::Memory(MemoryType type) { return memories_[Slot(type)]; }
const ImageMemory& CHexDoc::Memory(MemoryType type) const { return memories_[Slot(type)]; }

// Only the buffers go: device_, the views and the modified flag are left as they are.
void CHexDoc::DeleteContents() {
    for (ImageMemory& memory : memories_) memory.Free();
}

void CHexDoc::NewImage(const CHIPINFO& device) {
    DeleteContents();
    for (MemoryType type : kAllMemories) {
        ImageMemory& memory = Memory(type);
        // A memory the device sizes at 0 stays absent; FillBlank then overwrites every byte, so
        // the 0x00 is never seen.
        memory.Assign(MemorySize(device, type), 0x00, CellMark::MarkDefined);
        FillBlank(memory, type, 0, BlankWord(device.wordBits));
    }
    device_ = &device;
}

void CHexDoc::LayOutEmpty(const CHIPINFO& device) {
    for (MemoryType type : kAllMemories) Memory(type).Assign(MemorySize(device, type), 0x00, CellMark::MarkEmpty);
    device_ = &device;
}

// wordBits 0 stands for no device here.
std::uint16_t CHexDoc::OwnBlankWord() const { return BlankWord(device_ ? device_->wordBits : 0); }

void CHexDoc::SetBinaryImage(std::vector<std::uint8_t> bytes) {
    DeleteContents();
    ImageMemory& data = Data();
    // The marks are sized from the argument before it is moved into the buffer.
    data.marks.assign(bytes.size(), CellMark::MarkDefined);
    data.bytes = std::move(bytes);
}

void CHexDoc::ChangeDevice(const CHIPINFO& device) {
    // The views are rebuilt for the new layout: what they changed belongs to the image.
    if (IsModified()) modified_ = true;
    // Taken before device_ changes: the cells about to be dropped are judged against the old
    // device's erased value.
    const std::uint16_t oldBlankWord = OwnBlankWord();
    for (MemoryType type : kAllMemories) {
        ImageMemory& memory = Memory(type);
        const std::uint32_t oldSize = memory.Size();
        const std::uint32_t newSize = MemorySize(device, type);
        // Tested before the resize, while the cells past newSize still exist.
        if (DropsValues(memory, type, newSize, oldBlankWord)) modified_ = true;
        if (newSize == 0) {
            memory.Free();
            continue;
        }
        memory.bytes.resize(newSize);
        memory.marks.resize(newSize, CellMark::MarkDefined);
        // Only grown cells are filled, and they are marked defined; on a shrink oldSize is past
        // the new end and nothing is written. Code growing from 4 to 8 bytes gets blank words at
        // bytes 4 to 7.
        FillBlank(memory, type, oldSize, BlankWord(device.wordBits));
    }
    device_ = &device;
}

std::vector<MemoryType> CHexDoc::MemoriesCutBy(const CHIPINFO& device) const {
    std::vector<MemoryType> cut;
    for (MemoryType type : kMemoryOrder)
        if (DropsValues(Memory(type), type, MemorySize(device, type), OwnBlankWord())) cut.push_back(type);
    return cut;
}

// A second call replaces the kept copy.
void CHexDoc::BeginDeviceRead() { beforeRead_ = memories_; }

bool CHexDoc::EndDeviceRead() {
    // Without a BeginDeviceRead there is nothing to compare: false, and the flag is left alone.
    if (!beforeRead_) return false;
    bool changed = false;
    for (std::size_t i = 0; i < memories_.size(); ++i)
        changed |= memories_[i].bytes != (*beforeRead_)[i].bytes || memories_[i].marks != (*beforeRead_)[i].marks;
    // Dropped here, so a second call returns false.
    beforeRead_.reset();
    if (changed) modified_ = true;
    return changed;
}

std::optional<CHexDoc> CHexDoc::ImageBeforeRead() const {
    if (!beforeRead_) return std::nullopt;
    CHexDoc image;
    image.memories_ = *beforeRead_;
    image.device_ = device_;
    // The copy has no views attached and no kept copy of its own, so its flag alone carries the
    // views' changes.
    image.modified_ = IsModified();
    return image;
}

void CHexDoc::SetCellMark(std::uint32_t address, MemoryType type, CellMark mark) {
    ImageMemory& memory = Memory(type);
    const bool words = HoldsWords(type);
    // The 64-bit product cannot wrap: Code address 5 covers bytes 10 and 11, and address
    // 0x80000000 is rejected rather than wrapping to 0.
    const std::uint64_t first = words ? 2ULL * address : address;
    const std::uint64_t count = words ? 2 : 1;
    if (first + count > memory.Size()) return;
    MemoryView* view = views_[Slot(type)];
    for (std::uint64_t i = first; i < first + count; ++i) {
        memory.marks[i] = mark;
        // The view is told of each byte index, not of the address.
        if (view) view->CellMarkChanged(static_cast<std::uint32_t>(i));
    }
}

void CHexDoc::SetCellMismatch(std::uint32_t address, MemoryType type) {
    SetCellMark(address, type, CellMark::MarkMismatch);
}

void CHexDoc::SetCellDefined(std::uint32_t address, MemoryType type) {
    SetCellMark(address, type, CellMark::MarkDefined);
}

bool CHexDoc::DefinesAnyCell() const {
    return std::any_of(memories_.begin(), memories_.end(), [](const ImageMemory& memory) {
        // A mismatch mark counts as marked too; absent memories contribute nothing.
        return std::any_of(memory.marks.begin(), memory.marks.end(),
                           [](CellMark mark) { return mark != CellMark::MarkEmpty; });
    });
}

// Replaces any view already attached for that memory.
void CHexDoc::AttachView(MemoryType type, MemoryView* view) { views_[Slot(type)] = view; }
void CHexDoc::DetachView(MemoryType type) { views_[Slot(type)] = nullptr; }

bool CHexDoc::IsModified() const {
    if (modified_) return true;
    for (const MemoryView* view : views_)
        if (view && view->IsChanged()) return true;
    return false;
}

// Resets both the document's flag and each attached view's own change state.
void CHexDoc::ClearViewChanges() {
    modified_ = false;
    for (MemoryView* view : views_)
        if (view) view->ClearChanged();
}

}  // namespace korvane
